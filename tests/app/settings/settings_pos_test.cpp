// The terminal settings page on a real store: a register flag switched and read back from the store, the
// scanner switch written to the preferences, printer choice and save, test pages, and its grabs.
#include "app/autoprint/store_fixture.h"
#include "app/shell/fake_auth_repo.h"
#include "common/app_scope.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/data/firebase_register_repo.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/settings/presentation/pages/settings_pos.h"
#include "platform/preferences.h"
#include "support/app_style.h"
#include "support/clipping.h"
#include "support/event_loop.h"
#include "support/notices.h"
#include "support/screens.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class SettingsPosTest : public autoprint::StoreTest {
protected:
    FakeAuthRepo authRepo;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<SettingsPos> page;
    int returns = 0;

    void SetUp() override {
        StoreTest::SetUp();
        spooler.setPrinters({"Caja", "Cocina", "Caja"});
        store->bulkSet({{"registers/caja-1", cloud::Map{{"id", "caja-1"},
                                                        {"orgId", "org-demo"},
                                                        {"branchId", "suc-centro"},
                                                        {"description", "Caja 1"},
                                                        {"llevarPorDefault", false},
                                                        {"showOutOfStock", true},
                                                        {"isDriveThru", false}}}});
        AppUser user;
        user.uid = "u1";
        user.name = "Ana";
        user.orgId = "org-demo";
        user.branchId = "suc-centro";
        user.cajaId = "caja-1";
        user.registers = cloud::Map{{"cash", "caja-1"}, {"debit", cloud::List{"tarjeta-1"}}};
        user.assignedWarehouses = {"alm-centro"};
        user.registerNames = {{"caja-1", "Caja 1"}, {"tarjeta-1", "Terminal tarjeta"}};
        user.warehouseNames = {{"alm-centro", "Almacén Centro"}};
        authRepo.currentUser.user = user;
        scope = std::make_unique<AppScope>();
        scope->provide<AuthCubit>([this](AppScope&) { return std::make_unique<AuthCubit>(authRepo); });
        scope->put<CajasRepo>(std::make_unique<FirebaseCajasRepo>(*db));
        scope->provide<CajaCubit>([](AppScope& s) { return std::make_unique<CajaCubit>(s.get<CajasRepo>()); });
        scope->provide<CartCubit>([](AppScope&) { return std::make_unique<CartCubit>(); });
        testsupport::await(scope->get<AuthCubit>().checkAuth());
    }
    void TearDown() override {
        page.reset();
        scope.reset();
        StoreTest::TearDown();
    }
    void open(QSize size) {
        page = std::make_unique<SettingsPos>([this] { ++returns; });
        scope->attachTo(page.get());
        page->resize(size);
        page->show();
        ASSERT_TRUE(testsupport::spinUntil([&] { return page->settingsLoaded(); }, 5s));
    }
    QString notice() {
        const QString text = testsupport::waitForNotice(page.get());
        viewkit::SnackBarHost::of(page.get())->hideCurrent();  // the next one, if any, follows
        return text;
    }
    QString subtitle(const QString& row) {
        auto* r = page->findChild<QWidget*>(row);
        return r ? r->findChild<QLabel*>("subtitle")->text() : QString();
    }
    void grab(const QString& what) {
        const QString dir = testsupport::screensDir();
        page->grab().save(dir + "/settings_pos_" + what + ".png");
        // The whole scrolling column too, so that every card can be looked at.
        if (auto* content = page->findChild<QWidget*>("settingsContent"))
            content->grab().save(dir + "/settings_pos_" + what + "_full.png");
    }
};

TEST_F(SettingsPosTest, RegisterFlagScannerAndPrinters) {
    choosePrinters("Cocina", "Ya no existe");
    open({1280, 720});
    EXPECT_EQ(page->printerEntries(), (QStringList{"Caja", "Cocina"}));  // listed once
    EXPECT_EQ(page->chosenSalesPrinter(), "Cocina");
    EXPECT_EQ(page->chosenKitchenPrinter(), "Caja");  // the stored one is gone: the first entry, not stored
    EXPECT_EQ(notice(), "⚠️ Impresora de cocina \"Ya no existe\" no disponible");
    EXPECT_EQ(subtitle("versionRow"), "1.0.9 (build 9)");
    EXPECT_EQ(subtitle("kitchenInfoRow"), "Caja");

    // A register flag, written to the register's document and shown once the register comes back.
    auto* llevar = page->findChild<QCheckBox*>("llevarPorDefaultSwitch");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            llevar = page->findChild<QCheckBox*>("llevarPorDefaultSwitch");
            return llevar && !llevar->isChecked();  // the loaded register's value
        },
        10s));
    llevar->click();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return store->get("registers/caja-1")->get("llevarPorDefault") == cloud::Value(true); }, 10s));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            auto* s = page->findChild<QCheckBox*>("llevarPorDefaultSwitch");
            return s && s->isChecked();
        },
        10s));
    grab("1280x720");

    // The scanner switch saves everything: printers and the preference.
    page->findChild<QCheckBox*>("scannerSwitch")->click();
    EXPECT_EQ(notice(), "✅ Configuración guardada");
    EXPECT_EQ(corvane::Preferences::getBool("enableBarcodeScanner"), true);
    EXPECT_EQ(corvane::Preferences::getString("selectedKitchenPrinter"), "Caja");

    // Test pages go straight to the chosen printer.
    spooler.clear();
    page->findChild<QPushButton*>("testKitchenButton")->click();
    EXPECT_EQ(notice(), "🖨️ Enviando página de prueba de órdenes de cocina a: Caja");
    ASSERT_TRUE(testsupport::spinUntil([&] { return spooler.documents().size() == 1; }, 5s));
    EXPECT_TRUE(spooler.documents()[0].data.contains("Orden Cocina # 999"));
    EXPECT_EQ(notice(), "✅ Página de prueba de órdenes de cocina enviada correctamente");

    page->findChild<QAbstractButton*>("SettingsPosReturnButton")->click();
    EXPECT_EQ(returns, 1);
}

TEST_F(SettingsPosTest, NoPrinterMeansNothingIsSaved) {
    spooler.setPrinters({});
    open({800, 900});
    EXPECT_EQ(page->chosenSalesPrinter(), "No se encontraron impresoras");
    grab("800x900");
    page->findChild<QCheckBox*>("scannerSwitch")->click();
    EXPECT_EQ(notice(), "⚠️ No hay impresoras disponibles para guardar");
    EXPECT_FALSE(corvane::Preferences::getBool("enableBarcodeScanner").has_value());
    EXPECT_TRUE(page->scannerEnabled());  // the switch still moves on the screen
}

// What the page shows as chosen is what is stored, or it is marked as not saved until 💾: a fresh install's
// first printer, a stored printer that is gone, a choice just made. Choices and the save are taps.
TEST_F(SettingsPosTest, AChosenPrinterThatIsNotStoredIsMarkedUntilSaved) {
    struct Case {
        const char* name;
        QStringList installed;
        std::optional<std::pair<QString, QString>> stored;  // sales, kitchen
        QString chooseKitchen;                              // a drop-down choice before looking, or none
        bool salesMarked, kitchenMarked;
    };
    const Case cases[] = {
        {"fresh install", {"Caja", "Cocina"}, std::nullopt, "", true, true},
        {"stored and installed", {"Caja", "Cocina"}, std::pair{QString("Caja"), QString("Cocina")}, "", false, false},
        {"stored printer gone", {"Caja", "Cocina"}, std::pair{QString("Caja"), QString("Vieja")}, "", false, true},
        {"another choice made", {"Caja", "Cocina"}, std::pair{QString("Caja"), QString("Caja")}, "Cocina", false, true},
        {"no printer at all", {}, std::nullopt, "", false, false},
        {"a detection that failed", {}, std::nullopt, "", false, false},
    };
    auto marked = [&](const char* name) {
        auto* w = page->findChild<QWidget*>(name);
        return w && w->isVisible();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::Preferences::remove("selectedSalesPrinter");
        corvane::Preferences::remove("selectedKitchenPrinter");
        if (c.stored) choosePrinters(c.stored->first, c.stored->second);
        spooler.setPrinters(c.installed);
        const bool detectionFails = std::string(c.name) == "a detection that failed";
        spooler.failEnumeration(detectionFails ? std::optional<QString>("no se pudo conectar con CUPS") : std::nullopt);
        open({1280, 720});
        viewkit::SnackBarHost::of(page.get())->clear();
        if (!c.chooseKitchen.isEmpty()) {
            auto* combo = page->findChild<QComboBox*>("kitchenPrinterCombo");
            ASSERT_NE(combo, nullptr);
            QTest::mouseClick(combo, Qt::LeftButton);
            ASSERT_TRUE(testsupport::spinUntil([&] { return combo->view()->isVisible(); }));
            testsupport::spinFor(600ms);  // a finger lifts a moment after the list opened, not as a double tap
            const QRect row = combo->view()->visualRect(combo->model()->index(combo->findText(c.chooseKitchen), 0));
            QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {}, row.center());
            ASSERT_TRUE(testsupport::spinUntil([&] { return page->chosenKitchenPrinter() == c.chooseKitchen; }));
        }
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return marked("salesPrinterUnsaved") == c.salesMarked && marked("kitchenPrinterUnsaved") == c.kitchenMarked;
        }));
        auto* save = page->findChild<QPushButton*>("saveSettingsButton");
        EXPECT_EQ(save->property("unsaved").toBool(), c.salesMarked || c.kitchenMarked);
        if (std::string(c.name) == "fresh install") grab("printers_not_saved");
        if (!c.salesMarked && !c.kitchenMarked) {
            page.reset();
            continue;
        }
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(notice(), "✅ Configuración guardada");
        EXPECT_FALSE(marked("salesPrinterUnsaved"));
        EXPECT_FALSE(marked("kitchenPrinterUnsaved"));
        EXPECT_FALSE(save->property("unsaved").toBool());
        // What was shown is what is stored now.
        EXPECT_EQ(corvane::Preferences::getString("selectedSalesPrinter"), page->chosenSalesPrinter());
        EXPECT_EQ(corvane::Preferences::getString("selectedKitchenPrinter"), page->chosenKitchenPrinter());
        page.reset();
    }
}

// The page at the three window sizes: no text of its own cut off.
TEST_F(SettingsPosTest, EverySizeShowsEveryTextWhole) {
    for (const QSize size : testsupport::kScreenSizes) {
        SCOPED_TRACE(size.width());
        open(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(testsupport::clippedWidgets(page.get()), "");
        grab(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        page.reset();
    }
}

// An open drop-down shows every entry legibly (dark text on a light list, not only the hovered row), and
// choosing an entry leaves the page where it was under the pointer.
TEST_F(SettingsPosTest, OpenDropDownIsReadableAndChoosingKeepsThePageInPlace) {
    open({800, 330});  // low enough that the drop-down can sit at the bottom of the visible part
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    auto* combo = page->findChild<QComboBox*>("debitCombo");
    ASSERT_NE(combo, nullptr);
    // The drop-down at the bottom of the visible part; what follows it lies below the fold.
    const int bottom = combo->mapTo(scroll->widget(), QPoint(0, combo->height())).y();
    scroll->verticalScrollBar()->setValue(bottom - scroll->viewport()->height() + 8);
    QApplication::processEvents();
    const int before = scroll->verticalScrollBar()->value();
    ASSERT_GT(before, 0);
    combo->setFocus(Qt::MouseFocusReason);  // as a tap on it gives

    QTest::keyClick(combo, Qt::Key_Space);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    QApplication::processEvents();
    const QImage shown = list->grab().toImage();
    testsupport::saveScreen(list->window()->grab(), "settings_pos_open_drop_down");
    testsupport::saveScreen(page.get(), "settings_pos_drop_down_opener");
    for (int row = 0; row < combo->count(); ++row) {
        const QRect r = list->visualRect(combo->model()->index(row, 0));
        int dark = 0, light = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const int l = QColor(shown.pixel(x, y)).lightness();
                dark += l < 110;
                light += l > 200;
            }
        EXPECT_GT(dark, 20) << "row " << row << " has no dark text";
        EXPECT_GT(light, dark) << "row " << row << " is not a light row";
    }

    list->setCurrentIndex(combo->model()->index(0, 0));
    QPointer<QAbstractItemView> chosen(list);  // the card is drawn anew after a choice: its drop-downs go
    QTest::keyClick(list, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(!chosen || !chosen->isVisible());
    EXPECT_EQ(scope->get<AuthCubit>().activeDebit(), "tarjeta-1");
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
    // A wheel notch over a closed drop-down scrolls the page and leaves the choice alone.
    auto* cash = page->findChild<QComboBox*>("cashCombo");
    QWheelEvent wheel(QPointF(5, 5), cash->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(cash, &wheel);
    EXPECT_EQ(scope->get<AuthCubit>().activeCash(), "caja-1");
}

// The title bar's back control shows where the page holding the settings can be closed, and closes it.
TEST_F(SettingsPosTest, BackControlClosesTheHoldingPage) {
    open({1280, 720});
    EXPECT_FALSE(page->findChild<QWidget*>("SettingsPosBackButton")->isVisible());  // nothing to close

    viewkit::Navigator nav;
    scope->attachTo(&nav);
    nav.resize(1280, 720);
    nav.setHome(new QWidget);
    nav.show();
    auto* pushed = new SettingsPos([] {});
    nav.push(pushed);
    ASSERT_TRUE(testsupport::spinUntil([&] { return pushed->isVisible(); }));
    auto* back = pushed->findChild<QPushButton*>("SettingsPosBackButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return back->isVisible(); }));
    pushed->grab().save(testsupport::screensDir() + "/settings_pos_back_control.png");
    back->click();
    EXPECT_TRUE(testsupport::spinUntil([&] { return nav.depth() == 1; }));
}

}  // namespace
