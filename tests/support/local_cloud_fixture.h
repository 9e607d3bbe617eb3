#pragma once
// A fresh local cloud per test, started as the program starts it (store, auth provider, functions server
// on 127.0.0.1, demo seed), with the functions base address pointing at it. The demo cashier is
// cajero@corvane.test; the seed's password is in password_. Override options() to change the start-up.

#include "localcloud/local_cloud.h"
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
        EnvironmentConfig::setFunctionsBaseUrl(cloud_->functionsBaseUrl());
    }
    void TearDown() override { EnvironmentConfig::setFunctionsBaseUrl({}); }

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
};
