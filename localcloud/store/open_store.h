#pragma once
// Opens the document store an address names: "postgresql://..." (or "postgres://...") a PostgreSQL
// database, anything else an SQLite store file.

#include "cloud/document_backend.h"

#include <QString>

#include <memory>

namespace localcloud {

// Throws cloud::Exception as openDocumentStore and openPostgresStore do, and "invalid-argument" for an
// address that is neither a PostgreSQL address nor a file path (checkStoreAddress).
std::shared_ptr<cloud::DocumentBackend> openStore(const QString& address);

// Throws "invalid-argument" for a URL of another kind ("postgresql:/x", "mysql://...") before anything
// is created under that name.
void checkStoreAddress(const QString& address);

}  // namespace localcloud
