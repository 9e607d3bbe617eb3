/*
 * Asks the update service for a newer release and, if there is one, offers it in a dialog whose
 * download button opens the release's address. checkForWindowsUpdates does the fetch, logs a
 * failure and passes a found release to showWindowsUpdateDialog, which builds the dialog and waits
 * for it. The release's mandatory flag decides whether the dialog can be put off: it governs the
 * close button, dismissal, the later button and what follows a download. Addresses are opened
 * through one replaceable function shared by the whole process.
 */
#include "features/updates/presentation/dialogs/windows_update_dialog.h"

#include "platform/installation_settings.h"
#include "platform/log.h"
#include "viewkit/dialog.h"
#include "viewkit/snack_bar.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Returns a reference to the one stored function, made on first use, so setUrlOpenerForTesting can
// assign a new one through it.
UrlOpener& opener() {
    static UrlOpener o = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return o;
}

class WindowsUpdateDialog : public QDialog {
public:
    WindowsUpdateDialog(WindowsRelease release, QWidget* parent) : QDialog(parent), release_(std::move(release)) {
        setObjectName("WindowsUpdateDialog");
        setWindowTitle(release_.mandatory ? QStringLiteral("Actualización requerida")
                                          : QStringLiteral("Actualización disponible"));
        if (release_.mandatory) setWindowFlag(Qt::WindowCloseButtonHint, false);
        viewkit::setDismissible(this, !release_.mandatory);  // a tap outside or Escape: "Más tarde"
        setMinimumWidth(460);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(24, 20, 24, 20);
        col->setSpacing(14);
        auto* title = new QLabel(QStringLiteral("⟳  ") + windowTitle(), this);
        title->setObjectName("WindowsUpdateTitle");
        col->addWidget(title);

        auto* body = new QWidget;
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(6);
        auto add = [&](const QString& text, const char* name) {
            auto* l = new QLabel(text, body);
            l->setObjectName(name);
            l->setWordWrap(true);
            bl->addWidget(l);
        };
        add(QStringLiteral("Versión ") + release_.version, "WindowsUpdateVersion");
        if (!release_.releaseDate.isEmpty()) add(QStringLiteral("Fecha: ") + release_.releaseDate, "WindowsUpdateDate");
        if (!release_.changelog.isEmpty()) {
            add(QStringLiteral("Novedades"), "WindowsUpdateNewsTitle");
            add(release_.changelog, "WindowsUpdateChangelog");
        }
        bl->addStretch(1);
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(body);
        scroll->viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget turns this fill on, so it has to be switched off after that call
        // for the dialog's own background to show through.
        body->setAutoFillBackground(false);
        // A long changelog scrolls inside this height instead of pushing the buttons down.
        scroll->setMaximumHeight(320);
        col->addWidget(scroll);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        if (!release_.mandatory) {
            auto* later = new QPushButton(QStringLiteral("Más tarde"), this);
            later->setObjectName("WindowsUpdateLater");
            connect(later, &QPushButton::clicked, this, &QDialog::reject);
            buttons->addWidget(later);
        }
        auto* download = new QPushButton(QStringLiteral("⬇  Descargar"), this);
        download->setObjectName("WindowsUpdateDownload");
        connect(download, &QPushButton::clicked, this, [this] { downloadClicked(); });
        buttons->addWidget(download);
        col->addLayout(buttons);
    }

    // QDialog sends both Escape and a window close through reject(), so this one override covers
    // them and the later button. When it does nothing the dialog stays visible, and QDialog then
    // ignores the close event.
    void reject() override {
        if (!release_.mandatory) QDialog::reject();  // a mandatory release keeps the terminal behind it
    }

private:
    // An opener that returns false and one that throws end the same way: the text is logged and
    // shown in a snack bar, and the dialog stays open for another try. After a success only an
    // optional release closes the dialog.
    void downloadClicked() {
        std::string failure;
        try {
            if (!opener()(release_.downloadUrl))
                throw std::runtime_error("Bad state: No se pudo abrir el enlace de descarga.");
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure.empty()) {
            if (!release_.mandatory) accept();
            return;
        }
        const std::string text = "No se pudo abrir el instalador: " + failure;
        corvane::log::console(text);
        viewkit::showSnackBar(this, {.message = QString::fromStdString(text)});
    }

    WindowsRelease release_;
};

}  // namespace

void setUrlOpenerForTesting(UrlOpener o) {
    // An empty function brings the desktop's handler back, so a test can undo its replacement.
    opener() = o ? std::move(o) : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
}

QCoro::Task<void> showWindowsUpdateDialog(QWidget* context, WindowsRelease release) {
    // The dialog belongs to the top-level window around the context; a null context gives it no
    // parent.
    auto* dialog = new WindowsUpdateDialog(std::move(release), context ? context->window() : nullptr);
    co_await viewkit::showDialog(dialog);
}

QCoro::Task<void> checkForWindowsUpdates(QWidget* context) {
    // The context may be destroyed while the check is awaited; the QPointer then turns null and is
    // tested before the dialog is shown.
    QPointer<QWidget> self(context);
    std::optional<WindowsRelease> release;
    {
        // The service lives only in this block, so it is gone before the dialog is awaited,
        // however long that stays open.
        WindowsUpdateService service(QUrl(corvane::InstallationSettings::current().releaseManifestUrl));
        try {
            const QString version = currentProgramVersion();
            release = co_await service.checkForUpdate(version);
        } catch (const std::exception& e) {
            // The failure stops here and release stays empty, so close() below still runs and no
            // dialog appears.
            corvane::log::record("WindowsUpdates", "No se pudo comprobar si hay actualizaciones de Windows.",
                                 corvane::log::kWarning, e.what());
        }
        service.close();
    }
    if (!self || !release) co_return;
    co_await showWindowsUpdateDialog(self, std::move(*release));
}
