#pragma once
// A sales window under an organisation with a dollar price of 17.50, and the key clock a cashier's keyboard
// and a barcode scanner press their keys on: the fixture of the tests that type at the payment screens.

#include "organization_scope.h"
#include "support/event_loop.h"
#include "support/keys.h"
#include "viewkit/dialog.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

class KeyedWindow : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        window_.setObjectName("SalesWindow");
        window_.resize(1280, 720);
        new QVBoxLayout(&window_);
        window_.show();
        window_.activateWindow();
    }
    void TearDown() override {
        for (QDialog* d : viewkit::openDialogs()) d->reject();
        testsupport::spinFor(std::chrono::milliseconds(20));
    }

    testsupport::KeyClock clock_;
    QWidget window_;
    OrganizationScope org_{&window_, 17.5};
};
