// The terminal's menu page on the demo installation of the local store: the catalogue with its
// availability switch, a product request created and read back (and one the store refuses), and an
// approved request received into the branch inventory.
#include "app/app_registry.h"
#include "app/shell/fake_auth_repo.h"
#include "common/money.h"
#include "components/model_widget_list.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/pos/presentation/pages/pos_menu_catalog_tab.h"
#include "features/pos/presentation/pages/pos_menu_page.h"
#include "features/pos/presentation/widgets/menu_product_tile.h"
#include "localcloud/seed/demo_seed.h"
#include "platform/clock.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "support/test_cloud.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// Drives a real PosMenuPage with simulated clicks and keys, then checks the outcome twice: in the
// widgets and snack messages, and in the documents of the in-process store behind the cubits.
// SetUp seeds that store, signs a user in and waits for the first load, so a test body starts on a
// filled catalogue. Store work finishes asynchronously, so tests spin the event loop until a
// condition holds before they read results. Tiles and rows may be replaced when their data
// changes, so widgets are looked up by name and id again after each change, or held in a QPointer
// where their survival is the point.
class MenuPage : public ::testing::Test {
protected:
    // The order matters: the store is seeded before a cubit can read it, the user is signed in
    // before the page exists, and the scope is attached to the window before the page is put
    // inside it. A failed ASSERT here makes gtest skip the test body, so the tests can rely on a
    // loaded page.
    void SetUp() override {
        std::ostringstream quiet;
        testsupport::await(localcloud::seedDemo(*cloud_.db, *cloud_.provider, quiet, {}));
        AppUser user;
        user.uid = "u-ana";
        user.email = "cajero@corvane.test";
        user.name = "Ana";
        user.orgId = "org-demo";
        user.branchId = "suc-centro";
        user.cajaId = "caja-1";
        user.roles = {"cashier"};
        // The fake gets its user before checkAuth runs. The organisation and branch ids set above
        // are the ones the store paths in the tests are built on, such as
        // branchInventory/suc-centro_prod-pan.
        auth_.currentUser.user = user;
        registerRepositories(scope_);
        registerStateHolders(scope_);
        scope_.provide<AuthCubit>([this](AppScope&) { return std::make_unique<AuthCubit>(auth_); });
        testsupport::await(scope_.get<AuthCubit>().checkAuth());

        window_ = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window_.get());
        l->setContentsMargins(0, 0, 0, 0);
        scope_.attachTo(window_.get());
        window_->resize(1280, 720);
        window_->show();
        auto* host = viewkit::SnackBarHost::of(window_.get());
        // Connected before the page is created, so messages shown while it loads are recorded too.
        // The text is copied out of the bar, which lets a test ask for a message after the bar
        // itself has gone. A bar without a SnackBarMessage label is not recorded.
        QObject::connect(host, &viewkit::SnackBarHost::shown, host, [this](QFrame* bar) {
            if (auto* label = bar->findChild<QLabel*>("SnackBarMessage")) snacks_.push_back(label->text());
        });
        // Created without a parent; addWidget hands it to the window, which then owns it. page_ is
        // a plain observer and must not be used once window_ has been reset.
        page_ = new PosMenuPage;
        l->addWidget(page_);
        // Waits for both loads the tests build on: a visible hamburger tile shows that the
        // catalogue is drawn, and ProductRequestLoaded that the requests have arrived. Waiting for
        // one of them alone would let a test start while the other is still under way.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return tile("prod-hamburguesa") && requests().is<ProductRequestLoaded>(); }, 10s));
    }
    // The window goes first, while the scope, the fake and the store are still alive. It also has
    // to go before snacks_, which is declared after window_ and would otherwise be destroyed
    // earlier, although the snack connection writes to it.
    void TearDown() override { window_.reset(); }

    ProductRequestCubit& requests() { return scope_.get<ProductRequestCubit>(); }
    // Finds the tile among the visible ones and returns null if there is none, for instance while
    // another tab hides the catalogue. The pointer is good only until the page replaces that tile,
    // so callers ask again after each change instead of storing it.
    MenuProductTile* tile(const char* productId) {
        for (auto* t : page_->findChildren<MenuProductTile*>("MenuProductTile"))
            if (t->isVisible() && t->product().id == productId) return t;
        return nullptr;
    }
    // Clicks at half the width and a third of the height, so a widget of 120 by 168 is hit at (60,
    // 56). The events posted by the click are then processed, but objects waiting for deleteLater
    // can outlive this call; tests that check for deletion send those events themselves.
    void tap(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 3));
        QApplication::processEvents();
    }
    // Returns the first visible match, which matters for names that occur once per row:
    // MenuSelectionPlus then means the first row found. Null means that no such button is on show,
    // and one test uses that as its check.
    QPushButton* button(const char* name) {
        for (auto* b : page_->findChildren<QPushButton*>(name))
            if (b->isVisible()) return b;
        return nullptr;
    }
    // Searches the messages since SetUp and removes none, so it cannot tell a repeated message
    // from its first showing.
    bool sawSnack(const QString& s) { return std::find(snacks_.begin(), snacks_.end(), s) != snacks_.end(); }
    // The short spin gives pending layout and painting a chance to finish before the picture is
    // taken. The result of save is not checked, so an unwritable directory does not fail the test.
    void grab(const QString& name) {
        testsupport::spinFor(30ms);
        window_->grab().save(testsupport::screensDir() + "/" + name + ".png");
    }

    // Members are destroyed in reverse order, so the store outlives the fake and the scope, and
    // the fake outlives the AuthCubit that is built from it.
    testcloud::LocalCloud cloud_;
    FakeAuthRepo auth_;
    AppScope scope_;
    std::unique_ptr<QWidget> window_;
    PosMenuPage* page_ = nullptr;
    std::vector<QString> snacks_;
};

// Switches the hamburger off and on again, following each change from the switch through the
// cubit's inventory to the tile, and to the stored row for the switching off.
TEST_F(MenuPage, CatalogueSwitchesAvailabilityAtTheBranch) {
    // Asserted rather than expected, because the next line dereferences the result.
    ASSERT_NE(tile("prod-queso-extra"), nullptr);
    EXPECT_FALSE(tile("prod-queso-extra")->isAvailable());
    EXPECT_TRUE(tile("prod-hamburguesa")->isAvailable());
    grab("pos_menu_page_catalog_1280x720");

    // An unavailable product cannot be selected.
    tap(tile("prod-queso-extra"));
    EXPECT_TRUE(page_->selection().empty());

    // Reads the cubit's active rows instead of the tile, so it tells whether the product is still
    // offered beyond this page.
    auto offered = [&] {
        for (const auto& row : scope_.get<BranchInventoryCubit>().activeInventory())
            if (row.productId == "prod-hamburguesa") return true;
        return false;
    };
    // Without this check the wait for !offered() could succeed at once for a product that had
    // never been offered.
    ASSERT_TRUE(offered());
    tile("prod-hamburguesa")->availabilitySwitch()->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !offered(); }, 10s));  // gone from what the sales grid offers
    // Inventory documents are named by branch and product joined with an underscore. Switching off
    // keeps the row and clears its active field.
    EXPECT_FALSE(cloud_.store->get("branchInventory/suc-centro_prod-hamburguesa")->get("active").asBool());
    // The tile can be missing for a moment while it is replaced, hence the null test inside the
    // condition. The wait also makes sure the second click below meets a tile that shows the off
    // state.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return tile("prod-hamburguesa") && !tile("prod-hamburguesa")->isAvailable(); }, 5s));
    tile("prod-hamburguesa")->availabilitySwitch()->click();
    ASSERT_TRUE(testsupport::spinUntil(offered, 10s));
}

// After the four taps the hamburger comes first and the soft drink second, each with 1: taking the
// drink out costs it its place, and choosing it again appends it. The item order and the
// quantities checked at the end follow from this.
TEST_F(MenuPage, CreatesARequestFromTheSelection) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1741186020123);
    // Stops the clock for the length of the test. The new request takes its id from the current
    // milliseconds, which is why its document can be looked up by a fixed path below.
    corvane::ScopedClock clock(now);
    tap(tile("prod-refresco"));
    tap(tile("prod-hamburguesa"));
    tap(tile("prod-refresco"));  // a second tap takes it out
    tap(tile("prod-refresco"));  // and a third brings it back with 1
    page_->setCurrentTab("requests");
    ASSERT_NE(button("MenuSendRequest"), nullptr);
    button("MenuSelectionPlus")->click();  // the hamburger: 2
    page_->findChild<QTextEdit*>("MenuRequestNote")->setPlainText("  para el fin de semana ");
    grab("pos_menu_page_requests_1280x720");
    button("MenuSendRequest")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack("Solicitud de productos enviada correctamente"); }, 10s));
    EXPECT_TRUE(page_->selection().empty());
    // With nothing selected the send button is no longer visible, so the lookup yields null.
    EXPECT_EQ(button("MenuSendRequest"), nullptr);

    // Read from the store itself, so the checks cover what was written and not merely what the
    // page holds in memory.
    const auto stored = cloud_.store->get("productRequests/1741186020123");
    ASSERT_TRUE(stored.has_value());
    const ProductRequest r = ProductRequest::fromJson(*stored);
    EXPECT_EQ(r.status, RequestStatus::pending);
    EXPECT_EQ(r.requestedByUserId, "u-ana");
    EXPECT_EQ(r.requestedByName, "Ana");
    // The blanks typed around the note are gone from the stored text.
    EXPECT_EQ(r.notes.value_or(""), "para el fin de semana");
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].productId, "prod-hamburguesa");
    EXPECT_EQ(r.items[0].requestedQuantity, 2.0);
    EXPECT_EQ(r.items[1].productId, "prod-refresco");
    EXPECT_EQ(r.items[1].requestedStock, 1.0);
    // Two hamburgers at 89 and one soft drink at 25 make 203. Such whole amounts are exact in a
    // double, so plain equality works.
    EXPECT_EQ(r.totalAmount, 2 * 89.0 + 25.0);
}

// A refusal is provoked by occupying the id in advance. The clock is fixed at 1741186020999, and a
// document of another branch already stands under that id when the page tries to create its own.
TEST_F(MenuPage, ARefusedRequestShowsTheErrorAndKeepsTheSelection) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1741186020999);
    corvane::ScopedClock clock(now);
    cloud_.store->bulkSet(
        {{"productRequests/1741186020999", cloud::Map{{"id", "1741186020999"}, {"branchId", "otra"}}}});
    tap(tile("prod-refresco"));
    page_->setCurrentTab("requests");
    button("MenuSendRequest")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return requests().is<ProductRequestError>(); }, 10s));
    // Lets the page react to the error state first; otherwise the check that no success message
    // came could pass merely because it ran too early.
    QApplication::processEvents();
    EXPECT_FALSE(sawSnack("Solicitud de productos enviada correctamente"));
    ASSERT_EQ(page_->selection().size(), 1u);
    auto* error = page_->findChild<QLabel*>("MenuRequestsError");
    ASSERT_NE(error, nullptr);
    // Only the beginning is compared, as the rest is the detail reported for the failure.
    EXPECT_TRUE(error->text().startsWith("Error: Failed to create product request: ")) << error->text().toStdString();
    // The occupying document still names its own branch, so the refused request has not
    // overwritten it.
    EXPECT_EQ(cloud_.store->get("productRequests/1741186020999")->get("branchId").asString(), "otra");
}

// The first press must send nothing and name the missing product; the second sends what remains.
// The name can still be told because the selection keeps it from the moment of the tap, when the
// product was in the catalogue.
TEST_F(MenuPage, AProductThatLeftTheCatalogueIsNamedAndNothingIsReportedAsSent) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1741186021555);
    corvane::ScopedClock clock(now);
    tap(tile("prod-refresco"));
    tap(tile("prod-hamburguesa"));
    // The soft drink leaves the organisation's catalogue while it is selected.
    testsupport::await(cloud_.db->doc("products/prod-refresco").remove());
    // Reads the catalogue again, so the page's products lack the soft drink before the request is
    // put together. The selection still holds both products at this point.
    testsupport::await(scope_.get<CatalogCubit>().fetchProductsByOrgId("org-demo"));
    page_->setCurrentTab("requests");
    button("MenuSendRequest")->click();
    QApplication::processEvents();
    const QString told =
        "No se pudo solicitar: Refresco 600 ml (ya no está en el catálogo). Revisa la solicitud y envíala de nuevo.";
    // Looks for the whole sentence, which contains the product's name as it was when chosen and
    // not its id.
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack(told); }, 5s));
    EXPECT_FALSE(sawSnack("Solicitud de productos enviada correctamente"));
    EXPECT_FALSE(cloud_.store->get("productRequests/1741186021555").has_value());  // nothing sent
    // The missing product has been dropped from the selection, which is what allows the next press
    // to succeed.
    ASSERT_EQ(page_->selection().size(), 1u);  // what can still be requested stays chosen
    EXPECT_EQ(page_->selection()[0].first, "prod-hamburguesa");

    // The next press sends the rest, and only then says so.
    button("MenuSendRequest")->click();
    // The success message was absent a few lines above, so this wait can only be met by the second
    // press. The clock still stands at the same millisecond, but the id is free because the first
    // press stored nothing.
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack("Solicitud de productos enviada correctamente"); }, 10s));
    const auto stored = cloud_.store->get("productRequests/1741186021555");
    ASSERT_TRUE(stored.has_value());
    const ProductRequest r = ProductRequest::fromJson(*stored);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].productId, "prod-hamburguesa");
}

// Starts from a request that the demo data already holds as approved, and follows one press of its
// button into the request's status and the branch's inventory rows.
TEST_F(MenuPage, ReceivesAnApprovedRequestIntoTheInventory) {
    page_->setCurrentTab("receive");
    auto* receive = button("MenuReceiveButton");
    ASSERT_NE(receive, nullptr);
    grab("pos_menu_page_receive_1280x720");
    receive->click();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return sawSnack("Pedido marcado como entregado e inventario actualizado"); }, 10s));
    // The message alone would not prove the writes, so the status and the two inventory rows are
    // read back from the store.
    EXPECT_EQ(cloud_.store->get("productRequests/1733420000417")->get("status").asString(), "delivered");
    const auto refresco = *cloud_.store->get("branchInventory/suc-centro_prod-refresco");
    EXPECT_EQ(refresco.get("price").toDouble(), 26.0);
    EXPECT_EQ(refresco.get("stock").toDouble(), 100.0);
    const auto pan = *cloud_.store->get("branchInventory/suc-centro_prod-pan");
    EXPECT_EQ(pan.get("price").toDouble(), 3.5);
    EXPECT_TRUE(pan.get("active").asBool());
    // The list may catch up after the message, so this waits for the placeholder of an empty list.
    // It appears after a single press, which means no second approved request was waiting.
    ASSERT_TRUE(testsupport::spinUntil([&] { return page_->findChild<QWidget*>("MenuNoApproved") != nullptr; }, 10s));
}

// ---- a change touches only its own rows --------------------------------------------------------------------

using TilePointers = std::map<std::string, QPointer<MenuProductTile>>;

// Takes a snapshot of the visible tiles by product id. A QPointer turns null when its tile is
// destroyed, so a later comparison tells a tile that was kept from one that was made again. Tiles
// scrolled out of view are included, since isVisible only asks whether a widget is hidden.
TilePointers tilesOf(QWidget* page) {
    TilePointers out;
    for (auto* t : page->findChildren<MenuProductTile*>("MenuProductTile"))
        if (t->isVisible()) out[t->product().id] = t;
    return out;
}

// The tiles stand in the grid in the list's order: left to right, then the next row.
void expectGridOrder(PosMenuPage* page) {
    // The cast is unchecked, so the catalogue has to be the current tab when this is called.
    auto* tab = static_cast<MenuCatalogTab*>(page->currentTabWidget());
    ModelWidgetList* tiles = tab->tiles();
    // Compares each tile with the one before it; a list of one tile or none passes without a
    // check.
    for (int i = 1; i < tiles->count(); ++i) {
        const QPoint a = tiles->widgetAt(i - 1)->pos(), b = tiles->widgetAt(i)->pos();
        // An index divisible by the column count opens a new row. With six columns, tile 6 has to
        // lie lower than tile 5, and tile 7 level with tile 6 and to its right. This fits a tab
        // wide enough for the full number of columns.
        if (i % menurules::kCatalogColumns == 0) {
            EXPECT_GT(b.y(), a.y()) << i;
        } else {
            EXPECT_TRUE(b.y() == a.y() && b.x() > a.x()) << i;
        }
    }
}

// Identity is the measure here: after a price change the changed product must have a new tile,
// while the others must be the same objects as before. Were the whole grid rebuilt, the labels
// would look right but the pointers would differ.
TEST_F(MenuPage, AChangedPriceMakesOnlyItsTileAgainAndTheGridKeepsItsScroll) {
    // Twelve more products at the branch, so that the grid scrolls.
    const std::size_t shown = tilesOf(page_).size();
    std::vector<std::pair<std::string, cloud::Map>> docs;
    // Runs from 10 to 21, which gives twelve products whose two-digit names sort the same as text
    // and as numbers.
    for (int i = 10; i < 22; ++i) {
        Product p;
        p.id = "prod-extra-" + std::to_string(i);
        p.orgId = "org-demo";
        p.type = "Producto";
        p.name = "Extra " + std::to_string(i);
        p.categoria = "cat-extras";
        p.unidad = "pieza";
        p.price = i;
        docs.emplace_back("products/" + p.id, p.toJson());
        // Each product needs a row at the branch as well, because the catalogue shows only
        // products that have one.
        BranchInventory row;
        row.id = "suc-centro_" + p.id;
        row.branchId = "suc-centro";
        row.productId = p.id;
        row.categoryId = "cat-extras";
        docs.emplace_back("branchInventory/" + row.id, row.toJson());
    }
    cloud_.store->bulkSet(docs);
    // bulkSet writes to the store; the two fetches then bring the products and their rows into the
    // cubits.
    testsupport::await(scope_.get<CatalogCubit>().fetchProductsByOrgId("org-demo"));
    testsupport::await(scope_.get<BranchInventoryCubit>().fetchBranchInventory("suc-centro"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return tile("prod-extra-21") != nullptr; }, 5s));
    expectGridOrder(page_);

    auto* scroll = page_->findChild<QScrollArea*>("MenuProductGrid");
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    testsupport::spinFor(50ms);                                  // the grid's layout takes in the new rows
    ASSERT_GT(bar->maximum(), tile("prod-extra-21")->height());  // at least a row further down
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // Read back after the events have run, so it is the position the grid really settled on.
    const int scrolled = bar->value();
    // Taken after the scrolling and before the price change, as the reference for both comparisons
    // below.
    const TilePointers before = tilesOf(page_);
    ASSERT_EQ(before.size(), shown + 12);

    // The soft drink's price changes in the store, and the catalogue is read again.
    cloud::Map doc = *cloud_.store->get("products/prod-refresco");
    // Only this field of the copied document changes, so the soft drink is the one product that
    // differs after the next fetch.
    doc["precio"] = 27.5;
    cloud_.store->bulkSet({{"products/prod-refresco", doc}});
    testsupport::await(scope_.get<CatalogCubit>().fetchProductsByOrgId("org-demo"));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return tile("prod-refresco") && tile("prod-refresco")->product().price == 27.5; }, 5s));
    // Carries out pending deleteLater calls now. Until then a replaced tile could still exist, and
    // its QPointer would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(before.at("prod-refresco").isNull());  // its tile was made again
    EXPECT_EQ(tile("prod-refresco")->findChild<QLabel*>("MenuProductPrice")->text(),
              QString::fromStdString(corvane::money::formatPesos(27.5)));
    for (const auto& [id, kept] : before) {
        if (id == "prod-refresco") continue;
        EXPECT_FALSE(kept.isNull()) << id;
        // A tile destroyed and made again fails here too: its old pointer is null while the lookup
        // finds the new one.
        EXPECT_EQ(tile(id.c_str()), kept.data()) << id;
    }
    // The position survives because the grid was neither emptied nor rebuilt around the changed
    // tile.
    EXPECT_EQ(bar->value(), scrolled);
    expectGridOrder(page_);
    testsupport::saveScreen(window_.get(), "pos_menu_page_catalog_scrolled_1280x720");
}

// Applies the same identity check to a selection and to the category filter. Selecting replaces
// the tapped tile; filtering removes tiles and brings them back without disturbing those that
// stay.
TEST_F(MenuPage, AChoiceOrACategoryTouchesOnlyTheTilesConcerned) {
    const TilePointers all = tilesOf(page_);
    // Makes sure there are enough other tiles for the comparison to mean something.
    ASSERT_GT(all.size(), 4u);
    tap(tile("prod-refresco"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(tile("prod-refresco"), nullptr);
    EXPECT_TRUE(tile("prod-refresco")->isSelected());
    EXPECT_TRUE(all.at("prod-refresco").isNull());
    for (const auto& [id, kept] : all) {
        if (id == "prod-refresco") continue;
        EXPECT_EQ(tile(id.c_str()), kept.data()) << id;
    }

    // The drinks alone: the other tiles go, the drinks keep theirs.
    const TilePointers chosen = tilesOf(page_);
    auto* drinks = button("CategoryChip_cat-bebidas");
    ASSERT_NE(drinks, nullptr);
    tap(drinks);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const TilePointers onlyDrinks = tilesOf(page_);
    ASSERT_FALSE(onlyDrinks.empty());
    // Fewer tiles than before proves that the filter removed some; otherwise the identity checks
    // below could pass with no filtering at all.
    EXPECT_LT(onlyDrinks.size(), chosen.size());
    for (const auto& [id, t] : onlyDrinks) {
        EXPECT_EQ(t->product().categoria, "cat-bebidas") << id;
        // at throws for an id that was not shown before, so a tile appearing from nowhere fails
        // the test as well.
        EXPECT_EQ(t.data(), chosen.at(id).data()) << id;
    }
    // The chip is looked up again rather than reused, in case the tap replaced it.
    EXPECT_TRUE(button("CategoryChip_cat-bebidas")->property("selected").toBool());
    expectGridOrder(page_);
    testsupport::saveScreen(window_.get(), "pos_menu_page_catalog_drinks_1280x720");

    // "Todos" again: the drinks stay as they were, the others come back in their places.
    tap(button("CategoryChip_"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const TilePointers back = tilesOf(page_);
    // The returning tiles may be new objects, so only their number is compared; identity is
    // required of the drinks alone.
    EXPECT_EQ(back.size(), chosen.size());
    for (const auto& [id, t] : onlyDrinks) EXPECT_EQ(back.at(id).data(), t.data()) << id;
    expectGridOrder(page_);
}

// A quantity change must replace one selection row and leave the note's editor alone, since a new
// editor would lose the text being typed. The test then sends the request to see that the typed
// note arrives and is cleared.
TEST_F(MenuPage, AQuantityChangesOnlyItsRowAndTheTypedNoteStays) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1741186022777);
    corvane::ScopedClock clock(now);
    tap(tile("prod-refresco"));
    tap(tile("prod-hamburguesa"));
    tap(button("MenuTab_requests"));
    ASSERT_EQ(page_->currentTab(), "requests");

    // Rows share one object name, so they are told apart by their productId property. Hidden rows
    // are skipped, and null means the product has no visible row.
    auto rowOf = [&](const char* productId) -> QWidget* {
        for (auto* r : page_->findChildren<QWidget*>("MenuSelectionRow"))
            if (r->isVisible() && r->property("productId").toString() == productId) return r;
        return nullptr;
    };
    QPointer<QWidget> soda = rowOf("prod-refresco"), burger = rowOf("prod-hamburguesa");
    ASSERT_TRUE(soda && burger);
    auto* note = page_->findChild<QTextEdit*>("MenuRequestNote");
    ASSERT_NE(note, nullptr);
    note->setFocus();
    QTest::keyClicks(note, "para el lunes");
    QTest::keyClick(note, Qt::Key_Return);  // a note may have several lines
    QTest::keyClicks(note, "temprano");
    QTest::keyClick(note, Qt::Key_Escape);  // leaves the note and the selection as they are

    // Searches inside the hamburger's row. The page-wide button lookup returns the first visible
    // plus, and here the soft drink was chosen first.
    tap(burger->findChild<QPushButton*>("MenuSelectionPlus"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(burger.isNull());  // its row was made again
    ASSERT_NE(rowOf("prod-hamburguesa"), nullptr);
    EXPECT_EQ(rowOf("prod-hamburguesa")->findChild<QLabel*>("MenuSelectionQuantity")->text(), "2");
    EXPECT_EQ(rowOf("prod-refresco"), soda.data());  // the other row is untouched
    // The same editor object, not a new one filled with the old text.
    EXPECT_EQ(page_->findChild<QTextEdit*>("MenuRequestNote"), note);
    EXPECT_EQ(note->toPlainText(), "para el lunes\ntemprano");
    testsupport::saveScreen(window_.get(), "pos_menu_page_requests_note_1280x720");

    // soda still points to a live row, because the change to the hamburger did not replace it.
    tap(soda->findChild<QPushButton*>("MenuSelectionRemove"));
    ASSERT_EQ(page_->selection().size(), 1u);
    EXPECT_EQ(page_->selection()[0], (std::pair<std::string, double>{"prod-hamburguesa", 2.0}));

    tap(button("MenuSendRequest"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack("Solicitud de productos enviada correctamente"); }, 10s));
    const ProductRequest r = ProductRequest::fromJson(*cloud_.store->get("productRequests/1741186022777"));
    // The line break inside the note is kept; trimming concerns only its two ends.
    EXPECT_EQ(r.notes.value_or(""), "para el lunes\ntemprano");
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].requestedQuantity, 2.0);
    EXPECT_EQ(note->toPlainText(), "");  // a sent request takes its note with it
    // The panel still exists after sending and is merely hidden, so it can be found and asked
    // directly.
    EXPECT_FALSE(page_->findChild<QWidget*>("MenuSelectionPanel")->isVisible());
}

}  // namespace
