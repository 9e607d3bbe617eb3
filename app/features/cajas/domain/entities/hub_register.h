#pragma once
// A hub register ("caja concentradora") as the transfer dialog offers it: a register of the organisation
// stored with "isHub" true, by its document id, its name and its branch.
//
//   HubRegister hub = HubRegister::fromJson(doc.data(), doc.id());
//   combo->addItem(hub.label());                   // "Caja central · Sucursal: suc-centro"

#include "cloud/value.h"

#include <string>

struct HubRegister {
    std::string id;           // the document's id (over any stored "id")
    std::string description;  // text form; "Sin nombre" when absent
    std::string branchId;     // text form; "—" when absent

    static HubRegister fromJson(const cloud::Map& json, std::string documentId);
    // "<description> · Sucursal: <branchId>"
    std::string label() const;

    bool operator==(const HubRegister&) const = default;
};
