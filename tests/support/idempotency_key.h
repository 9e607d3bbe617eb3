#pragma once
// The body the terminal posted to a function, without its "idempotencyKey" — which every call that records
// money carries, fresh per operation — so that the rest can be compared with what a test expects.
//
//   EXPECT_EQ(testsupport::withoutIdempotencyKey(request.body), cloud::toJsonText(expected));

#include "cloud/value_json.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// The body's JSON text without the key; a failure is recorded when there is no well-formed key.
inline std::string withoutIdempotencyKey(const QByteArray& body) {
    cloud::Map map = cloud::mapFromJson(cloud::Json::parse(body.toStdString()));
    const cloud::Value key = map.get("idempotencyKey");
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"));
    EXPECT_TRUE(key.isString() && shape.match(QString::fromStdString(key.asString())).hasMatch()) << body.toStdString();
    map.erase("idempotencyKey");
    return cloud::toJsonText(map);
}

}  // namespace testsupport
