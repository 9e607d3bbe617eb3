/*
 * Reads a movement field by field through lenient helpers, so one malformed document cannot break
 * the whole list; a missing amount, for example, counts as 0.
 */
#include "features/cajas/domain/entities/register_movement.h"

#include "common/entity_json.h"

using namespace entityjson;

RegisterMovement RegisterMovement::fromJson(const cloud::Map& json) {
    RegisterMovement m;
    m.id = text(json, "id");
    m.type = looseText(json, "type").value_or("");
    m.category = optText(json, "category");
    m.amount = looseNumber(json, "amount").value_or(0);
    m.saleId = optText(json, "saleId");
    m.referenceId = optText(json, "referenceId");
    m.timestamp = looseDateTime(json, "timestamp");
    return m;
}
