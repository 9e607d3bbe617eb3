#pragma once
// A fresh store file per test, seen through FaultyBackend, with the client over it as the default
// database.

#include "app/organization/faulty_backend.h"
#include "support/store_fixture.h"

#include <memory>

class OrgStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        cloud::Firestore::setInstance(db.get());
    }
    void TearDown() override { cloud::Firestore::setInstance(nullptr); }
    std::shared_ptr<cloud::DocumentBackend> backendOver(std::shared_ptr<localcloud::SqliteDocumentStore> s) override {
        backend = std::make_shared<FaultyBackend>(std::move(s));
        return backend;
    }

    std::shared_ptr<FaultyBackend> backend;
};
