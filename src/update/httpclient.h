#pragma once

#include "updateconfig.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class QIODevice;
class QNetworkReply;

namespace twinsift::update {

// The HTTP client both programs use: GET over HTTP/1.1 with the headers the update server has
// always seen, no proxy, redirects not followed, cookies kept for later requests of the same
// client. A request succeeds only with a 2xx answer whose whole body arrived; the body of any
// other answer is never written to the caller's device.
//
// Get() waits in a local event loop, so the caller's window keeps painting (and, unless the
// caller excludes user input, keeps answering clicks) while the transfer runs.
class HttpClient : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Ok,
        ConnectFailed,  // no connection: refused, unknown host, connect time-out
        TimedOut,       // connected, but no data came for the read time-out
        TooSlow,        // the whole transfer outlasted its deadline
        BadStatus,      // an answer other than 2xx, redirects included
        Broken,         // the connection ended before the announced length
        TooLarge,       // the body outgrew the limit the caller set
        WriteFailed,    // the caller's device refused the data
        Cancelled,      // Abort() was called, or the program is ending
    };

    struct Result {
        Outcome outcome = Outcome::Ok;
        int status = 0;  // HTTP status, 0 when none arrived
        QString detail;  // for people and logs of tests; never shown as the program's own words

        bool Ok() const { return outcome == Outcome::Ok; }
    };

    explicit HttpClient(Timeouts timeouts, QObject* parent = nullptr);

    void SetTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }

    // Fetches `url` into `sink`. With `maxBytes` at 0 or more, a body longer than that fails as
    // TooLarge as soon as it says or shows so. `flags` says which events the wait may process.
    // A transfer still running at `deadline` fails as TooSlow, however steadily data arrives.
    Result Get(const QUrl& url, QIODevice& sink, qint64 maxBytes = -1,
               QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents,
               QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Ends the transfer in progress, which then fails as Cancelled; at once, whether or not
    // any data is arriving.
    void Abort();

    bool Busy() const { return m_reply != nullptr; }

signals:
    // A 2xx answer's body begins; `total` is its announced length, 0 when none was announced.
    void workBegin(qint64 total);
    // Body bytes received since workBegin.
    void work(qint64 count);
    // The whole body arrived.
    void workEnd();

private:
    QNetworkAccessManager m_manager;
    Timeouts m_timeouts;
    QNetworkReply* m_reply = nullptr;
    bool m_abortRequested = false;
};

}  // namespace twinsift::update
