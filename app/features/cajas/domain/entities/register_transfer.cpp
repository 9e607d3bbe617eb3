/*
 * Copies a stored transfer into the struct, replacing absent values by defaults, and derives the
 * single text that tells where its money came from.
 */
#include "features/cajas/domain/entities/register_transfer.h"

#include "common/entity_json.h"

using namespace entityjson;

RegisterTransfer RegisterTransfer::fromJson(const cloud::Map& json) {
    RegisterTransfer t;
    t.id = text(json, "id");
    t.status = text(json, "status");
    t.amount = looseNumber(json, "amount").value_or(0);
    t.originCajaId = optText(json, "originCajaId");
    t.destinationCajaId = optText(json, "destinationCajaId");
    if (const cloud::Value& from = json.get("fromRegister"); from.isMap())
        t.fromRegister = Origin{optText(from.asMap(), "name")};
    return t;
}

std::string RegisterTransfer::originLabel() const {
    // The stored map decides alone: when it holds no name the label is empty, without a look at
    // the id.
    if (fromRegister) return fromRegister->name.value_or("");
    return originCajaId.value_or("");
}
