// The branch's printer records, their repository on a real store and the live configuration state.
#include "features/pos/data/firebase_printer_config_repo.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "store_fixture.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace {

using autoprint::StoreTest;
using namespace std::chrono_literals;

// The branchId is always suc-centro, even when a test stores the record under suc-otra, so only
// the document path keeps such a printer out of the branch. The keys stand in the order that
// toJson must write them back, and the times are ISO text because a read accepts nothing else for
// them.
cloud::Map printerDoc(const std::string& id, const std::string& name, const std::string& display, bool active = true) {
    return cloud::Map{{"id", id},
                      {"name", name},
                      {"displayName", display},
                      {"orgId", "org-demo"},
                      {"branchId", "suc-centro"},
                      {"isActive", active},
                      {"createdAt", "2025-03-01T10:00:00.000"},
                      {"lastUpdated", "2025-03-01T10:00:00.000"}};
}

// The category is a field of the record, separate from the document id that the caller picks. Two
// documents with different ids can therefore name the same category, which the live test uses to
// force a collision.
cloud::Map routeDoc(const std::string& category, const std::string& printerId) {
    return cloud::Map{{"categoryId", category},
                      {"printerId", printerId},
                      {"printerName", "x"},
                      {"printerDisplayName", "X"},
                      {"orgId", "org-demo"},
                      {"branchId", "suc-centro"},
                      {"lastUpdated", "2025-03-01T10:00:00.000"}};
}

TEST(PrinterRecords, ReadRules) {
    const QDateTime pinned(QDate(2025, 3, 1), QTime(9, 30), Qt::LocalTime);
    // A missing createdAt defaults to the current time, so the clock has to stand still for the
    // comparison with the pinned value below.
    corvane::ScopedClock clock(pinned);
    // Missing keys take their defaults.
    const Printer bare = Printer::fromJson(cloud::Map{});
    EXPECT_EQ(bare.id, "");
    EXPECT_TRUE(bare.isActive);
    EXPECT_EQ(bare.createdAt, corvane::DateTime::fromQDateTime(pinned));
    // Written back in the stored key order, times as ISO text.
    const Printer p = Printer::fromJson(printerDoc("1700", "EPSON", "Cocina caliente"));
    EXPECT_EQ(p.toJson().keys(), (std::vector<std::string>{"id", "name", "displayName", "orgId", "branchId", "isActive",
                                                           "createdAt", "lastUpdated"}));
    EXPECT_EQ(p.toJson().get("createdAt").asString(), "2025-03-01T10:00:00.000");
    // Equality after a write and a second read shows that toJson drops none of the fields that
    // operator== compares.
    EXPECT_EQ(Printer::fromJson(p.toJson()), p);

    // What fails a read.
    const std::vector<std::pair<std::string, cloud::Value>> bad = {
        {"id", cloud::Value(std::int64_t(5))},
        {"isActive", cloud::Value("true")},
        {"createdAt", cloud::Value(cloud::Timestamp::now())},
        {"lastUpdated", cloud::Value("ayer")},
    };
    // Each round spoils one key of an otherwise good record, so a throw can only come from that
    // key. A value of the wrong type is refused and not converted: the text "true" is no flag, and
    // a database timestamp is no ISO text.
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key);
        cloud::Map m = printerDoc("1", "n", "d");
        m.set(key, value);
        EXPECT_ANY_THROW(Printer::fromJson(m));
    }

    const CategoryPrinterConfig c = CategoryPrinterConfig::fromJson(routeDoc("cat-bebidas", "1700"));
    EXPECT_EQ(CategoryPrinterConfig::fromJson(c.toJson()), c);
    // A route without a category reads as the empty category and does not throw. The live map then
    // holds it under the key "".
    EXPECT_EQ(CategoryPrinterConfig::fromJson(cloud::Map{{"printerId", "1"}}).categoryId, "");
}

// The repository is built on the fixture's database and the cubit on the repository, so they are
// created in that order, and the cubit must go first.
class PrinterConfigTest : public StoreTest {
protected:
    std::unique_ptr<FirebasePrinterConfigRepo> repo;
    std::unique_ptr<PrinterConfigCubit> cubit;

    // The base set-up has to run first, because it provides the database that is dereferenced
    // here.
    void SetUp() override {
        StoreTest::SetUp();
        repo = std::make_unique<FirebasePrinterConfigRepo>(*db);
        cubit = std::make_unique<PrinterConfigCubit>(*repo);
    }
    // The cubit is destroyed while the database and store still exist; the base tear-down resets
    // both.
    void TearDown() override {
        cubit.reset();
        StoreTest::TearDown();
    }
    // Runs the event loop for up to 10 seconds until the state is loaded and the predicate accepts
    // it. A timeout marks the test as failed but does not stop it, and the result is null if the
    // state is not loaded at that moment, so check the pointer before reading it.
    const PrinterConfigLoaded* waitLoaded(std::function<bool(const PrinterConfigLoaded&)> ok) {
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                const auto* l = cubit->as<PrinterConfigLoaded>();
                return l && ok(*l);
            },
            10s));
        return cubit->as<PrinterConfigLoaded>();
    }
    // Keeps the order of the loaded list, so comparing the result also checks the sorting.
    static std::vector<std::string> names(const PrinterConfigLoaded& l) {
        std::vector<std::string> out;
        for (const auto& p : l.printers) out.push_back(p.displayName);
        return out;
    }
};

TEST_F(PrinterConfigTest, ActivePrintersByDisplayNameAndRoutesByTheirOwnCategory) {
    cloud::Map noFlag = printerDoc("4", "Postres", "Postres");
    noFlag.erase("isActive");
    // Everything is stored before watching starts. The ids run against the display names (1 is
    // Cocina, 2 is Barra), so a list ordered by id would fail the comparison below.
    store->bulkSet({
        {"branches/suc-centro/printers/1", printerDoc("1", "Cocina", "Cocina")},
        {"branches/suc-centro/printers/2", printerDoc("2", "Barra", "Barra")},
        {"branches/suc-centro/printers/3", printerDoc("3", "Vieja", "Antigua", false)},
        {"branches/suc-centro/printers/4", noFlag},
        {"branches/suc-otra/printers/9", printerDoc("9", "Otra", "Aaa otra")},
        {"branches/suc-centro/categoryPrinters/doc-a", routeDoc("cat-1", "1")},
        {"branches/suc-centro/categoryPrinters/doc-b", routeDoc("cat-1", "2")},  // same category, later
        {"branches/suc-centro/categoryPrinters/doc-c", cloud::Map{{"printerId", "2"}}},
    });
    std::vector<std::size_t> seen;
    // Subscribed before the watch begins, since the loading state would otherwise be missed.
    auto sub = cubit->listen([&](const PrinterConfigState& s) { seen.push_back(s.index()); });
    cubit->watchPrinterConfig("suc-centro");
    EXPECT_EQ(seen.front(), 1u);  // loading first
    // Printers and routes arrive on separate streams, so a loaded state can appear with only one
    // half filled. The predicate waits for both.
    const auto* l =
        waitLoaded([](const PrinterConfigLoaded& l) { return !l.printers.empty() && !l.categoryPrinters.empty(); });
    ASSERT_TRUE(l);
    // Not active, and without the flag, are both left out: the query asks for isActive equal to true.
    EXPECT_EQ(names(*l), (std::vector<std::string>{"Barra", "Cocina"}));
    // Three route documents give two entries: doc-a and doc-b share cat-1, and doc-c has no
    // category and lands under "".
    ASSERT_EQ(l->categoryPrinters.size(), 2u);
    // On a shared category the later document replaces the earlier one, so doc-b's printer 2 wins
    // over doc-a's printer 1.
    EXPECT_EQ(l->categoryPrinters.at("cat-1").printerId, "2");
    EXPECT_EQ(l->categoryPrinters.at("").printerId, "2");
}

TEST_F(PrinterConfigTest, WritesGoThroughTheLiveStreamsAndNeverStayUploading) {
    cubit->watchPrinterConfig("suc-centro");
    // Any loaded state will do here; it only makes sure that the streams are running before the
    // first write.
    waitLoaded([](const PrinterConfigLoaded&) { return true; });

    Printer p = Printer::fromJson(printerDoc("1700000000000", "Cocina", "Cocina caliente"));
    testsupport::await(cubit->createPrinter(p));
    // Checked directly after the write completes, without spinning for a snapshot: the uploading
    // state must already be gone by then.
    EXPECT_FALSE(cubit->is<PrinterConfigUploading>());
    waitLoaded([](const PrinterConfigLoaded& l) { return l.printers.size() == 1; });
    // The printer's own id becomes the document id, which is what the delete below addresses.
    EXPECT_TRUE(store->get("branches/suc-centro/printers/1700000000000").has_value());

    CategoryPrinterConfig route = CategoryPrinterConfig::fromJson(routeDoc("cat-bebidas", "1700000000000"));
    testsupport::await(cubit->setCategoryPrinter(route));
    waitLoaded([](const PrinterConfigLoaded& l) { return l.categoryPrinters.count("cat-bebidas") == 1; });

    // Deleting a printer addresses the branch given, leaves its routes, and a printer that is not there
    // is no error.
    store->bulkSet({{"branches/suc-otra/printers/1700000000000", printerDoc("1700000000000", "Otra", "Otra")}});
    // The same id now exists in two branches, so a delete that ignored its branch argument would
    // show up in the checks on suc-otra.
    testsupport::await(cubit->deletePrinter("1700000000000", "suc-centro"));
    EXPECT_FALSE(cubit->is<PrinterConfigUploading>());
    waitLoaded([](const PrinterConfigLoaded& l) { return l.printers.empty(); });
    EXPECT_FALSE(store->get("branches/suc-centro/printers/1700000000000").has_value());
    EXPECT_TRUE(store->get("branches/suc-otra/printers/1700000000000").has_value());
    EXPECT_TRUE(store->get("branches/suc-centro/categoryPrinters/cat-bebidas").has_value());
    testsupport::await(cubit->deletePrinter("no-existe", "suc-centro"));
    // Deleting a missing printer must leave the state loaded, neither in error nor uploading.
    EXPECT_TRUE(cubit->is<PrinterConfigLoaded>());

    testsupport::await(cubit->deleteCategoryPrinter("cat-bebidas", "suc-centro"));
    waitLoaded([](const PrinterConfigLoaded& l) { return l.categoryPrinters.empty(); });
}

TEST_F(PrinterConfigTest, AnUnreadablePrinterIsAnErrorUntilTheNextGoodSnapshot) {
    corvane::log::LogCapture logs;
    cloud::Map bad = printerDoc("1", "Cocina", "Cocina");
    // A timestamp in place of ISO text makes Printer::fromJson throw, which the stream has to turn
    // into an error state.
    bad.set("createdAt", cloud::Timestamp::now());
    store->bulkSet({{"branches/suc-centro/printers/1", bad}});
    // The flag latches. The error state may be replaced before the spin loop looks at the current
    // state, so the listener has to catch it as it passes.
    bool sawError = false;
    auto sub =
        cubit->listen([&](const PrinterConfigState& s) { sawError |= std::holds_alternative<PrinterConfigError>(s); });
    cubit->watchPrinterConfig("suc-centro");
    // The routes' first map may follow and bring the loaded state back, with the printer half as it was.
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawError; }, 10s));
    bool logged = false;
    // The rfind call with position 0 is a prefix test: the text after "Tipo" is left open because
    // it depends on the exception.
    for (const auto& r : logs.records())
        if (r.name == "PrinterConfigCubit" && r.level == corvane::log::kError &&
            r.message.rfind("🚨 [PrinterConfigCubit] Error en stream \"impresoras\"\n   Tipo    : ", 0) == 0)
            logged = true;
    EXPECT_TRUE(logged);

    // Overwriting the same document is enough to recover. The watch is not started again, so the
    // stream must survive a failed read.
    store->bulkSet({{"branches/suc-centro/printers/1", printerDoc("1", "Cocina", "Cocina")}});
    waitLoaded([](const PrinterConfigLoaded& l) { return l.printers.size() == 1; });
}

// A repository whose reads are refused, as the database refuses a user without access.
class RefusingRepo : public FirebasePrinterConfigRepo {
public:
    using FirebasePrinterConfigRepo::FirebasePrinterConfigRepo;
    // The refusal is queued on the application object, so it arrives from the event loop after
    // this call has returned its empty registration, as an asynchronous listener's error would.
    cloud::ListenerRegistration watchPrintersByBranch(const std::string&, PrintersListener,
                                                      ErrorListener onError) override {
        QMetaObject::invokeMethod(
            qApp, [onError] { onError(cloud::Exception("permission-denied", "denied")); }, Qt::QueuedConnection);
        return {};
    }
    // Refuses with the other spelling of the code, so the cubit has to recognise both forms as a
    // denied permission.
    cloud::ListenerRegistration watchCategoryPrinters(const std::string&, CategoryPrintersListener,
                                                      ErrorListener onError) override {
        QMetaObject::invokeMethod(
            qApp, [onError] { onError(cloud::Exception("PERMISSION_DENIED", "denied")); }, Qt::QueuedConnection);
        return {};
    }
};

TEST_F(PrinterConfigTest, ARefusedReadCountsAsLoadedWithNothing) {
    corvane::log::LogCapture logs;
    RefusingRepo refusingRepo(*db);
    PrinterConfigCubit refused(refusingRepo);
    refused.watchPrinterConfig("suc-centro");
    // Leaves out console lines, so that the indexes below count only records logged under a name.
    auto named = [&] {
        std::vector<corvane::log::Record> out;
        for (const auto& r : logs.records())
            if (!r.isConsoleLine) out.push_back(r);
        return out;
    };
    // Waits for at least two records because there are two refused streams; the state is read only
    // after that.
    ASSERT_TRUE(testsupport::spinUntil([&] { return named().size() >= 2; }, 10s));
    const auto* l = refused.as<PrinterConfigLoaded>();
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->printers.empty());
    EXPECT_TRUE(l->categoryPrinters.empty());
    // A refusal is logged as a warning, unlike the unreadable record above, which is logged as an
    // error.
    EXPECT_EQ(named()[0].level, corvane::log::kWarning);
    EXPECT_EQ(named()[0].message,
              "⚠️  [PrinterConfigCubit] Permiso denegado en stream \"impresoras\".\n"
              "   Verifica las reglas de seguridad de Firestore para:\n"
              "     branches/{branchId}/printers\n"
              "     branches/{branchId}/categoryPrinters\n"
              "   El módulo de impresoras quedará deshabilitado hasta que se corrijan.");
}

}  // namespace
