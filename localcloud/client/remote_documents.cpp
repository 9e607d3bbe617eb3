// The terminal's document calls to a served cloud: one POST per get, query and commit (the messages of
// net/wire.h), through the cloud link; live listeners through the terminal's one event stream.
#include "cloud/document_rules.h"
#include "localcloud/client/cloud_link.h"
#include "localcloud/client/listen_stream.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/net/wire.h"

#include <QRandomGenerator>

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// The answer's body; its failure thrown.
const QByteArray& okBody(const std::pair<int, QByteArray>& r) {
    if (r.first != 200) {
        if (auto e = wire::errorFromBody(r.second)) throw *e;
        throw cloud::Exception("internal", "Respuesta inválida de la nube (" + std::to_string(r.first) + ").");
    }
    return r.second;
}

Map decodeOk(const std::pair<int, QByteArray>& r) { return wire::decode(okBody(r)); }

std::string randomCommitId() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(32, 'x');
    auto* rng = QRandomGenerator::system();
    for (auto& c : id) c = kAlphabet[rng->bounded(62)];
    return id;
}

}  // namespace

RemoteDocumentBackend::RemoteDocumentBackend(std::shared_ptr<CloudLink> link, std::shared_ptr<TokenCache> tokens)
    : link_(std::move(link)), tokens_(std::move(tokens)), stream_(std::make_shared<ListenStream>(link_, tokens_)) {}

RemoteDocumentBackend::~RemoteDocumentBackend() { stream_->close(); }

bool RemoteDocumentBackend::streaming() const { return stream_->streaming(); }

std::pair<int, QByteArray> RemoteDocumentBackend::call(const QString& path, const QByteArray& body) {
    // Every document call may go again to the next server: reads change nothing, and a commit carries
    // an id the server recognises when it comes again.
    std::string token = tokens_->idToken(*link_);
    LinkReply r = link_->post(path, body, wire::kContentType, token, Resend::Safe);
    if (r.status == 401 && !token.empty()) {
        token = tokens_->refreshNow(*link_);
        r = link_->post(path, body, wire::kContentType, token, Resend::Safe);
    }
    return {r.status, std::move(r.body)};
}

std::pair<std::optional<Map>, std::string> RemoteDocumentBackend::getVersioned(const std::string& path) {
    const Map r = decodeOk(call(QStringLiteral("/documents/get"), wire::encode(Map{{"path", path}})));
    const Value& exists = r.get("exists");
    std::optional<Map> data;
    if (exists.isBool() && exists.asBool() && r.get("data").isMap()) data = r.get("data").asMap();
    return {std::move(data), r.get("version").stringOr("")};
}

std::optional<Map> RemoteDocumentBackend::get(const std::string& path) { return getVersioned(path).first; }

std::vector<cloud::DocumentSnapshot> RemoteDocumentBackend::query(const cloud::QuerySpec& querySpec) {
    const auto r =
        call(QStringLiteral("/documents/query"), wire::encode(Map{{"query", wire::querySpecToMap(querySpec)}}));
    return wire::decodeDocs(okBody(r));
}

void RemoteDocumentBackend::commit(const std::vector<cloud::DocumentWrite>& writes) {
    commitIfUnchanged(writes, List{});
}

void RemoteDocumentBackend::commitIfUnchanged(const std::vector<cloud::DocumentWrite>& writes, List reads) {
    List w;
    for (const auto& x : writes) w.emplace_back(wire::writeToMap(x));
    // The id lets the server recognise the commit when it comes again after a lost answer.
    decodeOk(
        call(QStringLiteral("/documents/commit"),
             wire::encode(Map{{"writes", std::move(w)}, {"reads", std::move(reads)}, {"commitId", randomCommitId()}})));
}

cloud::ListenerRegistration RemoteDocumentBackend::listenDocument(const std::string& path,
                                                                  cloud::DocumentListener onNext,
                                                                  cloud::ErrorListener onError) {
    cloud::validatePath(path, true);
    return stream_->listenDocument(path, std::move(onNext), std::move(onError));
}

cloud::ListenerRegistration RemoteDocumentBackend::listenQuery(const cloud::QuerySpec& querySpec,
                                                               cloud::QueryListener onNext,
                                                               cloud::ErrorListener onError) {
    cloud::validateQuery(querySpec);
    return stream_->listenQuery(querySpec, std::move(onNext), std::move(onError));
}

}  // namespace localcloud
