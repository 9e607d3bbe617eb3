#include "common/network_image.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

// One download per address; every widget waiting for it is told when it ends. Pictures stay cached for
// the life of the program (product pictures repeat on every card).
class ImageLoader : public QObject {
public:
    static ImageLoader& instance() {
        static ImageLoader* loader = new ImageLoader;
        return *loader;
    }
    void load(const QUrl& url, QObject* receiver, std::function<void(const QPixmap&)> done) {
        const QString key = url.toString();
        if (auto it = cache_.constFind(key); it != cache_.constEnd()) {
            done(*it);
            return;
        }
        QPointer<QObject> guard(receiver);
        waiting_[key].push_back([guard, done](const QPixmap& pm) {
            if (guard) done(pm);
        });
        if (waiting_[key].size() > 1) return;
        QNetworkRequest req(url);
        req.setTransferTimeout(kTimeoutMs);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = nam_.get(req);
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64) {
            if (got > kMaxBytes) reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
            reply->deleteLater();
            QPixmap pm;
            if (reply->error() == QNetworkReply::NoError) pm.loadFromData(reply->readAll());
            cache_.insert(key, pm);  // a failure is remembered too: no retry storm from 500 cards
            const auto callbacks = waiting_.take(key);
            for (const auto& cb : callbacks) cb(pm);
        });
    }

private:
    QNetworkAccessManager nam_;
    QHash<QString, QPixmap> cache_;
    QHash<QString, std::vector<std::function<void(const QPixmap&)>>> waiting_;
};

}  // namespace

NetworkImage::NetworkImage(QSize size, QWidget* fallback, int radius, QWidget* parent)
    : QWidget(parent), fallback_(fallback), radius_(radius) {
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (fallback_) layout->addWidget(fallback_);
}

bool NetworkImage::isLoadable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

void NetworkImage::setUrl(const QString& address) {
    setPicture({});
    const QUrl url(address.trimmed());
    if (!isLoadable(url)) return;
    ImageLoader::instance().load(url, this, [this](const QPixmap& pm) { setPicture(pm); });
}

void NetworkImage::setPicture(const QPixmap& pm) {
    picture_ = pm;
    if (fallback_) fallback_->setVisible(picture_.isNull());
    update();
}

void NetworkImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect(), radius_, radius_);
    p.setClipPath(clip);
    const QPixmap scaled = picture_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}
