#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>

#include <vector>

class QTcpSocket;

namespace twinsift::update::testing {

// How the test server answers one path. Everything the client must survive can be staged: any
// status, a body with or without a length, a connection cut part-way, a server that goes quiet.
struct Route {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra headers, e.g. Location or Set-Cookie
    bool announceLength = true;                     // false: no Content-Length, the close ends it
    qint64 cutAfter = -1;    // close the connection after this many body bytes
    qint64 stallAfter = -1;  // send this many body bytes, then nothing more (connection kept)
    bool stallBeforeAnswer = false;  // read the request and never answer
    int chunkBytes = 0;      // with chunkMs: send the body in pieces, one per interval
    int chunkMs = 0;
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray path;
    QByteArray version;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
};

// A small HTTP/1.1 server on 127.0.0.1 for the tests, in the test's own thread: the client's
// waiting event loop also drives the server.
class TestServer : public QObject {
    Q_OBJECT

public:
    TestServer();
    ~TestServer() override;

    quint16 Port() const { return m_server.serverPort(); }
    QByteArray Origin() const;  // "http://127.0.0.1:<port>"

    void SetRoute(const QByteArray& path, Route route) { m_routes.insert(path, std::move(route)); }
    const std::vector<ReceivedRequest>& Requests() const { return m_requests; }
    int RequestsFor(const QByteArray& path) const;

private:
    void Accept();
    void Answer(QTcpSocket* socket, const ReceivedRequest& request);

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    std::vector<ReceivedRequest> m_requests;
    QList<QTcpSocket*> m_sockets;
};

}  // namespace twinsift::update::testing
