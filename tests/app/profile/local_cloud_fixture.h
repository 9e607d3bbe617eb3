#pragma once
// A fresh local cloud per test (store, auth provider, functions server on 127.0.0.1, demo seed) and a
// FirebaseAuthRepo over it. The demo cashier is cajero@corvane.test, branch "suc-centro", register "caja-1".

#include "features/auth/data/firebase_auth_repo.h"
#include "platform/token_store.h"
#include "support/local_cloud_fixture.h"

class LocalCloudTest : public DemoCloudTest {
protected:
    std::unique_ptr<FirebaseAuthRepo> makeRepo(FirebaseAuthRepoOptions options = {},
                                               std::shared_ptr<GoogleOAuthClient> google = nullptr) {
        return std::make_unique<FirebaseAuthRepo>(cloud_->auth(), cloud_->firestore(), std::move(google), options);
    }
    cloud::Firestore& db() { return cloud_->firestore(); }
    cloud::Auth& auth() { return cloud_->auth(); }
    // The uid of the demo cashier (signs in and out once).
    std::string cashierUid() {
        const cloud::User u = testsupport::await(auth().signInWithEmailAndPassword(kCashier, QString::fromStdString(password_)));
        testsupport::await(auth().signOut());
        return u.uid;
    }
    void setField(const std::string& path, const std::string& key, cloud::Value value) {
        cloud::Map fields;
        fields.set(key, std::move(value));
        testsupport::await(db().doc(path).update(std::move(fields)));
    }

    static constexpr const char* kCashier = "cajero@corvane.test";
};
