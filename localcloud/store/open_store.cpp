/*
 * Chooses the backend by the address alone, PostgreSQL or an SQLite file. The address check comes
 * first, so a refused URL reaches neither opener and leaves no file behind.
 */
#include "localcloud/store/open_store.h"

#include "localcloud/store/document_store.h"
#include "localcloud/store/postgres_store.h"
#include "localcloud/store/sqlite_db.h"

namespace localcloud {

void checkStoreAddress(const QString& address) {
    if (!isPostgresAddress(address.toStdString())) store::refuseUrlAddress(address.toStdString());
}

std::shared_ptr<cloud::DocumentBackend> openStore(const QString& address) {
    checkStoreAddress(address);
    if (isPostgresAddress(address.toStdString())) return openPostgresStore(address.toStdString());
    return openDocumentStore(address);
}

}  // namespace localcloud
