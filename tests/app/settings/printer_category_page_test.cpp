// The category printer page on a real store: add a printer, assign a category, change and remove the
// assignment, delete the printer; and the refusals of a computer without printers.
#include "app/autoprint/store_fixture.h"
#include "app/shell/fake_auth_repo.h"
#include "common/app_scope.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/catalog/data/firebase_category_repo.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/pos/data/firebase_printer_config_repo.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/settings/presentation/pages/printer_category_config_page.h"
#include "support/app_style.h"
#include "support/clipping.h"
#include "support/event_loop.h"
#include "support/notices.h"
#include "support/screens.h"
#include "viewkit/dialog.h"
#include "viewkit/snack_bar.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Drives the page through its own buttons, found by object name, and checks each step in the
// notice, the widgets and the documents under branches/suc-centro. SetUp seeds a branch and two
// categories, fills an AppScope with cubits and repositories and signs a user in; open() then
// builds the page on that scope, so it has to come after both. The page answers asynchronously, so
// the lookups poll the event loop instead of reading once.
class PrinterCategoryPageTest : public autoprint::StoreTest {
protected:
    FakeAuthRepo authRepo;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<PrinterCategoryConfigPage> page;

    void SetUp() override {
        StoreTest::SetUp();
        // Three entries but two distinct names, so index 1 of the add dialog's combo is "Barra
        // 80mm" and not the repeat.
        spooler.setPrinters({"EPSON TM-T20", "EPSON TM-T20", "Barra 80mm"});
        store->bulkSet({
            {"branches/suc-centro", cloud::Map{{"id", "suc-centro"}, {"orgId", "org-demo"}, {"name", "Centro"}}},
            {"categories/cat-bebidas", cloud::Map{{"id", "cat-bebidas"}, {"name", "Bebidas"}, {"orgId", "org-demo"}}},
            {"categories/cat-postres", cloud::Map{{"id", "cat-postres"}, {"name", "Postres"}, {"orgId", "org-demo"}}},
        });
        // The organisation and branch ids match the seeded documents, and the printers and
        // assignments are later read back under this same branch id.
        AppUser user;
        user.uid = "u1";
        user.name = "Ana";
        user.orgId = "org-demo";
        user.branchId = "suc-centro";
        authRepo.currentUser.user = user;
        scope = std::make_unique<AppScope>();
        // provide takes a factory, which can fetch other entries from the scope it is handed; put
        // takes a finished object and its ownership. The auth cubit is built on the fixture's own
        // authRepo, which outlives the scope.
        scope->provide<AuthCubit>([this](AppScope&) { return std::make_unique<AuthCubit>(authRepo); });
        scope->put<CategoryRepo>(std::make_unique<FirebaseCategoryRepo>(*db));
        scope->provide<CategoryCubit>(
            [](AppScope& s) { return std::make_unique<CategoryCubit>(s.get<CategoryRepo>()); });
        scope->put<PrinterConfigRepo>(std::make_unique<FirebasePrinterConfigRepo>(*db));
        scope->provide<PrinterConfigCubit>(
            [](AppScope& s) { return std::make_unique<PrinterConfigCubit>(s.get<PrinterConfigRepo>()); });
        // Waits for the sign-in to finish, so that the page opens with a user and branch already
        // known.
        testsupport::await(scope->get<AuthCubit>().checkAuth());
    }
    // Undoes the setup in reverse: the page is attached to the scope, and the scope's repositories
    // are built on the base fixture's db.
    void TearDown() override {
        page.reset();
        scope.reset();
        StoreTest::TearDown();
    }
    void open(QSize size = {1280, 720}) {
        page = std::make_unique<PrinterCategoryConfigPage>();
        scope->attachTo(page.get());
        page->resize(size);
        page->show();
    }
    // Runs the event loop until a child of that type and name exists, or gives null after five
    // seconds. ASSERT_TRUE(find(...)) is therefore a wait and a check in one.
    template <typename T>
    T* find(QWidget* in, const QString& name) {
        T* w = nullptr;
        testsupport::spinUntil([&] { return (w = in->findChild<T*>(name)) != nullptr; }, 5s);
        return w;
    }
    // Searches the open dialogs rather than the page's children. Gives null after five seconds,
    // and the last match if several share the name.
    QDialog* dialog(const QString& name) {
        QDialog* d = nullptr;
        testsupport::spinUntil(
            [&] {
                for (QDialog* x : viewkit::openDialogs())
                    if (x->objectName() == name) d = x;
                return d != nullptr;
            },
            5s);
        return d;
    }
    QString notice() { return testsupport::waitForNotice(page.get()); }
    void grab(const QString& what) {
        const QString dir = testsupport::screensDir();
        page->grab().save(dir + "/printer_category_config_page_" + what + ".png");
    }
};

// One continuous story in which each step needs what the one before left behind: assigning needs
// the added printer, removing needs the assignment. The steps cannot be reordered.
TEST_F(PrinterCategoryPageTest, AddAssignChangeRemoveAndDelete) {
    open();
    EXPECT_EQ(page->foundPrinters(), (QStringList{"EPSON TM-T20", "Barra 80mm"}));  // a repeat listed once
    ASSERT_TRUE(find<QLabel>(page.get(), "noPrinters"));
    ASSERT_TRUE(find<QLabel>(page.get(), "assignment_cat-bebidas"));
    grab("empty_1280x720");
    testsupport::expectWholeAtEverySize(
        page.get(), [&] { return page.get(); }, "printer_category_config_page_empty");

    // With no printer configured, a category cannot be assigned.
    find<QPushButton>(page.get(), "assignCategoryButton_cat-bebidas")->click();
    EXPECT_EQ(notice(), "⚠️ Primero agrega impresoras");
    // Dropped so that the next notice() reads its own step's text and not this one.
    viewkit::SnackBarHost::of(page.get())->clear();

    // Add a printer: an empty display name is refused and keeps the dialog open.
    find<QPushButton>(page.get(), "addPrinterButton")->click();
    QDialog* add = dialog("addPrinterDialog");
    ASSERT_TRUE(add);
    auto* combo = add->findChild<QComboBox*>("printerCombo");
    ASSERT_EQ(combo->count(), 2);
    add->findChild<QPushButton*>("addButton")->click();
    EXPECT_TRUE(add->isVisible());
    combo->setCurrentIndex(1);
    add->findChild<QLineEdit*>("displayNameField")->setText("Barra");
    add->findChild<QPushButton*>("addButton")->click();
    // The accepted click closes the dialog, unlike the refused one above; the wait lets that
    // happen before the notice is read.
    ASSERT_TRUE(testsupport::spinUntil([&] { return viewkit::openDialogs().isEmpty(); }, 5s));
    EXPECT_EQ(notice(), "✅ Impresora \"Barra\" agregada");
    viewkit::SnackBarHost::of(page.get())->clear();

    auto& config = scope->get<PrinterConfigCubit>();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // as gives null while the cubit is in another state, hence the check before the list
            // is touched.
            auto* l = config.as<PrinterConfigLoaded>();
            return l && l->printers.size() == 1;
        },
        10s));
    // A copy, because later steps change the cubit's state while the id is still needed up to the
    // deletion.
    const Printer printer = config.as<PrinterConfigLoaded>()->printers.front();
    // The name is the one the system reports; the text typed in the dialog is stored separately as
    // displayName.
    EXPECT_EQ(printer.name, "Barra 80mm");
    auto stored = store->get("branches/suc-centro/printers/" + printer.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get("displayName").asString(), "Barra");
    EXPECT_EQ(stored->get("orgId").asString(), "org-demo");

    // Assign "Bebidas" to it: no "Eliminar" before there is an assignment.
    find<QPushButton>(page.get(), "assignCategoryButton_cat-bebidas")->click();
    QDialog* assign = dialog("assignCategoryDialog");
    ASSERT_TRUE(assign);
    EXPECT_FALSE(assign->findChild<QPushButton*>("removeAssignmentButton"));
    EXPECT_EQ(assign->findChild<QLabel*>("categoryName")->text(), "Bebidas");
    // Nothing is picked first, so the dialog has to come up with the only configured printer
    // already chosen.
    assign->findChild<QPushButton*>("assignButton")->click();
    EXPECT_EQ(notice(), "✅ \"Bebidas\" → \"Barra\"");
    viewkit::SnackBarHost::of(page.get())->clear();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // The label is looked up again on every round, so a row that is redrawn meanwhile is
            // not read through an old pointer.
            auto* l = find<QLabel>(page.get(), "assignment_cat-bebidas");
            return l && l->text() == "🖨️ Barra";
        },
        10s));
    // The assignment is keyed by category id and points to the printer by its id, not by either of
    // its names.
    auto route = store->get("branches/suc-centro/categoryPrinters/cat-bebidas");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->get("printerId").asString(), printer.id);
    grab("assigned_1280x720");

    // Remove the assignment.
    find<QPushButton>(page.get(), "assignCategoryButton_cat-bebidas")->click();
    assign = dialog("assignCategoryDialog");
    ASSERT_TRUE(assign);
    assign->findChild<QPushButton*>("removeAssignmentButton")->click();
    EXPECT_EQ(notice(), "✅ Asignación de \"Bebidas\" eliminada");
    viewkit::SnackBarHost::of(page.get())->clear();
    // Removing means that the document itself is gone, not that its printerId is emptied.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !store->get("branches/suc-centro/categoryPrinters/cat-bebidas"); }, 10s));

    // Delete the printer, confirmed.
    find<QPushButton>(page.get(), QString::fromStdString("deletePrinterButton_" + printer.id))->click();
    // The first click only brings up this question; the stored printer goes once it is confirmed.
    QDialog* confirm = dialog("confirmDeleteDialog");
    ASSERT_TRUE(confirm);
    confirm->findChild<QPushButton*>("confirmDeleteButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !store->get("branches/suc-centro/printers/" + printer.id); }, 10s));
    ASSERT_TRUE(find<QLabel>(page.get(), "noPrinters"));
}

TEST_F(PrinterCategoryPageTest, AComputerWithoutPrintersOffersNone) {
    // Replaces the list from SetUp, and must come before open() for the page to start without
    // printers.
    spooler.setPrinters({});
    open();
    // The placeholder text is itself an entry, so a non-empty list does not mean that there is a
    // printer to add.
    EXPECT_EQ(page->foundPrinters(), (QStringList{"No se encontraron impresoras"}));
    find<QPushButton>(page.get(), "addPrinterButton")->click();
    EXPECT_EQ(notice(), "⚠️ No hay impresoras disponibles");
    EXPECT_TRUE(viewkit::openDialogs().isEmpty());
}

}  // namespace
