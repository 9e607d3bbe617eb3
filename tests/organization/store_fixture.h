/*
 * Stacks a document store on a temporary file, a backend wrapper around it and a client on top,
 * then registers that client globally. The helpers wait for each client call to finish, so a
 * test's steps take effect in written order. The global pointer does not own the client, so
 * TearDown clears it before db is destroyed.
 */
#pragma once
// A fresh store file per test, seen through FaultyBackend, with the client over it as the default
// database.

#include "cloud/firestore.h"
#include "localcloud/store/document_store.h"
#include "organization/faulty_backend.h"
#include "support/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class OrgStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        backend = std::make_shared<FaultyBackend>(localcloud::openDocumentStore(dir.filePath("cloud.sqlite")));
        db = std::make_unique<cloud::Firestore>(backend);
        cloud::Firestore::setInstance(db.get());
    }
    void TearDown() override { cloud::Firestore::setInstance(nullptr); }

    void put(const std::string& path, cloud::Map data) { testsupport::await(db->doc(path).set(std::move(data))); }
    void patch(const std::string& path, cloud::Map fields) { testsupport::await(db->doc(path).update(std::move(fields))); }
    // A missing document gives nullopt, which keeps it distinct from a document whose map is
    // empty.
    std::optional<cloud::Map> read(const std::string& path) {
        auto snap = testsupport::await(db->doc(path).get());
        if (!snap.exists()) return std::nullopt;
        return snap.data();
    }

    // Members are destroyed in reverse order, so the directory outlives the client and this
    // fixture's hold on the backend.
    QTemporaryDir dir;
    std::shared_ptr<FaultyBackend> backend;
    std::unique_ptr<cloud::Firestore> db;
};
