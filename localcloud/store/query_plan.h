#pragma once
// How the SQLite store answers a query: the statement that finds its candidates (an index seek on the
// range field or an equality, one run per value of an "in", or the whole collection), then every
// candidate checked against every filter, ordered and limited as the client does.

#include "cloud/document_backend.h"
#include "localcloud/store/field_index.h"

#include <string>
#include <vector>

namespace localcloud::store {

class Connection;
class Statement;

// Parameters of a candidate statement, bound in order.
using Param = IndexValue;

struct Plan {
    bool empty = false;                    // no document can match
    std::string sql;                       // selects (path, data) of the candidates
    std::vector<std::vector<Param>> runs;  // one parameter list per run (an "in" seek runs once per value)
};

Plan makePlan(const cloud::QuerySpec& querySpec);
void bindAll(Statement& st, const std::vector<Param>& params);

// The query's documents read through `c` (the caller holds its lock); throws "invalid-argument" for a
// query the document database refuses.
std::vector<cloud::DocumentSnapshot> runQuery(Connection& c, const cloud::QuerySpec& querySpec);

}  // namespace localcloud::store
