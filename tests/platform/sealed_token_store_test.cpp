// The token file sealed as a whole, as the Windows store keeps it, with a stand-in seal.
#include "platform/token_store_backends.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A reversible stand-in for the data-protection interface, with a tag so that damage is noticed.
corvane::detail::Sealer testSealer(bool* sealFails = nullptr) {
    corvane::detail::Sealer s;
    s.seal = [sealFails](const std::string& plain, std::string* sealed) {
        if (sealFails && *sealFails) return false;
        *sealed = "SEALED:";
        for (char c : plain) *sealed += static_cast<char>(c ^ 0x42);
        return true;
    };
    s.unseal = [](const std::string& sealed, std::string* plain) {
        if (sealed.rfind("SEALED:", 0) != 0) return false;
        plain->clear();
        for (char c : sealed.substr(7)) *plain += static_cast<char>(c ^ 0x42);
        return true;
    };
    s.kind = "dpapi-file";
    return s;
}

TEST(SealedFileTokenStore, KeepsEntriesSealedOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tokens.dpapi");
    auto store = corvane::detail::makeSealedFileTokenStore(path, testSealer());
    EXPECT_EQ(store->kind(), "dpapi-file");
    EXPECT_FALSE(store->read("google"));
    ASSERT_TRUE(store->write("google", "refresh-secret"));
    ASSERT_TRUE(store->write("other", "x"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("refresh-secret"));

    // A second store on the same file (the next run) reads what the first kept.
    auto again = corvane::detail::makeSealedFileTokenStore(path, testSealer());
    EXPECT_EQ(again->read("google"), "refresh-secret");
    ASSERT_TRUE(again->remove("google"));
    EXPECT_FALSE(store->read("google"));
    EXPECT_EQ(store->read("other"), "x");
    EXPECT_TRUE(store->remove("never-there"));
}

TEST(SealedFileTokenStore, DamagedFileReadsEmptyAndARefusedSealWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tokens.dpapi");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not sealed by us");
    }
    bool sealFails = false;
    auto store = corvane::detail::makeSealedFileTokenStore(path, testSealer(&sealFails));
    EXPECT_FALSE(store->read("google"));
    // The damaged file is replaced by the next write.
    ASSERT_TRUE(store->write("google", "t1"));
    EXPECT_EQ(store->read("google"), "t1");

    sealFails = true;
    EXPECT_FALSE(store->write("google", "t2"));
    sealFails = false;
    EXPECT_EQ(store->read("google"), "t1");  // nothing in the clear, and the old entry intact
}

}  // namespace
