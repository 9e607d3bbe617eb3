/*
 * Answers a query in two stages: an SQL statement narrows the candidates, then each decoded
 * document is checked against the full query in memory. runQuery validates the query, takes a Plan
 * from makePlan, and executes its one SQL text once per parameter list. A filter that makePlan
 * leaves out of the SQL costs extra candidates but never wrong results, because matchesFilters
 * still sees every filter. In makePlan the question marks in the text and the order of the
 * parameters are built separately and must be kept in step.
 */
#include "localcloud/store/query_plan.h"

#include "cloud/document_rules.h"
#include "localcloud/store/document_codec.h"
#include "localcloud/store/sqlite_db.h"

#include <algorithm>
#include <unordered_set>

namespace localcloud::store {

using cloud::DocumentSnapshot;
using cloud::Exception;
using cloud::Map;
using cloud::QuerySpec;
using cloud::Value;

namespace {

bool isRange(cloud::Op op) {
    return op == cloud::Op::Lt || op == cloud::Op::Le || op == cloud::Op::Gt || op == cloud::Op::Ge;
}

// Called only for filters that passed isRange, so the default branch is not reached from here.
const char* sqlOperator(cloud::Op op) {
    switch (op) {
        case cloud::Op::Lt: return "<";
        case cloud::Op::Le: return "<=";
        case cloud::Op::Gt: return ">";
        case cloud::Op::Ge: return ">=";
        default: return "=";
    }
}

}  // namespace

Plan makePlan(const QuerySpec& querySpec) {
    Plan plan;
    // For "shops/1/orders" this is "orders". Equally named collections under other parents share
    // it, so a plain collection query also pins d.collection.
    const std::string grp =
        querySpec.collectionGroup ? querySpec.collectionPath : cloud::lastSegment(querySpec.collectionPath);
    const std::string collectionCondition = querySpec.collectionGroup ? "" : " AND d.collection = ?";

    // The range field: the first range filter's field; every range filter on it bounds the seek.
    const cloud::Filter* rangeFilter = nullptr;
    for (const auto& f : querySpec.filters)
        if (isRange(f.op) && indexedField(f.field) && indexForm(f.value)) {
            rangeFilter = &f;
            break;
        }
    std::vector<const cloud::Filter*> eqs;
    const cloud::Filter* in = nullptr;
    // An "in" is usable only if every value has an index form: a value without one would get no
    // seek, and its documents would be missing from the candidates.
    for (const auto& f : querySpec.filters) {
        if (!indexedField(f.field)) continue;
        if (f.op == cloud::Op::Eq && indexForm(f.value)) eqs.push_back(&f);
        if (f.op == cloud::Op::In && !in) {
            bool all = true;
            for (const auto& v : f.value.asList()) all = all && indexForm(v).has_value();
            if (all) in = &f;
        }
    }

    // Nothing to seek on: one run reads the whole collection or group, with its name as the only
    // parameter.
    if (!rangeFilter && eqs.empty() && !in) {
        plan.sql = querySpec.collectionGroup ? "SELECT d.path, d.data FROM documents d WHERE d.grp = ?"
                                             : "SELECT d.path, d.data FROM documents d WHERE d.collection = ?";
        plan.runs.push_back({querySpec.collectionPath});
        return plan;
    }

    std::string sql = "SELECT d.path, d.data FROM field_index r";
    std::vector<Param> joinParams, whereParams;
    std::vector<const cloud::Filter*> probes;
    // One filter drives the seek on r and the others become joins. With a == 1, b == 2 and c > 3,
    // r seeks c while p1 and p2 probe a and b; without the range, r seeks a and p1 probes b. An
    // "in" drives the seek only when there is neither a range nor an equality; otherwise
    // matchesFilters applies it.
    if (rangeFilter) {
        probes = eqs;
    } else if (!eqs.empty()) {
        probes.assign(eqs.begin() + 1, eqs.end());
    }
    int n = 0;
    for (const auto* p : probes) {
        const auto form = *indexForm(p->value);
        const std::string a = "p" + std::to_string(++n);
        // SQLite keeps the written order of a CROSS JOIN, so r stays the outer loop and each probe
        // is a lookup for the document r has found. These question marks stand before the WHERE,
        // hence the separate joinParams.
        sql += " CROSS JOIN field_index " + a + " ON " + a + ".grp = r.grp AND " + a + ".field = ? AND " + a +
               ".kind = ? AND " + a + ".value = ? AND " + a + ".doc = r.doc";
        joinParams.push_back(p->field);
        joinParams.push_back(std::int64_t(form.first));
        joinParams.push_back(form.second);
    }
    sql += " CROSS JOIN documents d ON d.id = r.doc WHERE r.grp = ? AND r.field = ? AND r.kind = ?";
    whereParams.push_back(grp);

    if (rangeFilter) {
        const int kind = indexForm(rangeFilter->value)->first;
        whereParams.push_back(rangeFilter->field);
        whereParams.push_back(std::int64_t(kind));
        // All bounds on the chosen field go into the same seek: x >= 5 and x < 9 add "r.value >=
        // ?" and "r.value < ?". Ranges on other fields are left to matchesFilters.
        for (const auto& f : querySpec.filters) {
            if (!isRange(f.op) || f.field != rangeFilter->field) continue;
            const auto form = indexForm(f.value);
            if (!form || form->first != kind) {  // two kinds at once: nothing satisfies both
                plan.empty = true;
                return plan;
            }
            sql += std::string(" AND r.value ") + sqlOperator(f.op) + " ?";
            whereParams.push_back(form->second);
        }
    } else {
        sql += " AND r.value = ?";
    }
    sql += collectionCondition;

    // Parameters follow the text: probes, grp, then field, kind and value or bounds, and the
    // collection last. For a == 1 and b == 2 in "shops/1/orders" that is b, its kind, 2, "orders",
    // a, its kind, 1, "shops/1/orders".
    auto assemble = [&](const cloud::Filter& seek, const Value& value) {
        std::vector<Param> params = joinParams;
        params.insert(params.end(), whereParams.begin(), whereParams.end());
        if (!rangeFilter) {
            const auto form = *indexForm(value);
            params.push_back(seek.field);
            params.push_back(std::int64_t(form.first));
            params.push_back(form.second);
        }
        if (!querySpec.collectionGroup) params.push_back(querySpec.collectionPath);
        return params;
    };
    if (rangeFilter) {
        plan.runs.push_back(assemble(*rangeFilter, rangeFilter->value));
    } else if (!eqs.empty()) {
        plan.runs.push_back(assemble(*eqs.front(), eqs.front()->value));
    } else {
        // Repeated values would only run the same seek again: in [3, 3, 5] gives two runs. An
        // empty list gives none, so the query returns nothing.
        std::vector<Value> distinct;
        for (const auto& v : in->value.asList())
            if (std::none_of(distinct.begin(), distinct.end(), [&](const Value& d) { return d == v; }))
                distinct.push_back(v);
        for (const auto& v : distinct) plan.runs.push_back(assemble(*in, v));
    }
    plan.sql = std::move(sql);
    return plan;
}

void bindAll(Statement& st, const std::vector<Param>& params) {
    // SQLite numbers parameters from 1, hence the increment before use.
    int i = 0;
    for (const auto& p : params) bindIndexValue(st, ++i, p);
}

std::vector<DocumentSnapshot> runQuery(Connection& c, const QuerySpec& querySpec) {
    cloud::validateQuery(querySpec);
    if (querySpec.collectionGroup) {
        if (querySpec.collectionPath.empty() || querySpec.collectionPath.find('/') != std::string::npos)
            throw Exception("invalid-argument", "Invalid collection group id \"" + querySpec.collectionPath + "\"");
    } else {
        cloud::validatePath(querySpec.collectionPath, false);
    }
    std::vector<DocumentSnapshot> docs;
    const Plan plan = makePlan(querySpec);
    if (plan.empty) return docs;
    std::unordered_set<std::string> seen;
    for (const auto& params : plan.runs) {
        // Every run has the same text, so this is the same cached statement each time, reset and
        // with its bindings cleared.
        Statement& st = c.prepare(plan.sql);
        bindAll(st, params);
        try {
            while (st.step()) {
                // Copied at once: the view from columnText is valid only until the statement moves
                // on.
                std::string path(st.columnText(0));
                if (plan.runs.size() > 1 && !seen.insert(path).second) continue;
                std::shared_ptr<const Map> data = decodeShared(st.columnText(1));
                if (cloud::matchesFilters(querySpec, *data)) docs.emplace_back(std::move(path), std::move(data));
            }
        } catch (...) {
            st.reset();  // never leave a read open on the file
            throw;
        }
    }
    // The limit has to wait until here. Runs arrive by seek value, not in the requested order, and
    // a limit in the SQL would also count candidates that the filters reject.
    cloud::orderAndLimit(querySpec, docs);
    return docs;
}

}  // namespace localcloud::store
