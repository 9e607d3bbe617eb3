#pragma once
// The demo cloud of tests/support with a FirebaseAuthRepo over it. The demo cashier is cajero@corvane.test,
// branch "suc-centro", register "caja-1".

#include "features/auth/data/firebase_auth_repo.h"
#include "platform/token_store.h"
#include "support/local_cloud_fixture.h"

class LocalCloudTest : public DemoCloudTest {
protected:
    std::unique_ptr<FirebaseAuthRepo> makeRepo(FirebaseAuthRepoOptions options = {},
                                               std::shared_ptr<GoogleOAuthClient> google = nullptr) {
        return std::make_unique<FirebaseAuthRepo>(cloud_->auth(), cloud_->firestore(), std::move(google), options);
    }
    cloud::Auth& auth() { return cloud_->auth(); }
};
