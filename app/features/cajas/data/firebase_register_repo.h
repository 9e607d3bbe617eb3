#pragma once
// Registers in the document database: the collection "registers", document id = register id.

#include "cloud/firestore.h"
#include "features/cajas/domain/repos/cajas_repo.h"

class FirebaseCajasRepo : public CajasRepo {
public:
    FirebaseCajasRepo();  // the default cloud app's database
    explicit FirebaseCajasRepo(cloud::Firestore& db);

    QCoro::Task<Caja> getCajaByCajaId(std::string cajaId) override;
    QCoro::Task<std::optional<Caja>> findCaja(std::string cajaId) override;
    cloud::ListenerRegistration watchCaja(const std::string& cajaId, CajaListener onCaja,
                                          CajaErrorListener onError) override;
    cloud::ListenerRegistration watchSessions(const std::string& cajaId, cloud::QueryListener onSnapshot,
                                              cloud::ErrorListener onError) override;
    QCoro::Task<void> subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId) override;
    QCoro::Task<void> updateCaja(std::string cajaId, cloud::Map data) override;

    // The register of a document snapshot; a stored "id" wins over the document id.
    static Caja cajaFromSnapshot(const cloud::DocumentSnapshot& snapshot);

private:
    cloud::Firestore* db_;
    cloud::CollectionReference registers_;
};
