#pragma once
// What the served cloud and the terminal's network backends say to each other about documents. Every
// message is one typed map written with the store's codec (store/document_codec.h), so that integers,
// reals and timestamps cross the network with their kinds kept:
//
//   POST /documents/get      {path}                               -> {exists, data, version}
//   POST /documents/query    {query}                              -> {docs: [{path, data}]}
//   POST /documents/commit   {writes: [{kind, path, data}], reads: [{path, version}], commitId}
//                                                                 -> {}   (409 "aborted" when a read changed)
//   GET  /documents/listen                                        event stream: "ready" {stream}, then per
//                                                                 listener "snapshot" {id, ...} or "error"
//   POST /documents/listen/add    {stream, id, path | query, deltas}  -> {}
//   POST /documents/listen/remove {stream, id}                    -> {}
// A query's snapshot event is {id, changes: [{type, path, data}], order: [paths]}: the first one has every
// document "added", later ones only what changed. A listener added with deltas: true gets {id, changes,
// size} instead, without the order (which the terminal derives from the query, as the store does), so an
// event costs what changed, not the whole result.
// Failures answer a JSON object {"error": {"code", "message"}} with the platform's code.
//
// A version is the SHA-256 of a document's encoded fields ("" for a missing document): a transaction's
// commit carries the versions it read, and the server applies it only when every one still holds. A
// transaction's commit also carries a random commitId; the server keeps a receipt of it
// (commit-receipts/<id>, for an hour) in the same store transaction, so that a commit sent again after its
// answer was lost (the server went down, the terminal moved to another) is taken as done instead of failing
// on its own writes.

#include "cloud/document_backend.h"
#include "cloud/firestore.h"
#include "cloud/value.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace localcloud::wire {

inline constexpr const char* kContentType = "application/json; charset=utf-8";

QByteArray encode(const cloud::Map& message);
// One map's text as it appears inside a message (to write a large message piece by piece).
std::string encodeFields(const cloud::Map& fields);
// A text as a JSON string, appended to a message being written piece by piece.
void appendText(QByteArray& out, std::string_view text);
// Throws cloud::Exception("invalid-argument") on text that is not a message.
cloud::Map decode(const QByteArray& text);
// The documents of a query's answer ({docs: [{path, data}]}), read in one pass: each document's text is
// decoded on its own (documents read lately come from the decode cache, shared). Throws as decode does.
std::vector<cloud::DocumentSnapshot> decodeDocs(const QByteArray& answer);

// Why a request body is not clean UTF-8 JSON text, or nothing: bytes that are not UTF-8 (overlong forms,
// surrogates, values past U+10FFFF, stray continuation bytes), a \u escape of a lone surrogate, or
// \u0000. Such text would be stored damaged on one store and refused by the other, so a server refuses
// it (400) before anything is written.
std::optional<std::string> textRefusal(std::string_view body);

cloud::Map querySpecToMap(const cloud::QuerySpec& q);
// Throws cloud::Exception("invalid-argument").
cloud::QuerySpec querySpecFromMap(const cloud::Map& m);

cloud::Map writeToMap(const cloud::DocumentWrite& w);
cloud::DocumentWrite writeFromMap(const cloud::Map& m);

std::string versionOf(const std::optional<cloud::Map>& data);

inline constexpr const char* kReceipts = "commit-receipts";

// {"error": {"code", "message"}} as JSON text, and back (nothing when the text is not one).
QByteArray errorBody(const std::string& code, const std::string& message);
std::optional<cloud::Exception> errorFromBody(const QByteArray& body);
// The HTTP status a failure code travels with.
int statusForCode(const std::string& code);

}  // namespace localcloud::wire
