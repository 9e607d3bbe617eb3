#pragma once
// The process's cloud::Firestore and cloud::Auth instances, as the embedded and the served cloud's client
// install them at start-up and give them up when they go.

namespace cloud {
class Auth;
class Firestore;
}  // namespace cloud

namespace localcloud {

void installProcessInstances(cloud::Firestore& db, cloud::Auth& auth);
// Clears each instance only while it is still the given one (a later cloud may have replaced it).
void releaseProcessInstances(const cloud::Firestore* db, const cloud::Auth* auth);

}  // namespace localcloud
