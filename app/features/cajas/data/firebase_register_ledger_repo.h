#pragma once
// The register's sessions, movements and transfers in the document database: the collections
// "register-sessions", "register-transactions" and "register-transfers", and the hubs in "registers".

#include "features/cajas/domain/repos/register_ledger_repo.h"

class FirebaseRegisterLedgerRepo : public RegisterLedgerRepo {
public:
    FirebaseRegisterLedgerRepo();  // the default cloud app's database, reached on first use
    explicit FirebaseRegisterLedgerRepo(cloud::Firestore& db);

    cloud::ListenerRegistration watchSessions(const std::string& registerId, ListListener<RegisterSession> onList,
                                              ErrorListener onError) override;
    cloud::ListenerRegistration watchMovements(const std::string& registerId, std::optional<cloud::Timestamp> since,
                                               ListListener<RegisterMovement> onList, ErrorListener onError) override;
    cloud::ListenerRegistration watchSessionMovements(const std::string& registerId, const std::string& sessionId,
                                                      ListListener<RegisterMovement> onList,
                                                      ErrorListener onError) override;
    cloud::ListenerRegistration watchPendingTransfers(const std::string& registerId,
                                                      ListListener<RegisterTransfer> onList,
                                                      ErrorListener onError) override;
    QCoro::Task<std::vector<HubRegister>> hubRegisters(std::string orgId, std::string exceptId) override;

private:
    cloud::Firestore& db();

    cloud::Firestore* db_ = nullptr;
};
