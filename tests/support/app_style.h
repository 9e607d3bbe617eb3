#pragma once
// Widget tests see the widgets as the program shows them: including this header gives the test program the
// application's one style sheet, applied once before the first test as the program applies it at start
// (applyTheme). Include it in every test file that builds app widgets outside MyApp.

#include "themes/app_style_sheet.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace testsupport {

class AppStyleSheetEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qApp->setStyleSheet(appStyleSheet()); }
};

namespace {
// Registered by every test file that includes this header, before main; the sheet set twice is the same sheet.
[[maybe_unused]] ::testing::Environment* const appStyleSheetEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppStyleSheetEnvironment);
}  // namespace

}  // namespace testsupport
