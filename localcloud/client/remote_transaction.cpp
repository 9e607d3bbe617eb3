// A transaction on a served cloud: the body reads through the network, each read noting the version it
// saw; the writes are committed with those versions as preconditions, and a conflict ("aborted") runs the
// body again on fresh reads after a short, jittered wait.
#include "localcloud/client/remote_cloud.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>

#include <thread>

namespace localcloud {

using cloud::List;
using cloud::Map;

namespace {

class VersionedReader : public cloud::TransactionReader {
public:
    explicit VersionedReader(RemoteDocumentBackend& backend) : backend_(backend) {}
    std::optional<Map> get(const std::string& path) override {
        auto [data, version] = backend_.getVersioned(path);
        reads_.emplace_back(Map{{"path", path}, {"version", version}});
        return data;
    }
    List takeReads() { return std::move(reads_); }

private:
    RemoteDocumentBackend& backend_;
    List reads_;
};

}  // namespace

void RemoteDocumentBackend::runTransaction(
    const std::function<std::vector<cloud::DocumentWrite>(cloud::TransactionReader&)>& body,
    const cloud::TransactionOptions& options) {
    QDeadlineTimer deadline(options.timeout);
    auto wait = options.attemptWait;
    for (int attempt = 1;; ++attempt) {
        VersionedReader reader(*this);
        std::vector<cloud::DocumentWrite> writes = body(reader);
        List reads = reader.takeReads();
        if (writes.empty()) return;  // nothing to commit: what was read is the result
        try {
            commitIfUnchanged(writes, std::move(reads));
            return;
        } catch (const cloud::Exception& e) {
            if (e.code() != "aborted") throw;
            if (attempt >= options.maxAttempts) throw;
            if (deadline.hasExpired())
                throw cloud::Exception("deadline-exceeded", "La transacción no terminó a tiempo.");
        }
        // Another writer got in first: wait a little (with jitter, so that two terminals do not collide
        // again in step) and run the body again on fresh reads.
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        const auto pause = std::min(
            left, std::chrono::milliseconds(wait.count() / 2 +
                                            QRandomGenerator::global()->bounded(static_cast<int>(wait.count()) + 1)));
        std::this_thread::sleep_for(pause);
        wait *= 2;
    }
}

}  // namespace localcloud
