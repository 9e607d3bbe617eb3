/*
 * Fetches a picture over http or https and shows it in a fixed box, keeping the fallback widget in
 * front until then. The constructor stacks both widgets and starts the request; the reply leads to
 * either showPicture or fail. Each of them sets its flag and emits finished with the outcome. A
 * failure leaves the stack untouched, so the fallback stays in view.
 */
#include "common/network_image.h"

#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>

namespace {
QNetworkAccessManager& network() {
    // One manager serves every image and is never deleted, so it outlives all of the widgets.
    static auto* nam = new QNetworkAccessManager;
    return *nam;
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
        // Deferred to the event loop so that the caller can connect to finished before it is
        // emitted.
        QTimer::singleShot(0, this, [this] { fail(); });
        return;
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    QNetworkReply* reply = network().get(request);
    QPointer<NetworkImage> self(this);
    // The reply itself is the context object, so it is released even when the widget has gone
    // first; the guarded pointer is then null and the result is dropped.
    connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        if (!self) return;
        if (reply->error() != QNetworkReply::NoError) return self->fail();
        self->showPicture(reply->readAll());
    });
}

void NetworkImage::showPicture(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull()) return fail();
    const auto mode = fit_ == Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    QPixmap pm = QPixmap::fromImage(image.scaled(box_, mode, Qt::SmoothTransformation));
    // Cover scales until both sides fill the box, then cuts the middle: a 100x50 picture in a
    // 40x40 box becomes 80x40 and is copied from x = 20.
    if (fit_ == Cover) pm = pm.copy((pm.width() - box_.width()) / 2, (pm.height() - box_.height()) / 2, box_.width(), box_.height());
    picture_->setPixmap(pm);
    stack_->setCurrentWidget(picture_);
    loaded_ = true;
    emit finished(true);
}

void NetworkImage::fail() {
    failed_ = true;
    emit finished(false);
}
