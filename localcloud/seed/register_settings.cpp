/*
 * Changes one flag on an existing register document, reading it first so that an unknown id is
 * refused before anything is written.
 */
#include "localcloud/seed/register_settings.h"

#include "localcloud/seed/setup_branch.h"

namespace localcloud {

QCoro::Task<bool> setRequireCashBreakdown(cloud::Firestore& db, std::string registerId, bool required) {
    if (!isSinglePathSegment(registerId)) throw RegisterSettingsError("invalid register id: " + registerId);
    auto ref = db.doc("registers/" + registerId);
    const auto snap = co_await ref.get();
    if (!snap.exists()) throw RegisterSettingsError("no register " + registerId);
    // Compared with the snapshot from before the write; the update below runs even when both are
    // equal.
    const bool changed = snap.get("requireCashBreakdown") != cloud::Value(required);
    cloud::Map fields;  // built outside the co_await: some compilers reject brace-initialised temporaries there
    fields.set("requireCashBreakdown", required);
    co_await ref.update(std::move(fields));
    co_return changed;
}

}  // namespace localcloud
