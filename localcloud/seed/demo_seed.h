#pragma once
// The demo installation: organisation "org-demo" with branch "suc-centro", its warehouse, four registers,
// five categories, eight products, branch inventory, warehouse stock, one customer, and the cashier
// cajero@corvane.test (optionally the hub supervisor supervisor@corvane.test).
//
// Passwords are drawn from the OS random source, printed once on `out` and stored only as hashes. An
// account that already exists keeps its password (reset it with `corvane-cloud reset-password`).
//
//   if (co_await localcloud::storeIsEmpty(db)) co_await localcloud::seedDemo(db, auth, std::cout);

#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"

#include <ostream>

namespace localcloud {

struct SeedOptions {
    bool withHubUser = false;  // also supervisor@corvane.test, whose cash register is the hub
    // The store as the administration commands name it (--store): the printed reset-password command
    // names it, so that it acts on this store. Empty: the installation's own store.
    std::string storeAddress;
};

struct SeedResult {
    std::vector<std::string> createdAccounts;  // e-mails whose passwords were printed
};

// True when the store holds no organisation yet (a first start).
QCoro::Task<bool> storeIsEmpty(cloud::Firestore& db);

// Writes every demo document (replacing documents of the same ids) and creates the missing accounts.
QCoro::Task<SeedResult> seedDemo(cloud::Firestore& db, AuthProvider& auth, std::ostream& out, SeedOptions options = {});

}  // namespace localcloud
