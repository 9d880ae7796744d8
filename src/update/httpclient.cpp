/*
 * Runs one HTTP GET while the caller waits in a local event loop, and folds whatever happens into
 * a single Result. The reply's signals drive two lambdas: one judges status and length, the other
 * hands body bytes to the sink once the headers were accepted. Timers bound the connect, the
 * silence between arrivals and the whole transfer. The first failure is kept and stops the reply,
 * and checks after the loop settle what the signals left open. Abort() reaches the transfer
 * through m_reply, which is set only while Get() is waiting.
 */
#include "httpclient.h"

#include <QIODevice>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace twinsift::update {
namespace {

QNetworkRequest MakeRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setRawHeader("Content-Type", "text/html");
    // The body is taken byte for byte as the server sends it: its length is then the announced
    // one, and size limits and digests apply to exactly what lands on disk.
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are not followed: a 302 comes back as its own status and ends as BadStatus, so the
    // body is taken from the URL that was asked for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

bool IsSuccess(int status)
{
    return status >= 200 && status < 300;
}

// Failures to reach the server are told apart from a transfer that broke later. NoError falls to
// Broken too, which covers a reply that ended without a status.
HttpClient::Outcome OutcomeOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return HttpClient::Outcome::ConnectFailed;
    case QNetworkReply::OperationCanceledError:
        return HttpClient::Outcome::Cancelled;
    case QNetworkReply::TimeoutError:
        return HttpClient::Outcome::TimedOut;
    default:
        return HttpClient::Outcome::Broken;
    }
}

}  // namespace

HttpClient::HttpClient(Timeouts timeouts, QObject* parent) : QObject(parent), m_timeouts(timeouts)
{
    m_manager.setProxy(QNetworkProxy::NoProxy);
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::Result HttpClient::Get(const QUrl& url, QIODevice& sink, qint64 maxBytes, QEventLoop::ProcessEventsFlags flags,
                                   QDeadlineTimer deadline)
{
    Q_ASSERT_X(m_reply == nullptr, "HttpClient::Get", "one transfer at a time per client");
    // Cleared at the start, so an Abort() made while no transfer ran does not cancel the next one.
    m_abortRequested = false;

    std::unique_ptr<QNetworkReply> reply(m_manager.get(MakeRequest(url)));
    m_reply = reply.get();

    Result result;
    std::optional<Result> failure;
    bool began = false;
    qint64 announced = -1;
    qint64 received = 0;

    QEventLoop loop;
    QTimer connectTimer;
    QTimer readTimer;
    QTimer deadlineTimer;
    connectTimer.setSingleShot(true);
    readTimer.setSingleShot(true);
    deadlineTimer.setSingleShot(true);

    // The failure is stored before the reply is aborted, because abort() emits finished at once
    // and its cancel error must not replace the real reason. A later call keeps the first failure.
    const auto fail = [&](Outcome outcome, const QString& detail) {
        if (!failure)
            failure = Result{outcome, result.status, detail};
        connectTimer.stop();
        readTimer.stop();
        deadlineTimer.stop();
        if (!reply->isFinished())
            reply->abort();
    };

    // May be called repeatedly: it does nothing once the headers were accepted or a failure is
    // set, and without a status yet it leaves the decision to a later call.
    const auto takeHeaders = [&] {
        if (began || failure)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        result.status = status.toInt();
        if (!IsSuccess(result.status)) {
            fail(Outcome::BadStatus, QStringLiteral("HTTP status %1").arg(result.status));
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        announced = length.isValid() ? length.toLongLong() : -1;
        // A negative maxBytes means no limit. With a limit of 1000, an announced 1001 fails before
        // a byte reaches the sink.
        if (maxBytes >= 0 && announced > maxBytes) {
            fail(Outcome::TooLarge, QStringLiteral("announced %1 bytes, at most %2 expected").arg(announced).arg(maxBytes));
            return;
        }
        began = true;
        emit workBegin(announced > 0 ? announced : 0);
    };

    const auto takeBody = [&] {
        if (failure)
            return;
        takeHeaders();
        if (!began)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // Checked before the write, since the length may be unannounced or wrong: the sink is
        // never handed more than maxBytes.
        if (maxBytes >= 0 && received + chunk.size() > maxBytes) {
            fail(Outcome::TooLarge, QStringLiteral("more than %1 bytes").arg(maxBytes));
            return;
        }
        if (sink.write(chunk) != chunk.size()) {
            fail(Outcome::WriteFailed, sink.errorString());
            return;
        }
        received += chunk.size();
        // Reports the running total, not the size of this chunk.
        emit work(received);
    };

    // The loop is the context of these connections, so they end with it and cannot touch the
    // captured locals afterwards.
    connect(&connectTimer, &QTimer::timeout, &loop, [&] { fail(Outcome::ConnectFailed, QStringLiteral("connect time-out")); });
    connect(&readTimer, &QTimer::timeout, &loop, [&] { fail(Outcome::TimedOut, QStringLiteral("read time-out")); });
    connect(&deadlineTimer, &QTimer::timeout, &loop, [&] { fail(Outcome::TooSlow, QStringLiteral("deadline passed")); });
    // Once the request is out, the connection stands: from then on only silence counts.
    connect(reply.get(), &QNetworkReply::requestSent, &loop, [&] {
        connectTimer.stop();
        if (!failure)
            readTimer.start(m_timeouts.read);
    });
    connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        if (!failure)
            readTimer.start(m_timeouts.read);
        takeHeaders();
    });
    connect(reply.get(), &QIODevice::readyRead, &loop, [&] {
        if (!failure)
            readTimer.start(m_timeouts.read);
        takeBody();
    });
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    connectTimer.start(m_timeouts.connect);
    if (!deadline.isForever()) {
        deadlineTimer.setTimerType(Qt::PreciseTimer);
        // Unlike the read timer, this one is not restarted by arriving data. A deadline already
        // past gives 0 and fires as soon as the loop runs.
        deadlineTimer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    }
    // A reply that has already finished would not emit finished again, and the loop would wait for
    // a quit that does not come.
    if (!reply->isFinished())
        loop.exec(flags);
    connectTimer.stop();
    readTimer.stop();
    deadlineTimer.stop();
    m_reply = nullptr;

    if (!reply->isFinished()) {
        // The loop was left without the reply ending: the application is quitting.
        fail(Outcome::Cancelled, QStringLiteral("interrupted"));
    }
    // Also catches an Abort() that came when the reply had already finished and so left no error
    // on it.
    if (!failure && m_abortRequested)
        failure = Result{Outcome::Cancelled, result.status, QStringLiteral("aborted")};
    if (!failure && reply->error() == QNetworkReply::NoError)
        takeBody();  // whatever arrived together with the end
    // Reached without accepted headers, for instance when an error made the step above pass the
    // body over. A status such as 404 still becomes BadStatus here; without one, the network error
    // decides.
    if (!failure && !began) {
        takeHeaders();
        if (!failure && !began)
            failure = Result{OutcomeOfNetworkError(reply->error()), result.status, reply->errorString()};
    }
    if (!failure && reply->error() != QNetworkReply::NoError)
        failure = Result{OutcomeOfNetworkError(reply->error()), result.status, reply->errorString()};
    // Without an announced length there is nothing to compare; otherwise 900 of 1000 bytes is
    // Broken, even if the reply reports no error.
    if (!failure && announced >= 0 && received != announced)
        failure = Result{Outcome::Broken, result.status, QStringLiteral("%1 of %2 bytes").arg(received).arg(announced)};
    if (failure)
        return *failure;

    // Emitted on success alone, so a listener cannot count on it to close every workBegin.
    emit workEnd();
    return result;
}

void HttpClient::Abort()
{
    // Set before the reply is aborted, because that makes the loop quit and Get() then reads the
    // flag to report Cancelled.
    m_abortRequested = true;
    if (m_reply != nullptr && !m_reply->isFinished())
        m_reply->abort();
}

}  // namespace twinsift::update
