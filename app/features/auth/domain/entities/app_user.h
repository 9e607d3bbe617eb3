#pragma once
// The signed-in cashier. Immutable by convention: a change makes a new instance (copy, change, store).
//
// Built from the profile function's reply (FirebaseAuthRepo), at sign-up, and by the branch switch of
// AuthCubit; there is no reader from a map. toJson() is the "users/{uid}" document written at sign-up.

#include "cloud/value.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct AppUser {
    std::string uid;  // the authentication user's id, never empty
    std::string email;
    std::string name;
    std::string lastName;
    std::string orgId;  // empty: no organisation yet
    std::optional<std::string> branchId;
    std::optional<std::string> cajaId;
    std::optional<std::string> employeerId;  // the stored key keeps this spelling
    bool active = true;
    std::optional<std::string> lastOrgUsed;
    std::vector<std::string> roles;
    // "cash", "debit", "transfer": each a list of register ids or a single id.
    std::optional<cloud::Map> registers;
    std::vector<std::string> assignedWarehouses;
    std::optional<std::string> defaultWarehouseId;
    std::optional<std::string> defaultRegisterId;
    std::map<std::string, std::string> warehouseNames;  // id -> display name
    std::map<std::string, std::string> registerNames;   // id -> display name

    // The seventeen keys in their fixed order; absent optional fields are written as null.
    cloud::Map toJson() const;

    // name and lastName, each only when not blank (taken untrimmed), joined by one space.
    std::string fullName() const;

    // The entry of `registers` under key ("cash", ...), or null when there is none.
    const cloud::Value& registersEntry(std::string_view key) const;
};
