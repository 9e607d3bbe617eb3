// The update check: the manifest's rules and the version comparison as tables, the check against the
// local cloud's own release server (optional, mandatory, missing, malformed), a server that never answers,
// and the two dialogs.
#include "cloud/auth.h"
#include "cloud/firestore.h"
#include "features/updates/presentation/dialogs/windows_update_dialog.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/functions/function_registry.h"
#include "localcloud/server/functions_server.h"
#include "localcloud/store/document_store.h"
#include "services/windows_update_service.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "viewkit/dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Passed to WindowsRelease::fromJson as the host a download link must be on; the "other host" row
// below is refused because of it.
const char* kHost = "releases.corvane.test";
// Meets each link rule checked below: https, the expected host, the /corvane-releases/windows/
// folder and an .exe file.
const char* kGood = "https://releases.corvane.test/corvane-releases/windows/CorvanePOS-1.2.0-setup.exe";

// A null argument leaves the key in the map with a null value, so the "no version" and "no
// address" rows test null, not an absent key. By default mandatory is null too, which fromJson
// accepts and reads as false.
cloud::Map manifest(cloud::Value version, cloud::Value url, cloud::Value mandatory = cloud::Value()) {
    return cloud::Map{{"version", std::move(version)},
                      {"releaseDate", "2025-03-05"},
                      {"downloadUrl", std::move(url)},
                      {"mandatory", std::move(mandatory)},
                      {"changelog", "Mejoras\nCorrecciones"}};
}

// Turns a throw into a comparable text: the exception's message, or an empty string when f returns
// normally. That is why an empty expected failure means "accepted" in the tables below.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(UpdateRules, VersionComparison) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.0.10", "1.0.9", true},      {"v1.0.9", "1.0.9", false},
        {"1.0.9.1", "1.0.9", true},     {"1.1", "1.0.9", true},
        {"1.0", "1.0.9", false},        {"1.2", "1.2.0", false},
        {"1.2.0-beta", "1.2.0", false}, {"2.0.0+5", "1.9.9", true},
        {" 1.0.10 ", "1.0.9", true},    {"18446744073709551615", "1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsUpdateService::isNewerVersion(c.candidate, c.current), c.newer)
            << c.candidate << " vs " << c.current;
    // Refused rather than read as some lower version: a capital V, an empty part, a letter, an
    // inner blank, and a number of 23 digits that no longer fits 64 bits. The message ends with
    // the text exactly as it was given.
    for (const char* bad : {"V1.0.9", "1..0", "1.0a", "", "1.0.", "99999999999999999999999", "1.0 .1"})
        EXPECT_EQ(failureOf([&] { WindowsUpdateService::isNewerVersion(bad, "1.0.9"); }),
                  std::string("Formato de versión no válido: ") + bad)
            << bad;
}

// Each refused row spoils one thing in an otherwise accepted manifest, so a failing row points to
// a single rule.
TEST(UpdateRules, ManifestChecks) {
    struct Case {
        const char* name;
        cloud::Map json;
        const char* failure;  // empty: accepted
    };
    const std::string good = kGood;
    // The folder is checked on the resolved path: windows/old/../a.exe ends up as windows/a.exe
    // and passes, while windows/../../other/a.exe ends up as /other/a.exe and fails. Encoded dots,
    // encoded slashes and backslashes must not get round this. Letter case is ignored in the host
    // and the extension but counts in the folder.
    const Case cases[] = {
        {"plain", manifest("1.2.0", good), ""},
        {"link label", manifest("1.2.0", "[Descargar](" + good + ")"), ""},
        {"exe in capitals", manifest("1.2.0", "https://RELEASES.corvane.test/corvane-releases/windows/SETUP.EXE"), ""},
        {"no version", manifest(cloud::Value(), good), "La publicación no contiene una versión."},
        {"blank version", manifest("  ", good), "La publicación no contiene una versión."},
        {"number version", manifest(3, good), "La publicación no contiene una versión."},
        {"no address", manifest("1.2.0", cloud::Value()), "La publicación no contiene el enlace de descarga."},
        {"plain http", manifest("1.2.0", "http://releases.corvane.test/corvane-releases/windows/a.exe"),
         "El enlace de descarga no es válido."},
        {"http in a link", manifest("1.2.0", "[x](http://releases.corvane.test/corvane-releases/windows/a.exe)"),
         "El enlace de descarga no es válido."},
        {"other host", manifest("1.2.0", "https://evil.test/corvane-releases/windows/a.exe"),
         "El enlace de descarga no es válido."},
        {"outside the folder", manifest("1.2.0", "https://releases.corvane.test/corvane-releases/linux/a.exe"),
         "El enlace de descarga no es válido."},
        {"folder in other case", manifest("1.2.0", "https://releases.corvane.test/Corvane-Releases/windows/a.exe"),
         "El enlace de descarga no es válido."},
        {"other extension", manifest("1.2.0", "https://releases.corvane.test/corvane-releases/windows/a.msi"),
         "El enlace de descarga no es válido."},
        {"user information", manifest("1.2.0", "https://ana@releases.corvane.test/corvane-releases/windows/a.exe"),
         "El enlace de descarga no es válido."},
        {"dot segments out of the folder",
         manifest("1.2.0", "https://releases.corvane.test/corvane-releases/windows/../../other/a.exe"),
         "El enlace de descarga no es válido."},
        {"dot segments inside the folder",
         manifest("1.2.0", "https://releases.corvane.test/corvane-releases/windows/old/../a.exe"), ""},
        {"encoded dots",
         manifest("1.2.0", "https://releases.corvane.test/corvane-releases/windows/%2e%2e/%2E%2E/a.exe"),
         "El enlace de descarga no es válido."},
        {"encoded slash", manifest("1.2.0", "https://releases.corvane.test/corvane-releases/windows/..%2f..%2fa.exe"),
         "El enlace de descarga no es válido."},
        {"backslash", manifest("1.2.0", "https://releases.corvane.test/corvane-releases/windows/..\\..\\a.exe"),
         "El enlace de descarga no es válido."},
        {"mandatory as text", manifest("1.2.0", good, "true"), "El indicador mandatory debe ser booleano."},
        {"mandatory true", manifest("1.2.0", good, true), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { WindowsRelease::fromJson(c.json, kHost); }), c.failure) << c.name;
    }
    // Beyond being accepted, the values come out normalized: blanks around the version are gone,
    // the address is taken out of the "[label](address)" form, and the line break in the changelog
    // stays.
    const WindowsRelease r = WindowsRelease::fromJson(manifest(" 1.2.0 ", "[Descargar](" + good + ")"), kHost);
    EXPECT_EQ(r.version, "1.2.0");
    EXPECT_EQ(r.downloadUrl.toString(), kGood);
    EXPECT_FALSE(r.mandatory);
    EXPECT_EQ(r.changelog, "Mejoras\nCorrecciones");
}

// The local cloud's release server, serving whatever the test writes as the manifest.
class UpdateCheck : public ::testing::Test {
protected:
    // The server starts with no manifest in its folder. Each test publishes its own afterwards,
    // which works because the server looks the file up per request. The windows folder has to be
    // made here, since QFile creates a file but not its directories.
    void SetUp() override {
        store_ = localcloud::openDocumentStore(dir_.filePath("store.sqlite"));
        db_ = std::make_unique<cloud::Firestore>(store_);
        provider_ = std::make_shared<localcloud::AuthProvider>(dir_.filePath("store.sqlite").toStdString(),
                                                               dir_.filePath("secret.bin").toStdString());
        server_ = std::make_unique<localcloud::FunctionsServer>(localcloud::FunctionRegistry{}, *db_, *provider_,
                                                                dir_.filePath("releases"));
        server_->start();
        QDir().mkpath(dir_.filePath("releases/windows"));
    }
    // Truncating matters when a shorter body follows a longer one, which would otherwise keep the
    // old tail. The file is closed on return, so the next check sees the whole body. The function
    // returns void because ASSERT_TRUE needs that, and a failed assertion leaves only publish(),
    // not the calling test.
    void publish(const QByteArray& body) {
        QFile f(dir_.filePath("releases/windows/latest.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }
    // The link takes its host from the server's own manifest address, so that the version or the
    // mandatory flag decides the result and not a refused link. %1 occurs twice and both are
    // replaced. %3 is written without quotes, as a JSON boolean; mandatory as text would be
    // refused.
    QByteArray releaseJson(const char* version, bool mandatory) {
        const QString host = QUrl(server_->releaseManifestUrl()).host();
        return QStringLiteral(
                   R"({"version":"%1","releaseDate":"2025-03-05","downloadUrl":"https://%2/corvane-releases/windows/CorvanePOS-%1-setup.exe","mandatory":%3,"changelog":"Nuevo cobro\nMejoras"})")
            .arg(version, host, mandatory ? "true" : "false")
            .toUtf8();
    }
    // Runs the event loop until the check ends. An empty result means there is nothing newer than
    // current; a failed check comes out as an exception, which failureOf() turns into text.
    std::optional<WindowsRelease> check(const QString& current = "1.0.9") {
        WindowsUpdateService service{QUrl(server_->releaseManifestUrl())};
        auto r = testsupport::await(service.checkForUpdate(current));
        service.close();
        return r;
    }

    // Members are destroyed in reverse order, so the server goes before the provider, database and
    // store it was built on, and the temporary directory is removed last, once their files are no
    // longer needed. Keep dir_ first and server_ last.
    QTemporaryDir dir_;
    std::shared_ptr<localcloud::SqliteDocumentStore> store_;
    std::unique_ptr<cloud::Firestore> db_;
    std::shared_ptr<localcloud::AuthProvider> provider_;
    std::unique_ptr<localcloud::FunctionsServer> server_;
};

TEST_F(UpdateCheck, OffersANewerReleaseOptionalOrMandatory) {
    publish(releaseJson("1.0.10", false));
    auto optional = check();
    ASSERT_TRUE(optional.has_value());
    EXPECT_EQ(optional->version, "1.0.10");
    EXPECT_FALSE(optional->mandatory);
    // The same manifest again, now asked by an installation that already has 1.0.10: an equal
    // version is not offered.
    EXPECT_FALSE(check("1.0.10").has_value());
    publish(releaseJson("2.0.0", true));
    auto mandatory = check();
    ASSERT_TRUE(mandatory.has_value());
    EXPECT_TRUE(mandatory->mandatory);
}

// Walks through the stages of a check in order: no file, text that is not JSON, JSON that is not
// an object, and an object with an unreadable version. The 404 step has to come before the first
// publish().
TEST_F(UpdateCheck, FailsOnAMissingOrMalformedManifest) {
    EXPECT_NE(failureOf([&] { check(); }).find("La consulta de actualizaciones respondió HTTP 404."),
              std::string::npos);
    publish("{ no es json");
    // Only the failure itself is checked here, not its wording.
    EXPECT_NE(failureOf([&] { check(); }), "");
    publish("[1, 2]");
    EXPECT_EQ(failureOf([&] { check(); }), "El archivo de actualización debe contener un objeto JSON.");
    publish(releaseJson("V2", false));
    EXPECT_EQ(failureOf([&] { check(); }), "Formato de versión no válido: V2");
}

TEST(UpdateCheckTimeout, GivesUpOnASilentServer) {
    QTcpServer silent;  // accepts the connection and never answers
    // Port 0 lets the system pick a free port, which serverPort() then gives for the address.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    WindowsUpdateService service(
        QUrl(QStringLiteral("http://127.0.0.1:%1/corvane-releases/windows/latest.json").arg(silent.serverPort())),
        300ms);
    const auto started = std::chrono::steady_clock::now();
    const std::string failure = failureOf([&] { testsupport::await(service.checkForUpdate("1.0.9")); });
    EXPECT_NE(failure.find("Timeout"), std::string::npos) << failure;
    // The bound lies between the 300 ms given to this service and the 10 s default: a slow machine
    // still passes, but a service that ignored its own limit and used the default would not.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(WindowsUpdateService::kTimeout, 10s);
}

TEST(UpdateDialog, OptionalAndMandatory) {
    // Both are used by reference in the opener below, so the test can read the addresses and
    // change the answer between two clicks.
    std::vector<QUrl> opened;
    bool opens = true;
    setUrlOpenerForTesting([&](const QUrl& u) {
        opened.push_back(u);
        return opens;
    });
    QWidget window;
    window.resize(1280, 720);
    window.show();

    for (bool mandatory : {false, true}) {
        WindowsRelease r = WindowsRelease::fromJson(manifest("1.2.0", kGood, mandatory), kHost);
        bool done = false;
        // The lambda captures nothing and gets its data as parameters on purpose. The closure is a
        // temporary that dies at the end of this statement, while the coroutine goes on until the
        // dialog closes, and parameters live in the coroutine's own frame. The flag is still a
        // reference, so this pass of the loop must not end before the task does.
        auto task = [](QWidget* w, WindowsRelease r, bool& done) -> QCoro::Task<void> {
            co_await showWindowsUpdateDialog(w, std::move(r));
            done = true;
        }(&window, r, done);
        QDialog* d = nullptr;
        // The emptiness test comes first because back() needs a non-empty list. The same condition
        // stores the dialog in d.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return !viewkit::openDialogs().isEmpty() && (d = viewkit::openDialogs().back()); }));
        testsupport::spinFor(50ms);
        EXPECT_EQ(d->findChild<QLabel*>("WindowsUpdateTitle")
                      ->text()
                      .endsWith(mandatory ? "Actualización requerida" : "Actualización disponible"),
                  true);
        EXPECT_EQ(d->findChild<QLabel*>("WindowsUpdateVersion")->text(), "Versión 1.2.0");
        // A mandatory update has no button to put it off, so the button must exist exactly when
        // mandatory is false.
        EXPECT_EQ(d->findChild<QPushButton*>("WindowsUpdateLater") != nullptr, !mandatory);
        d->grab().save(testsupport::screensDir() +
                       (mandatory ? "/windows_update_dialog_mandatory.png" : "/windows_update_dialog_optional.png"));
        if (mandatory) {
            d->reject();  // Escape and the back action do nothing
            testsupport::spinFor(50ms);
            EXPECT_FALSE(done);
            // The first click meets an opener that reports failure, the second one that reports
            // success. Neither may close the mandatory dialog.
            opens = false;
            d->findChild<QPushButton*>("WindowsUpdateDownload")->click();
            opens = true;
            d->findChild<QPushButton*>("WindowsUpdateDownload")->click();
            testsupport::spinFor(50ms);
            EXPECT_FALSE(done);  // stays open after "Descargar"
            // Nothing the user can do in this test ends the mandatory dialog, so it is closed from
            // code; otherwise the wait below would run out.
            d->done(QDialog::Accepted);
        } else {
            // In the optional dialog, a download address that opened closes the dialog and lets
            // the coroutine finish.
            d->findChild<QPushButton*>("WindowsUpdateDownload")->click();
        }
        ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    }
    // One opening from the optional dialog and two from the mandatory one. The refused attempt
    // counts as well, because the opener records the address before it answers.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].toString(), kGood);
    // The opener refers to locals of this test, so it is removed before they go out of scope.
    setUrlOpenerForTesting(nullptr);
}

}  // namespace
