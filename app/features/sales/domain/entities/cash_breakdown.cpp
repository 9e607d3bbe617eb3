#include "features/sales/domain/entities/cash_breakdown.h"

#include "common/entity_json.h"

CashBreakdown CashBreakdown::fromJson(const cloud::Map& json) {
    using entityjson::integer;
    CashBreakdown c;
    c.bill1000 = integer(json, "bill1000", 0);
    c.bill500 = integer(json, "bill500", 0);
    c.bill200 = integer(json, "bill200", 0);
    c.bill100 = integer(json, "bill100", 0);
    c.bill50 = integer(json, "bill50", 0);
    c.bill20 = integer(json, "bill20", 0);
    c.coin10 = integer(json, "coin10", 0);
    c.coin5 = integer(json, "coin5", 0);
    c.coin2 = integer(json, "coin2", 0);
    c.coin1 = integer(json, "coin1", 0);
    c.dollar1 = integer(json, "dollar1", 0);
    return c;
}

cloud::Map CashBreakdown::toJson() const {
    cloud::Map m;
    m.set("bill1000", static_cast<long long>(bill1000));
    m.set("bill500", static_cast<long long>(bill500));
    m.set("bill200", static_cast<long long>(bill200));
    m.set("bill100", static_cast<long long>(bill100));
    m.set("bill50", static_cast<long long>(bill50));
    m.set("bill20", static_cast<long long>(bill20));
    m.set("coin10", static_cast<long long>(coin10));
    m.set("coin5", static_cast<long long>(coin5));
    m.set("coin2", static_cast<long long>(coin2));
    m.set("coin1", static_cast<long long>(coin1));
    m.set("dollar1", static_cast<long long>(dollar1));
    return m;
}

std::int64_t CashBreakdown::pesoTotal() const {
    return 1000 * bill1000 + 500 * bill500 + 200 * bill200 + 100 * bill100 + 50 * bill50 + 20 * bill20 + 10 * coin10 +
           5 * coin5 + 2 * coin2 + coin1;
}

double CashBreakdown::getTotalGeneralInPesos(double dollarPrice) const {
    return static_cast<double>(pesoTotal()) + static_cast<double>(dollar1) * dollarPrice;
}
