// The checks both servers of the local cloud make before a function runs, and the release files they
// serve, as tables.
#include "localcloud/functions/function_call.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace localcloud;

// The enclosing object is the first level, so `levels` - 1 arrays go inside it: nested(3) gives
// {"a": [[]]}. `levels` must be at least 2, because 1 leaves the key without a value and the text
// is no longer JSON.
std::string nested(int levels) {
    // An object holding arrays down to `levels` levels in all.
    return "{\"a\": " + std::string(std::size_t(levels - 1), '[') + std::string(std::size_t(levels - 1), ']') + "}";
}

TEST(FunctionCall, BodiesAreObjectsOfBoundedDepth) {
    struct Case {
        const char* name;
        std::string text;
        std::string refusal;  // empty: accepted
    };
    // The 32 and 33 rows pin the limit from both sides. The two bracket rows hold 100 opening
    // characters inside a string, so a scan that counted them, or that took the escaped quote for
    // the end of the string, would refuse a body that is in fact one level deep. Text that does
    // not parse gets the same message as valid JSON that is not an object.
    const std::vector<Case> cases{
        {"empty object", "{}", ""},
        {"object with values", R"({"sale": {"id": "1", "products": [1, 2.5, "x"]}})", ""},
        {"32 levels", nested(32), ""},
        {"33 levels", nested(33), "La solicitud está anidada demasiado profundo."},
        {"brackets inside a text", "{\"a\": \"" + std::string(100, '[') + "\"}", ""},
        {"an escaped quote does not end the text", "{\"a\": \"\\\"" + std::string(100, '{') + "\"}", ""},
        {"array", "[1, 2]", "La solicitud debe ser un objeto JSON."},
        {"text", "\"x\"", "La solicitud debe ser un objeto JSON."},
        {"empty", "", "La solicitud debe ser un objeto JSON."},
        {"broken", "{\"a\": ", "La solicitud debe ser un objeto JSON."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = functioncall::parseBody(QByteArray::fromStdString(c.text));
        if (c.refusal.empty()) {
            ASSERT_TRUE(std::holds_alternative<Json>(parsed));
            EXPECT_TRUE(std::get<Json>(parsed).is_object());
        } else {
            // The alternative is asserted first because std::get throws when the variant holds the
            // other one.
            ASSERT_TRUE(std::holds_alternative<functioncall::Refusal>(parsed));
            EXPECT_EQ(std::get<functioncall::Refusal>(parsed).status, 400);
            EXPECT_EQ(std::get<functioncall::Refusal>(parsed).message, c.refusal);
        }
    }
}

TEST(FunctionCall, MethodAndName) {
    const FunctionEntry entry;
    // A non-null entry stands for a function that was found, so the method is the one thing left
    // to refuse here. The null pointer further down stands for an unknown name.
    auto refused = functioncall::refuseMethodOrName("GET", &entry);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 405);
    EXPECT_EQ(refused->message, "Método no permitido.");
    // A 405 answer has to tell the client which methods are allowed, hence the header next to the
    // status.
    EXPECT_EQ(refused->headers, (std::vector<std::pair<QByteArray, QByteArray>>{{"Allow", "POST"}}));
    refused = functioncall::refuseMethodOrName("POST", nullptr);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404);
    EXPECT_EQ(refused->message, "Función no encontrada.");
    EXPECT_FALSE(functioncall::refuseMethodOrName("POST", &entry));
}

TEST(FunctionCall, OnlyAValidBearerTokenNamesTheCaller) {
    // Declared before `auth` so that it is destroyed after it: the provider's two files live in
    // this folder.
    QTemporaryDir dir;
    AuthProvider auth(dir.filePath("accounts.sqlite").toStdString(), dir.filePath("secret.bin").toStdString());
    const std::string uid = auth.createAccount("cajero@corvane.test", "secreto-largo-1").uid;
    const QByteArray token =
        QByteArray::fromStdString(auth.signInWithPassword("cajero@corvane.test", "secreto-largo-1").idToken);
    struct Case {
        const char* name;
        QByteArray header;
        bool accepted;
    };
    // The scheme matches in any letter case and spaces around the token are dropped. The shortened
    // token keeps a correct scheme and loses its last three characters, so its refusal comes from
    // checking the token itself.
    const std::vector<Case> cases{
        {"bearer", "Bearer " + token, true},
        {"any case, padded", "  bEARER   " + token + "  ", true},
        {"no header", "", false},
        {"scheme alone", "Bearer ", false},
        {"another scheme", "Basic " + token, false},
        {"token cut short", "Bearer " + token.left(token.size() - 3), false},
        {"no scheme", token, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto claims = functioncall::bearerCaller(c.header, auth);
        EXPECT_EQ(claims.has_value(), c.accepted);
        if (claims) {
            EXPECT_EQ(claims->uid, uid);
        }
    }
}

TEST(FunctionCall, ReleaseFilesAreOnlyPlainNamesOfTheWindowsFolder) {
    QTemporaryDir dir;
    // mkpath creates the missing parent too, so this one call makes both `windows` and
    // `windows/sub`.
    QDir(dir.path()).mkpath("windows/sub");
    auto write = [&](const QString& path, const QByteArray& bytes) {
        QFile f(dir.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("windows/latest.json", R"({"version": "1.2.0"})");
    write("windows/CorvanePOS-1.2.0-setup.exe", "MZ");
    write("windows/.hidden", "x");
    // This file really exists one level above `windows`, so the "../secret.txt" row is refused for
    // its name and not because nothing is there. The hidden file and the folder exist for the same
    // reason.
    write("secret.txt", "no");
    struct Case {
        const char* name;
        QString file;
        const char* contentType;  // nullptr: not served
    };
    const std::vector<Case> cases{
        {"manifest", "latest.json", "application/json; charset=utf-8"},
        {"installer", "CorvanePOS-1.2.0-setup.exe", "application/octet-stream"},
        {"missing", "other.json", nullptr},
        {"hidden", ".hidden", nullptr},
        {"a folder", "sub", nullptr},
        {"outside the folder", "../secret.txt", nullptr},
        {"dots", "..", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = functioncall::readReleaseFile(dir.path(), c.file);
        ASSERT_EQ(file.has_value(), c.contentType != nullptr);
        if (file) {
            EXPECT_EQ(file->contentType, c.contentType);
        }
    }
    // Dereferenced without a check because the manifest row above has already asserted that this
    // file is served; a failed assertion there ends the test.
    EXPECT_EQ(functioncall::readReleaseFile(dir.path(), "latest.json")->bytes, R"({"version": "1.2.0"})");
}

}  // namespace
