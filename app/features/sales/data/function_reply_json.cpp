/*
 * Decodes a function's reply into JSON or an error text, and formats JSON and replies as text for
 * the log. Decoding failures are returned in Decoded rather than thrown, so callers test json
 * before using it.
 */
#include "features/sales/data/function_reply_json.h"

#include "cloud/value_json.h"

namespace salesjson {

Decoded decode(const FunctionReply& reply) {
    const std::optional<QString> text = reply.bodyText();
    if (!text) return {std::nullopt, "FormatException: the body is not valid in its character set"};
    try {
        return {cloud::Json::parse(text->toStdString()), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, std::string("FormatException: ") + e.what()};
    }
}

std::string pretty(const cloud::Json& j) { return j.dump(2, ' ', false, cloud::Json::error_handler_t::replace); }
std::string pretty(const cloud::Map& m) { return pretty(cloud::toJson(m)); }
std::string compact(const cloud::Map& m) {
    return cloud::toJson(m).dump(-1, ' ', false, cloud::Json::error_handler_t::replace);
}

std::string framed(const std::vector<std::string>& lines) {
    std::string bar;
    // Appended piece by piece because "━" takes several bytes in UTF-8 and cannot be a single fill
    // char.
    for (int i = 0; i < 50; ++i) bar += "━";
    std::string out = bar;
    for (const auto& l : lines) out += "\n" + l;
    return out + "\n" + bar;
}

std::string statusText(int status) { return std::to_string(status); }

std::string bodyText(const FunctionReply& reply) {
    if (auto t = reply.bodyText()) return t->toStdString();
    // Latin-1 gives each byte a character, so a body that fails its own character set can still be
    // logged.
    return QString::fromLatin1(reply.body).toStdString();
}

}  // namespace salesjson
