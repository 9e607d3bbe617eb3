#pragma once
// A picture loaded from an http(s) address, cropped to fill its fixed size, with a fallback widget shown
// while it loads and when it cannot be loaded. Other schemes (file:, qrc:, plain paths) are never read:
// addresses come from documents anyone with write access could change.
//
//   auto* img = new NetworkImage(QSize(45, 45), fallbackWidget);
//   img->setUrl(QString::fromStdString(product.imageUrl));
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class NetworkImage : public QWidget {
public:
    // `fallback` (owned) is shown until a picture arrives and whenever none can be loaded.
    NetworkImage(QSize size, QWidget* fallback, int radius = 6, QWidget* parent = nullptr);
    void setUrl(const QString& address);
    bool hasPicture() const { return !picture_.isNull(); }

    // True for an absolute http or https address with a host.
    static bool isLoadable(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void setPicture(const QPixmap& pm);
    QWidget* fallback_;
    QPixmap picture_;
    int radius_;
};
