#pragma once
// A fresh local cloud per test, started as the program starts it (store, auth provider, functions server
// on 127.0.0.1, demo seed), with the functions base address pointing at it. The demo cashier is
// cajero@corvane.test; the seed's password is in password_. Override options() to change the start-up.
// startDemoCloud is the same start without gtest, for bench/.

#include "cloud/firestore.h"
#include "localcloud/local_cloud.h"
#include "localcloud/web_api_key.h"
#include "platform/installation_settings.h"
#include "services/environment_config.h"
#include "support/event_loop.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace testsupport {

// The local cloud started as the program starts it, in `dataDir`, with the demo seed. `password` is the
// demo cashier's as the seed printed it (empty when it printed none; `seedOutput` tells why).
struct DemoCloud {
    std::unique_ptr<localcloud::LocalCloud> cloud;
    std::string password;
    std::string seedOutput;
};

inline DemoCloud startDemoCloud(localcloud::LocalCloudOptions options, const QString& dataDir) {
    std::ostringstream out;
    options.dataDir = dataDir;
    options.seedOutput = &out;
    DemoCloud demo;
    demo.cloud = await(localcloud::LocalCloud::start(options));
    demo.seedOutput = out.str();
    const auto m = QRegularExpression("Contraseña: (\\S+)").match(QString::fromStdString(demo.seedOutput));
    if (m.hasMatch()) demo.password = m.captured(1).toStdString();
    return demo;
}

}  // namespace testsupport

class DemoCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::DemoCloud demo = testsupport::startDemoCloud(options(), dir_.path());
        cloud_ = std::move(demo.cloud);
        password_ = demo.password;
        seedOutput_ = QString::fromStdString(demo.seedOutput);
        ASSERT_FALSE(password_.empty()) << demo.seedOutput;
        EnvironmentConfig::setFunctionsBaseUrl(cloud_->functionsBaseUrl());
        // As start-up gives the installation the local project's Web API key.
        savedApiKey_ = corvane::InstallationSettings::current().cloud.apiKey;
        localcloud::useLocalWebApiKeyUnlessSet(corvane::InstallationSettings::current().cloud);
    }
    void TearDown() override {
        EnvironmentConfig::setFunctionsBaseUrl({});
        corvane::InstallationSettings::current().cloud.apiKey = savedApiKey_;
    }

    // No instances installed and no release manifest written, unless a test asks for them.
    virtual localcloud::LocalCloudOptions options() const {
        localcloud::LocalCloudOptions o;
        o.installInstances = false;
        o.writeFirstManifest = false;
        return o;
    }

    cloud::Firestore& db() { return cloud_->firestore(); }
    // Sets one field of a stored document through the client.
    void setField(const std::string& path, const std::string& key, cloud::Value value) {
        cloud::Map fields;
        fields.set(key, std::move(value));
        testsupport::await(db().doc(path).update(std::move(fields)));
    }
    // The uid of the demo cashier (signs in and out once).
    std::string cashierUid() {
        cloud::Auth& auth = cloud_->auth();
        const cloud::User u =
            testsupport::await(auth.signInWithEmailAndPassword(kCashier, QString::fromStdString(password_)));
        testsupport::await(auth.signOut());
        return u.uid;
    }

    static constexpr const char* kCashier = "cajero@corvane.test";

    QTemporaryDir dir_;
    std::unique_ptr<localcloud::LocalCloud> cloud_;
    std::string password_;
    QString seedOutput_;  // what the seed printed: every generated account and its password
    QString savedApiKey_;
};
