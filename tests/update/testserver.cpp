/*
 * Answers HTTP requests from a table of routes and records what was asked. Accept gathers a
 * connection's bytes until the header is complete, stores the parsed request and hands it to
 * Answer, which plays the route's script of sending, pausing or closing. Everything runs on Qt
 * signals, so nothing is served unless an event loop is running, and routes must be set before the
 * request arrives.
 */
#include "testserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace twinsift::update::testing {
namespace {

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

TestServer::TestServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestServer::Accept);
    // Port 0 lets the system pick a free port, which Port() then reports, so test programs can run
    // side by side.
    m_server.listen(QHostAddress::LocalHost, 0);
}

TestServer::~TestServer()
{
    for (QTcpSocket* socket : m_sockets)
        socket->abort();
}

QByteArray TestServer::Origin() const
{
    return "http://127.0.0.1:" + QByteArray::number(Port());
}

int TestServer::RequestsFor(const QByteArray& path) const
{
    int count = 0;
    for (const ReceivedRequest& request : m_requests)
        count += request.path == path ? 1 : 0;
    return count;
}

void TestServer::Accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Moves the socket from the listening server to this object, so the pointers in m_sockets
        // stay valid until the destructor has used them.
        socket->setParent(this);
        m_sockets.append(socket);
        // Lives as long as the connection's handler, because a header may arrive in several
        // pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            ReceivedRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            request.version = first.value(2);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // Recorded before answering, so requests that are left to stall count as well.
            m_requests.push_back(request);
            Answer(socket, request);
        });
    }
}

void TestServer::Answer(QTcpSocket* socket, const ReceivedRequest& request)
{
    const auto found = m_routes.constFind(request.path);
    const Route route = found != m_routes.constEnd() ? *found : Route{404, "not here", {}, true, -1, -1, false, 0, 0};
    if (route.stallBeforeAnswer)
        return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + ReasonPhrase(route.status) + "\r\n";
    head += "Connection: close\r\n";
    // Announces the full body even when less is sent: with 100 bytes and cutAfter 40, the client
    // is promised 100 and receives 40.
    if (route.announceLength)
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);

    QByteArray body = route.body;
    if (route.stallAfter >= 0)
        body = body.left(route.stallAfter);
    if (route.cutAfter >= 0)
        body = body.left(route.cutAfter);
    // A stall keeps the connection open even if cutAfter is set too.
    const bool closeAfter = route.stallAfter < 0;

    if (route.chunkBytes <= 0) {
        socket->write(body);
        if (closeAfter)
            socket->disconnectFromHost();  // after the written bytes have gone out
        return;
    }
    // Owned by the socket, so it cannot fire after the socket is gone. Ten bytes in chunks of 4 go
    // out as 4, 4 and 2; the offset is then 12 and the timer stops.
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, offset, closeAfter, chunk = route.chunkBytes] {
        socket->write(body.mid(*offset, chunk));
        *offset += chunk;
        if (*offset >= body.size()) {
            timer->stop();
            if (closeAfter)
                socket->disconnectFromHost();
        }
    });
    timer->start(route.chunkMs);
}

}  // namespace twinsift::update::testing
