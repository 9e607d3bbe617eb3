// Pictures on order cards: one download per address however many cards show it; local addresses are
// never read.
#include "components/network_image.h"
#include "support/event_loop.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Answers every GET with the same small PNG and counts the requests.
class PictureServer {
public:
    PictureServer() {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The buffer writes straight into png_, so the picture is encoded once here and every
        // answer sends the same bytes.
        QBuffer buf(&png_);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // No port is given, so the system picks a free one; url() reads it back from the server.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().startsWith("GET")) return;
                    ++requests;
                    // The connection stays open after the answer, so the length is what tells the
                    // client where the picture ends.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                             QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
                });
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    int requests = 0;

private:
    QTcpServer server_;
    QByteArray png_;
};

}  // namespace

TEST(NetworkImage, OneDownloadPerAddress) {
    PictureServer server;
    const QString url = server.url("/hamburguesa.png");
    // All five are built before the event loop runs again, so no answer has been read yet when the
    // last one asks. A count of 1 therefore means they shared a download still under way.
    std::vector<std::unique_ptr<NetworkImage>> images;
    for (int i = 0; i < 5; ++i)
        images.push_back(std::make_unique<NetworkImage>(url, QSize(45, 45), new QLabel("?"), NetworkImage::Cover));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            for (auto& i : images)
                if (!i->hasPicture()) return false;
            return true;
        },
        10s));
    EXPECT_EQ(server.requests, 1);
    // A card built later takes the kept picture.
    NetworkImage later(url, QSize(45, 45), new QLabel("?"), NetworkImage::Cover);
    ASSERT_TRUE(testsupport::spinUntil([&] { return later.hasPicture(); }, 5s));
    EXPECT_EQ(server.requests, 1);
}

TEST(NetworkImage, LocalAddressesAreNotRead) {
    for (const QString& address :
         {QString("file:///etc/hostname"), QString("/etc/hostname"), QString("qrc:/x.png"), QString()}) {
        NetworkImage img(address, QSize(45, 45), new QLabel("?"));
        // A picture still loading also has none, so the test waits for the failure itself before
        // checking that nothing was shown.
        ASSERT_TRUE(testsupport::spinUntil([&] { return img.failed(); }, 5s)) << address.toStdString();
        EXPECT_FALSE(img.hasPicture());
    }
}
