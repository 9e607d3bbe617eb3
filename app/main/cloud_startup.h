#pragma once
// The cloud client's start-up steps used by appMain.

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

// Initialises the default cloud app with the installation's client options (and, with no cloud settings,
// the local cloud embedded in this process).
QCoro::Task<void> initializeCloudApp();
// Clears the document database's local persistence.
QCoro::Task<void> clearDocumentPersistence();
// Persistence off, unlimited cache; the other settings stay.
void disableDocumentPersistence();
