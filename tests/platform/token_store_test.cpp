// The secure token store: values survive a new store object, never appear in the clear on disk, and a
// key file that others could read is refused.
#include "platform/token_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using corvane::EncryptedFileTokenStore;
using corvane::MemoryTokenStore;
using corvane::TokenStore;

namespace {

const std::string kEntry = "https://oauth2.example.test/token";
const std::string kSecret = R"({"openid profile email":{"refresh_token":"1//very-secret-refresh"}})";

class EncryptedFileStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("tokens.enc"); }
    QString keyFile() const { return dir.filePath("tokens.key"); }
};

TEST(MemoryTokenStoreTest, RoundTripAndRemove) {
    MemoryTokenStore store;
    EXPECT_FALSE(store.read(kEntry));
    ASSERT_TRUE(store.write(kEntry, kSecret));
    EXPECT_EQ(store.read(kEntry), kSecret);
    ASSERT_TRUE(store.write(kEntry, "second"));
    EXPECT_EQ(store.read(kEntry), "second");
    EXPECT_TRUE(store.remove(kEntry));
    EXPECT_FALSE(store.read(kEntry));
    EXPECT_TRUE(store.remove(kEntry));  // absent: nothing to do
}

TEST_F(EncryptedFileStoreTest, RoundTripAcrossInstancesWithoutClearText) {
    {
        EncryptedFileTokenStore store(file(), keyFile());
        EXPECT_FALSE(store.read(kEntry));
        ASSERT_TRUE(store.write(kEntry, kSecret));
        ASSERT_TRUE(store.write("other", "value-2"));
    }
    EncryptedFileTokenStore again(file(), keyFile());
    EXPECT_EQ(again.read(kEntry), kSecret);
    EXPECT_EQ(again.read("other"), "value-2");

    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray onDisk = f.readAll();
    EXPECT_FALSE(onDisk.contains("very-secret-refresh"));
    EXPECT_FALSE(onDisk.contains("oauth2.example"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0);

    EXPECT_TRUE(again.remove(kEntry));
    EXPECT_FALSE(EncryptedFileTokenStore(file(), keyFile()).read(kEntry));
    EXPECT_EQ(EncryptedFileTokenStore(file(), keyFile()).read("other"), "value-2");
}

TEST_F(EncryptedFileStoreTest, KeyFileReadableByOthersIsRefused) {
    EncryptedFileTokenStore store(file(), keyFile());
    ASSERT_TRUE(store.write(kEntry, kSecret));
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), 0644), 0);
    EXPECT_FALSE(store.read(kEntry));
    EXPECT_FALSE(store.write(kEntry, "new"));
}

TEST_F(EncryptedFileStoreTest, AnotherKeyOrTamperedFileReadsAsEmpty) {
    {
        EncryptedFileTokenStore store(file(), keyFile());
        ASSERT_TRUE(store.write(kEntry, kSecret));
    }
    // A different key cannot open the file.
    QTemporaryDir other;
    QFile::copy(file(), other.filePath("tokens.enc"));
    EncryptedFileTokenStore foreign(other.filePath("tokens.enc"), other.filePath("tokens.key"));
    ASSERT_TRUE(foreign.write("x", "y"));  // makes its own key, replaces the unreadable file
    EXPECT_FALSE(foreign.read(kEntry));
    EXPECT_EQ(foreign.read("x"), "y");

    // One flipped byte fails authentication.
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 0x01);
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_FALSE(EncryptedFileTokenStore(file(), keyFile()).read(kEntry));
}

TEST(TokenStoreInstanceTest, SharedInstanceCanBeReplaced) {
    auto memory = std::make_shared<MemoryTokenStore>();
    TokenStore::setInstance(memory);
    EXPECT_EQ(TokenStore::instance().get(), memory.get());
    TokenStore::setInstance(nullptr);
    auto machine = TokenStore::instance();  // no session bus here: the encrypted file in the data folder
    ASSERT_TRUE(machine);
    EXPECT_NE(machine->kind(), "memory");
    TokenStore::setInstance(nullptr);
}

// With a session bus on which nobody offers the Secret Service, the machine's store asks the bus (through
// libsecret, loaded for the question) and falls back to the encrypted file in the data folder.
TEST(TokenStoreInstanceTest, WithoutASecretServiceOnTheBusTheEncryptedFileServes) {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QTemporaryDir dir;
    auto store = TokenStore::platformDefault(dir.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->kind(), "encrypted-file");
    ASSERT_TRUE(store->write(kEntry, kSecret));
    EXPECT_EQ(store->read(kEntry), kSecret);

    if (previous.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
    bus.terminate();
    bus.waitForFinished(5000);
}

}  // namespace
