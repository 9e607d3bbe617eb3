#pragma once
// A fresh store file per test, with the client over it. A test that needs to see or spoil what reaches
// the store wraps it (backendOver); put/patch/read/ids write and read through the client. Each SetUp starts
// from an empty file, so a table's cases may tear down and set up again.

#include "cloud/firestore.h"
#include "localcloud/store/document_store.h"
#include "support/event_loop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file() + suffix);
        store = localcloud::openDocumentStore(file(), options());
        db = std::make_unique<cloud::Firestore>(backendOver(store));
    }

    virtual localcloud::StoreOptions options() const { return {}; }
    // The backend the client talks to: the store itself unless a test puts something in between.
    virtual std::shared_ptr<cloud::DocumentBackend> backendOver(std::shared_ptr<localcloud::SqliteDocumentStore> s) {
        return s;
    }
    QString file() const { return dir.filePath("cloud.sqlite"); }

    void put(const std::string& path, cloud::Map data) { testsupport::await(db->doc(path).set(std::move(data))); }
    void patch(const std::string& path, cloud::Map fields) {
        testsupport::await(db->doc(path).update(std::move(fields)));
    }
    std::optional<cloud::Map> read(const std::string& path) {
        auto snap = testsupport::await(db->doc(path).get());
        if (!snap.exists()) return std::nullopt;
        return snap.data();
    }
    std::vector<std::string> ids(const cloud::Query& q) {
        std::vector<std::string> out;
        const auto snap = testsupport::await(q.get());
        for (const auto& d : snap.docs()) out.push_back(d.id());
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<localcloud::SqliteDocumentStore> store;
    std::unique_ptr<cloud::Firestore> db;
};

// Expects `body` to throw a cloud::Exception with `code`.
template <typename F>
void expectCloudError(const std::string& code, F&& body) {
    try {
        body();
        ADD_FAILURE() << "expected a cloud::Exception " << code;
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), code) << e.what();
    }
}
