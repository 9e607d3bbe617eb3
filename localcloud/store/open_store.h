#pragma once
// Opens the document store an address names: "postgresql://..." (or "postgres://...") a PostgreSQL
// database, anything else an SQLite store file.

#include "cloud/document_backend.h"

#include <QString>

#include <memory>

namespace localcloud {

// Throws cloud::Exception as openDocumentStore and openPostgresStore do.
std::shared_ptr<cloud::DocumentBackend> openStore(const QString& address);

}  // namespace localcloud
