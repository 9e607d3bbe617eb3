#include "features/cajas/domain/entities/hub_register.h"

#include "cloud/value_text.h"

HubRegister HubRegister::fromJson(const cloud::Map& json, std::string documentId) {
    return HubRegister{std::move(documentId), cloud::asTextOr(json.get("description"), "Sin nombre"),
                       cloud::asTextOr(json.get("branchId"), "—")};
}

std::string HubRegister::label() const { return description + " · Sucursal: " + branchId; }
