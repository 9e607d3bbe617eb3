/*
 * Points the process-wide store and sign-in slots at the caller's objects, and on release compares
 * addresses before emptying a slot.
 */
#include "localcloud/process_instances.h"

#include "cloud/auth.h"
#include "cloud/firestore.h"

namespace localcloud {

void installProcessInstances(cloud::Firestore& db, cloud::Auth& auth) {
    cloud::Firestore::setInstance(&db);
    cloud::Auth::setInstance(&auth);
}

void releaseProcessInstances(const cloud::Firestore* db, const cloud::Auth* auth) {
    // hasInstance() is asked first, so that instance() is not called on an empty slot.
    if (cloud::Auth::hasInstance() && &cloud::Auth::instance() == auth) cloud::Auth::setInstance(nullptr);
    // Firestore::instance() throws when unset; compare through a guarded read.
    try {
        if (&cloud::Firestore::instance() == db) cloud::Firestore::setInstance(nullptr);
    } catch (const cloud::Exception&) {}
}

}  // namespace localcloud
