// The main of every test program: a QApplication (offscreen) so that widgets, timers, sockets and
// coroutines all have the one event loop the program runs on.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Keep tests away from the user's real data folder.
    QTemporaryDir dataDir;
    if (qgetenv("CORVANE_DATA_DIR").isEmpty()) qputenv("CORVANE_DATA_DIR", dataDir.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
