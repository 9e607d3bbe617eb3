/*
 * Shows the fallback at once and swaps in the picture when its bytes arrive. The constructor
 * either answers from the shared store of loaded bytes or joins the callbacks waiting for the
 * address, and the first to join sends the request. When the reply finishes, each waiting widget
 * that still exists decodes and scales the bytes for its own box. The shared tables have no lock,
 * so images must be created on the GUI thread, as widgets are anyway.
 */
#include "components/network_image.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

namespace {
QNetworkAccessManager& network() {
    static auto* nam = new QNetworkAccessManager;
    return *nam;
}

// One download per address at a time, and pictures kept once loaded: the same product picture stands on
// many order cards, which are built by the hundred. Failures are not kept (the next widget tries again).
struct Downloads {
    QHash<QString, QByteArray> loaded;
    // An entry here means that a request for the address is under way; it goes when the reply
    // finishes.
    QHash<QString, std::vector<std::function<void(bool, const QByteArray&)>>> waiting;
};
Downloads& downloads() {
    static auto* d = new Downloads;
    return *d;
}
}  // namespace

NetworkImage::NetworkImage(const QString& url, QSize box, QWidget* fallback, Fit fit, QWidget* parent,
                           std::chrono::milliseconds timeout)
    : QWidget(parent), box_(box), fit_(fit) {
    setFixedSize(box);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    picture_ = new QLabel(this);
    picture_->setObjectName("NetworkImagePicture");
    picture_->setAlignment(Qt::AlignCenter);
    if (fallback) stack_->addWidget(fallback);
    stack_->addWidget(picture_);
    if (fallback) stack_->setCurrentWidget(fallback);

    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (url.isEmpty() || !address.isValid() || (scheme != "http" && scheme != "https")) {
        // Deferred to the event loop, so that the creator can connect to finished before it is
        // emitted.
        QTimer::singleShot(0, this, [this] { fail(); });
        return;
    }
    QPointer<NetworkImage> self(this);
    Downloads& d = downloads();
    if (auto it = d.loaded.constFind(url); it != d.loaded.constEnd()) {
        const QByteArray bytes = *it;
        QTimer::singleShot(0, this, [this, bytes] { showPicture(bytes); });
        return;
    }
    auto& waiting = d.waiting[url];
    // The callback can outlive the widget, hence the guarded pointer.
    waiting.push_back([self](bool ok, const QByteArray& bytes) {
        if (!self) return;
        if (ok)
            self->showPicture(bytes);
        else
            self->fail();
    });
    if (waiting.size() > 1) return;  // already on its way
    QNetworkRequest request(address);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    QNetworkReply* reply = network().get(request);
    // The reply is the context, not the widget: the others waiting still get their bytes if the
    // first widget is gone.
    connect(reply, &QNetworkReply::finished, reply, [reply, url] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray bytes = ok ? reply->readAll() : QByteArray();
        Downloads& d = downloads();
        if (ok) d.loaded.insert(url, bytes);
        // Taken out before the calls, so that an image created during a callback for a failed
        // address starts a new request instead of joining a finished one.
        const auto callbacks = d.waiting.take(url);
        for (const auto& cb : callbacks) cb(ok, bytes);
    });
}

void NetworkImage::showPicture(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull()) return fail();
    // For a 48 x 48 box, a 100 x 50 picture becomes 96 x 48 with Cover, and its middle is cut out
    // from x = 24; with Contain it becomes 48 x 24.
    const auto mode = fit_ == Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    QPixmap pm = QPixmap::fromImage(image.scaled(box_, mode, Qt::SmoothTransformation));
    if (fit_ == Cover)
        pm = pm.copy((pm.width() - box_.width()) / 2, (pm.height() - box_.height()) / 2, box_.width(), box_.height());
    picture_->setPixmap(pm);
    stack_->setCurrentWidget(picture_);
    loaded_ = true;
    emit finished(true);
}

// The stack is left alone, as a given fallback has been on show since the constructor.
void NetworkImage::fail() {
    failed_ = true;
    emit finished(false);
}
