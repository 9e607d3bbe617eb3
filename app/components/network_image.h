#pragma once
// A picture from a web address, loaded in the background: only http(s) addresses are fetched, with a
// time-out; until it arrives, and on any failure, the fallback widget shows instead. Never blocks the view.
//
//   auto* logo = new NetworkImage(org.logoUrl, QSize(180, 72), storeIcon);   // fitted inside the box
//   auto* avatar = new NetworkImage(url, QSize(48, 48), letter, NetworkImage::Cover);

#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;
class QStackedLayout;

class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum Fit { Contain, Cover };
    NetworkImage(const QString& url, QSize box, QWidget* fallback, Fit fit = Contain, QWidget* parent = nullptr,
                 std::chrono::milliseconds timeout = std::chrono::seconds(8));

    bool hasPicture() const { return loaded_; }
    bool failed() const { return failed_; }

signals:
    void finished(bool loaded);

private:
    void showPicture(const QByteArray& bytes);
    void fail();

    QSize box_;
    Fit fit_;
    QStackedLayout* stack_;
    QLabel* picture_;
    bool loaded_ = false;
    bool failed_ = false;
};
