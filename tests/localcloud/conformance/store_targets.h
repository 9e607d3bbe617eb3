#pragma once
// The stores the conformance suite runs against. Each test gets a fresh, empty one: a new SQLite file, or a
// new database on the PostgreSQL server named by CORVANE_TEST_POSTGRES (dropped after the test).

#include "localcloud/store/document_store.h"
#include "localcloud/store/postgres_store.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <memory>
#include <string>

namespace conformance {

inline std::string postgresServer() { return qEnvironmentVariable("CORVANE_TEST_POSTGRES").toStdString(); }

// Runs one statement on the server's maintenance database.
inline bool adminExec(const std::string& sql) {
    PGconn* c = PQconnectdb(postgresServer().c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) ADD_FAILURE() << PQresultErrorMessage(r);
        PQclear(r);
    } else {
        ADD_FAILURE() << PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
}

class StoreTarget {
public:
    explicit StoreTarget(std::string kind) : kind_(std::move(kind)) {
        if (kind_ == "postgresql") {
            const std::string server = postgresServer();
            database_ = "conformance_" + std::to_string(QRandomGenerator::global()->generate64() % 1000000000000ULL);
            if (!adminExec("CREATE DATABASE " + database_)) return;
            const auto slash = server.rfind('/');
            address_ = server.substr(0, slash + 1) + database_;
        } else {
            address_ = dir_.filePath("store.sqlite").toStdString();
        }
    }
    ~StoreTarget() {
        if (!database_.empty()) adminExec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }
    bool available() const { return !address_.empty(); }
    const std::string& kind() const { return kind_; }
    const std::string& address() const { return address_; }

    // A new handle on the same store (as another process would have).
    std::shared_ptr<cloud::DocumentBackend> open() const {
        if (kind_ == "postgresql") return localcloud::openPostgresStore(address_);
        localcloud::StoreOptions o;
        o.pollInterval = std::chrono::milliseconds(20);
        return localcloud::openDocumentStore(QString::fromStdString(address_), o);
    }

private:
    std::string kind_;
    QTemporaryDir dir_;
    std::string database_;
    std::string address_;
};

inline std::vector<std::string> storeKinds() { return {"sqlite", "postgresql"}; }

}  // namespace conformance
