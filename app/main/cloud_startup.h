#pragma once
// The cloud client's start-up steps used by appMain.

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <stdexcept>
#include <string>

// The installation's cloud configuration cannot be used: the settings file holds a key or section no
// setting reads (a misspelt serverUrl would otherwise start a private cloud), or the served cloud it names
// cannot be used (an address the terminal refuses, a certificate file it cannot read). Start-up stops with
// this message rather than run without the branch's cloud.
class UnusableConfiguration : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Initialises the default cloud app with the installation's client options (and, with no cloud settings,
// the local cloud embedded in this process). A named server is never replaced by the embedded cloud, and
// a settings file with mistakes starts neither: both throw UnusableConfiguration, before any store is made.
QCoro::Task<void> initializeCloudApp();
// Clears the document database's local persistence.
QCoro::Task<void> clearDocumentPersistence();
// Persistence off, unlimited cache; the other settings stay.
void disableDocumentPersistence();
