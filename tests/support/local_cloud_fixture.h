#pragma once
// A fresh local cloud per test, started as the program starts it (store, auth provider, functions server
// on 127.0.0.1, demo seed), with the functions base address pointing at it. The demo cashier is
// cajero@corvane.test; the seed's password is in password_. Override options() to change the start-up.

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

class DemoCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ostringstream out;
        localcloud::LocalCloudOptions o = options();
        o.dataDir = dir_.path();
        o.seedOutput = &out;
        cloud_ = testsupport::await(localcloud::LocalCloud::start(o));
        const auto m = QRegularExpression("Contraseña: (\\S+)").match(QString::fromStdString(out.str()));
        ASSERT_TRUE(m.hasMatch()) << out.str();
        password_ = m.captured(1).toStdString();
        seedOutput_ = QString::fromStdString(out.str());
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

    QTemporaryDir dir_;
    std::unique_ptr<localcloud::LocalCloud> cloud_;
    std::string password_;
    QString seedOutput_;  // what the seed printed: every generated account and its password
    QString savedApiKey_;
};
