/*
 * Sends HTTP requests from a dedicated thread and lets other threads block until the outcome is
 * there. The constructor starts the thread and creates the network manager on it. A blocking
 * post() picks a server and calls exchange(), which queues a job that runs start() on the link's
 * thread; the finished handler there fills an Outcome, and a promise carries it back to the
 * waiting caller. A status of 0 means no answer, and that is what makes post() consider the next
 * server.
 */
#include "localcloud/client/cloud_link.h"

#include "cloud/firestore.h"
#include "cloud/network_failure.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/net/certificate_rules.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

#include <atomic>
#include <future>

namespace localcloud {
namespace {

std::atomic<int> g_uiThreadCalls{0};

QNetworkRequest requestFor(const QUrl& origin, const QString& path, const std::string& bearer) {
    QUrl url = origin;
    url.setPath(path);
    QNetworkRequest request(url);
    // A redirect comes back to the caller as a plain 3xx status, so the request and its bearer
    // token are not carried on to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!bearer.empty()) request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(bearer));
    return request;
}

// Set on a reply whose server's certificate does not name the host among its subject alternative names.
constexpr const char* kUnnamedCertificate = "corvaneUnnamedCertificate";

// Qt would take a certificate whose common name is the host although none of its alternative names is: a
// server of the cloud must be named there, so the exchange is ended before anything is sent.
void refuseUnnamedCertificates(QNetworkAccessManager* manager) {
#if QT_CONFIG(ssl)
    QObject::connect(manager, &QNetworkAccessManager::encrypted, manager, [](QNetworkReply* reply) {
        if (net::certificateNamesHost(reply->sslConfiguration().peerCertificate(), reply->url().host())) return;
        // Set before abort(), which emits finished at once: the handler would otherwise see just a
        // cancelled request and could not tell why.
        reply->setProperty(kUnnamedCertificate, true);
        reply->abort();
    });
#else
    Q_UNUSED(manager);
#endif
}

std::string failureText(QNetworkReply* reply, bool timedOut) {
    // Tested first because this reply was ended by abort(), whose own error text would speak of a
    // cancelled operation and not of the certificate.
    if (reply->property(kUnnamedCertificate).toBool())
        return "No se pudo verificar el certificado del servidor: no nombra " + reply->url().host().toStdString() +
               " entre sus nombres alternativos (subjectAltName).";
    if (timedOut) return "El servidor no respondió a tiempo.";
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return "No se pudo verificar el certificado del servidor: " + reply->errorString().toStdString();
    return reply->errorString().toStdString();
}

}  // namespace

CloudLink::CloudLink(std::shared_ptr<ServerList> servers)
    : servers_(std::move(servers)), thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("corvane-cloud-link"));
    context_ = new QObject();
    context_->moveToThread(thread_.get());
    thread_->start();
    // The manager is made on the link's thread: its connections live there.
    QObject* ctx = context_;
    QNetworkAccessManager** manager = &manager_;
    // The call blocks so that manager_ is set before the constructor returns. The thread has to be
    // running by now, or the wait would never end.
    QMetaObject::invokeMethod(
        context_,
        [ctx, manager] {
            *manager = new QNetworkAccessManager(ctx);
            refuseUnnamedCertificates(*manager);
        },
        Qt::BlockingQueuedConnection);
}

CloudLink::~CloudLink() {
    // Replies still open are aborted (their waiting callers get "unavailable"), then the thread ends.
    QObject* ctx = context_;
    QThread* thread = thread_.get();
    QMetaObject::invokeMethod(
        context_,
        [ctx, thread] {
            // abort() emits finished synchronously, so the done callbacks run here, while the
            // context still exists. Deleting the context then takes the manager with it.
            for (QNetworkReply* r : ctx->findChildren<QNetworkReply*>()) r->abort();
            delete ctx;
            thread->quit();
        },
        Qt::QueuedConnection);
    // A QThread must not be destroyed while it runs, so the members are released only after its
    // loop has ended.
    thread_->wait();
}

bool CloudLink::isCurrent() const { return QThread::currentThread() == thread_.get(); }

void CloudLink::post(std::function<void()> job) {
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}

void CloudLink::requireOffUiThread(const char* what) {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no UI thread to protect, so the check passes.
    if (!app || QThread::currentThread() != app->thread()) return;
    ++g_uiThreadCalls;
    corvane::log::record("LocalCloud.client", std::string("a remote call ran on the UI thread: ") + what,
                         corvane::log::kError);
    Q_ASSERT_X(false, what, "a remote call ran on the UI thread");
}

int CloudLink::uiThreadCalls() { return g_uiThreadCalls.load(); }

void CloudLink::start(const QUrl& origin, const QString& path, const QByteArray& body, const QByteArray& contentType,
                      const std::string& bearer, std::function<void(Outcome)> done,
                      std::optional<std::chrono::milliseconds> limit) {
    Q_ASSERT(isCurrent());
    QNetworkRequest request = requestFor(origin, path, bearer);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = manager_->post(request, body);
    reply->setParent(context_);
    // The timer is a child of the reply and goes away with it, so it cannot fire for a reply that
    // was already deleted.
    auto timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    // The flag is raised before abort() because the finished handler runs inside that call and
    // reads it. It is shared since both lambdas outlive this function.
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(limit.value_or(timeout_));
    QObject::connect(reply, &QNetworkReply::finished, context_, [reply, timedOut, done = std::move(done)] {
        reply->deleteLater();
        Outcome o;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP error such as 404 or 503 is still an answer and keeps its status and body. A
        // reply cut short by the timer or by abort() may already have a status but lack part of
        // its body, so it counts as no answer.
        if (status.isValid() && !*timedOut && reply->error() != QNetworkReply::OperationCanceledError) {
            o.status = status.toInt();
            o.body = reply->readAll();
        } else {
            // A time-out never counts as unsent, because the server may have received the request
            // and acted on it. A refused certificate does count: that exchange ended before the
            // request went out.
            o.unsent = !*timedOut &&
                       (cloud::failedBeforeSending(reply->error()) || reply->property(kUnnamedCertificate).toBool());
            o.error = failureText(reply, *timedOut);
        }
        done(std::move(o));
    });
}

QNetworkReply* CloudLink::openStream(const QUrl& origin, const QString& path, const std::string& bearer) {
    Q_ASSERT(isCurrent());
    QNetworkRequest request = requestFor(origin, path, bearer);
    request.setRawHeader("Accept", "text/event-stream");
    // The stream stays open for hours: only its own silence check ends it.
    request.setTransferTimeout(0);
    return manager_->get(request);
}

CloudLink::Outcome CloudLink::exchange(const QUrl& origin, const QString& path, const QByteArray& body,
                                       const QByteArray& contentType, const std::string& bearer,
                                       std::chrono::milliseconds limit) {
    requireOffUiThread("remote call");
    // Waiting here would block the very thread that has to run the request and fulfil the promise.
    if (isCurrent()) throw cloud::Exception("internal", "A blocking call on the cloud link's own thread.");
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    post([this, origin, path, body, contentType, bearer, promise, limit] {
        start(
            origin, path, body, contentType, bearer, [promise](Outcome o) { promise->set_value(std::move(o)); }, limit);
    });
    try {
        return future.get();
    } catch (const std::future_error&) {
        Outcome o;
        o.error = "La conexión con la nube se cerró.";
        return o;
    }
}

LinkReply CloudLink::postTo(const QUrl& origin, const QString& path, const QByteArray& body,
                            const QByteArray& contentType, const std::string& bearer) {
    Outcome o = exchange(origin, path, body, contentType, bearer, timeout_);
    if (o.status == 0) throw cloud::Exception("unavailable", o.error);
    return LinkReply{o.status, std::move(o.body)};
}

LinkReply CloudLink::post(const QString& path, const QByteArray& body, const QByteArray& contentType,
                          const std::string& bearer, Resend resend) {
    std::string lastError;
    // With three servers, the default limits and Resend::Safe, the first two attempts wait up to 5
    // s each and the last one the full 30 s. With OnlyUnsent each attempt may wait 30 s, since a
    // time-out there ends the call anyway.
    for (int attempt = 0; attempt < servers_->size(); ++attempt) {
        const QUrl origin = servers_->current();
        // A request that may go on is not held for long by a silent server while another one is left.
        const bool another = attempt + 1 < servers_->size();
        const auto limit = resend == Resend::Safe && another ? std::min(silentServer_, timeout_) : timeout_;
        Outcome o = exchange(origin, path, body, contentType, bearer, limit);
        // Whatever the status, an answer ends the loop: a 500 is returned to the caller and not
        // tried on another server.
        if (o.status != 0) return LinkReply{o.status, std::move(o.body)};
        lastError = o.error;
        // Reported before the check below may throw, so that the server list learns of the failure
        // even when this request goes no further.
        servers_->failed(origin);
        // The answer was lost: the next server gets the request only when that cannot record it twice.
        if (!o.unsent && resend != Resend::Safe) throw cloud::Exception("unavailable", lastError);
    }
    // Reached when each attempt failed, with the last server's reason, or at once with an empty
    // text when the list has no servers.
    throw cloud::Exception("unavailable", lastError);
}

}  // namespace localcloud
