#include "localcloud/store/open_store.h"

#include "localcloud/store/document_store.h"
#include "localcloud/store/postgres_store.h"

namespace localcloud {

std::shared_ptr<cloud::DocumentBackend> openStore(const QString& address) {
    if (isPostgresAddress(address.toStdString())) return openPostgresStore(address.toStdString());
    return openDocumentStore(address);
}

}  // namespace localcloud
