#pragma once
// The terminal's side of a query listener on a served cloud's event stream: one snapshot event applied
// to the result the listener delivered last (the protocol is in localcloud/net/wire.h).
//
//   QueryResult result;                               // one per listener
//   result.restart();                                 // registered (again) on a stream
//   if (auto snap = applyQueryEvent(querySpec, result, event)) onNext(*snap);

#include "cloud/document_rules.h"
#include "cloud/firestore.h"
#include "cloud/value.h"

#include <optional>
#include <vector>

namespace localcloud {

struct QueryResult {
    cloud::SharedResult docs;  // as delivered last, shared with the snapshots delivered
    bool delivered = false;
    bool fresh = true;  // the next event is the whole result on a new registration

    // The listener was registered again: its next event brings the whole result, delivered only as what
    // differs from the result delivered last.
    void restart() { fresh = true; }
};

// The snapshot to deliver after `event` ({changes, order} or {changes, size}), or nothing when the result
// is what was delivered last. Changes apply to the documents by path; without an order the result is
// ordered (and limited) by the query's own rules.
std::optional<cloud::QuerySnapshot> applyQueryEvent(const cloud::QuerySpec& querySpec, QueryResult& result,
                                                    const cloud::Map& event);

}  // namespace localcloud
