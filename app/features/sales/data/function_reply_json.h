#pragma once
// Small helpers the function clients share: decoding a reply's body, indented JSON for the logs, the
// framed log records.

#include "cloud/value.h"
#include "cloud/value_json.h"
#include "services/functions_client.h"

#include <optional>
#include <string>
#include <vector>

namespace salesjson {

struct Decoded {
    std::optional<cloud::Json> json;  // none when the body is not JSON
    std::string error;                // the decoding failure's text
};

// The reply's body as JSON, decoded in the character set its content type names.
Decoded decode(const FunctionReply& reply);

// JSON indented by two spaces (invalid text is replaced, never raised).
std::string pretty(const cloud::Map& m);
std::string pretty(const cloud::Json& j);
std::string compact(const cloud::Map& m);

// A record framed by two lines of 50 "━".
std::string framed(const std::vector<std::string>& lines);

std::string statusText(int status);
std::string bodyText(const FunctionReply& reply);

}  // namespace salesjson
