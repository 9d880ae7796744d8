/*
 * Checks HttpClient against a local TestServer, whose Route for a path decides whether the answer
 * comes whole, in pieces, without a length, cut off or not at all. Most tests go through Fetch,
 * which returns the result of one Get together with the bytes that reached the buffer, so outcome
 * and body can be checked against each other. The progress signals come while Get is still
 * running, so handlers are connected before the fetch, and the requests the server recorded are
 * read after it. Each test makes its own client, so nothing kept in one carries over to the next.
 */
#include "httpclient.h"
#include "testserver.h"

#include <QBuffer>
#include <QTimer>

#include <gtest/gtest.h>

namespace twinsift::update {
namespace {

using testing::Route;
using testing::TestServer;
using namespace std::chrono_literals;

// Connecting to this machine is immediate, so the connect limit only guards against a hang; the
// read limit is what the stalled cases wait for.
constexpr Timeouts kShort{10'000ms, 500ms};

struct Fetched {
    HttpClient::Result result;
    QByteArray body;
};

// The buffer writes straight into fetched.body, so bytes received before a failure stay there for
// the caller to inspect. A negative maxBytes stands for no limit.
Fetched Fetch(HttpClient& client, const TestServer& server, const QByteArray& path, qint64 maxBytes = -1)
{
    Fetched fetched;
    QBuffer buffer(&fetched.body);
    buffer.open(QIODevice::WriteOnly);
    fetched.result = client.Get(QUrl(QString::fromLatin1(server.Origin() + path)), buffer, maxBytes);
    return fetched;
}

TEST(HttpClient, FetchesTheWholeBodyWithTheUsualRequest)
{
    TestServer server;
    const QByteArray body(100'000, 'x');
    // 100,000 bytes in chunks of 30,000 make four, the last of 10,000. The final work count must
    // therefore be a running total, as the size of the last piece alone would fall short.
    server.SetRoute("/file", Route{.body = body, .chunkBytes = 30'000, .chunkMs = 5});
    HttpClient client(kShort);
    qint64 begun = -1;
    qint64 lastCount = 0;
    int ends = 0;
    QObject::connect(&client, &HttpClient::workBegin, [&](qint64 total) { begun = total; });
    QObject::connect(&client, &HttpClient::work, [&](qint64 count) { lastCount = count; });
    QObject::connect(&client, &HttpClient::workEnd, [&] { ++ends; });

    const Fetched fetched = Fetch(client, server, "/file");
    ASSERT_TRUE(fetched.result.Ok()) << fetched.result.detail.toStdString();
    EXPECT_EQ(fetched.body, body);
    EXPECT_EQ(begun, body.size());
    EXPECT_EQ(lastCount, body.size());
    EXPECT_EQ(ends, 1);

    // Stops the test here if nothing was recorded, since front() on an empty list is undefined.
    ASSERT_EQ(server.Requests().size(), 1u);
    const testing::ReceivedRequest& request = server.Requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.headers.value("accept"), "text/html, */*");
    EXPECT_EQ(request.headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request.headers.value("content-type"), "text/html");
    EXPECT_FALSE(request.headers.contains("range"));
}

TEST(HttpClient, BodyWithoutLengthEndsWithTheConnection)
{
    TestServer server;
    server.SetRoute("/open", Route{.body = QByteArray(5000, 'y'), .announceLength = false});
    HttpClient client(kShort);
    // Starting at -1 tells a workBegin that reported 0 from one that never came.
    qint64 begun = -1;
    QObject::connect(&client, &HttpClient::workBegin, [&](qint64 total) { begun = total; });
    const Fetched fetched = Fetch(client, server, "/open");
    ASSERT_TRUE(fetched.result.Ok()) << fetched.result.detail.toStdString();
    EXPECT_EQ(fetched.body.size(), 5000);
    EXPECT_EQ(begun, 0) << "no length announced";
}

TEST(HttpClient, FailuresNeverHandOverABody)
{
    struct Case {
        const char* what;
        Route route;
        HttpClient::Outcome outcome;
        qint64 maxBytes;
    };
    // The last two cases send 2000 bytes against a limit of 1000. With a length announced the
    // excess shows before the body; without one it shows only by counting what arrives.
    const std::vector<Case> cases{
        {"not found", Route{.status = 404, .body = "<html>gone</html>"}, HttpClient::Outcome::BadStatus, -1},
        {"server error", Route{.status = 500, .body = "oops"}, HttpClient::Outcome::BadStatus, -1},
        {"redirect", Route{.status = 302, .body = "moved", .headers = {{"Location", "/file"}}}, HttpClient::Outcome::BadStatus, -1},
        {"cut mid-body", Route{.body = QByteArray(50'000, 'c'), .cutAfter = 20'000}, HttpClient::Outcome::Broken, -1},
        {"stops sending", Route{.body = QByteArray(50'000, 's'), .stallAfter = 1000}, HttpClient::Outcome::TimedOut, -1},
        {"never answers", Route{.stallBeforeAnswer = true}, HttpClient::Outcome::TimedOut, -1},
        {"announces too much", Route{.body = QByteArray(2000, 'b')}, HttpClient::Outcome::TooLarge, 1000},
        {"sends too much", Route{.body = QByteArray(2000, 'b'), .announceLength = false}, HttpClient::Outcome::TooLarge, 1000},
    };
    for (const Case& c : cases) {
        // A fresh server for each case keeps the request count below at exactly one.
        TestServer server;
        server.SetRoute("/file", c.route);
        HttpClient client(kShort);
        const Fetched fetched = Fetch(client, server, "/file", c.maxBytes);
        EXPECT_EQ(fetched.result.outcome, c.outcome) << c.what << ": " << fetched.result.detail.toStdString();
        if (c.route.status != 200) {
            EXPECT_TRUE(fetched.body.isEmpty()) << c.what << ": the body of a failed answer is not the file";
        }
        // A transfer that breaks off after a 200 may leave part of the body behind, so only its
        // size is bounded: by the limit if there is one, otherwise by the full body.
        EXPECT_LE(fetched.body.size(), c.maxBytes < 0 ? c.route.body.size() : c.maxBytes) << c.what;
        EXPECT_EQ(server.Requests().size(), 1u) << c.what << ": nothing followed, nothing retried";
    }
}

TEST(HttpClient, NoServerIsAConnectFailure)
{
    quint16 port = 0;
    {
        // The server lives only for this block, which yields a port that was just in use and has
        // no listener once it is gone.
        TestServer closed;
        port = closed.Port();
    }
    HttpClient client(kShort);
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    const HttpClient::Result result = client.Get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), buffer);
    EXPECT_EQ(result.outcome, HttpClient::Outcome::ConnectFailed) << result.detail.toStdString();
}

TEST(HttpClient, CookiesComeBackOnLaterRequests)
{
    TestServer server;
    server.SetRoute("/first", Route{.body = "a", .headers = {{"Set-Cookie", "session=42; Path=/"}}});
    server.SetRoute("/second", Route{.body = "b"});
    HttpClient client(kShort);
    ASSERT_TRUE(Fetch(client, server, "/first").result.Ok());
    ASSERT_TRUE(Fetch(client, server, "/second").result.Ok());
    ASSERT_EQ(server.Requests().size(), 2u);
    // Path=/ makes the cookie from /first apply to /second as well, and only the name and value
    // are sent back, not the attributes.
    EXPECT_EQ(server.Requests()[1].headers.value("cookie"), "session=42");
}

TEST(HttpClient, AbortEndsATransferThatReceivesNothing)
{
    TestServer server;
    server.SetRoute("/file", Route{.body = QByteArray(10'000, 'q'), .stallAfter = 100});
    // The read time-out is far away: only the abort can end this transfer in time.
    HttpClient client(Timeouts{10'000ms, 60'000ms});
    // The first bytes trigger work, and the abort follows 50 ms later from the event loop, outside
    // the signal handler, when the server has already gone quiet.
    QObject::connect(&client, &HttpClient::work, [&](qint64) { QTimer::singleShot(50, &client, [&] { client.Abort(); }); });
    const Fetched fetched = Fetch(client, server, "/file");
    EXPECT_EQ(fetched.result.outcome, HttpClient::Outcome::Cancelled);
    EXPECT_FALSE(client.Busy());
}

}  // namespace
}  // namespace twinsift::update
