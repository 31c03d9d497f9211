#pragma once
// Shared parts of the socket-level tests of the HTTP/1.1 server layer on 127.0.0.1: an
// event-loop wait, a client that reads the answers as they come, an echoing handler and
// a fixture with a listening server.
#include "frame/tarnconfig.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/qhttpserver.h"
#include "tests/platform/http/httpresponsereader.h"
#include "tests/support/networkisolation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/socket.h>

namespace httptest {

using qhttp::server::QHttpRequest;
using qhttp::server::QHttpResponse;
using qhttp::server::QHttpServer;
using tarntest::HttpAnswer;
using tarntest::HttpAnswerReader;

// Runs the event loop until pred() holds or ms pass; wakes on every event, not on a fixed
// sleep, so long request series stay fast.
template<class Pred>
inline bool waitUntil(Pred pred, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(5);
    while (!pred()) {
        if (clock.elapsed() > ms)
            return pred();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A client on one connection that reads the answers as they come.
class Client
{
public:
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { pump(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected(int ms = 3000)
    {
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }, ms);
    }
    void send(const QByteArray &bytes, bool head = false)
    {
        reader.expectAnswerTo(head);
        socket.write(bytes);
    }
    // Sends more bytes of a request already announced by send().
    void sendMore(const QByteArray &bytes) { socket.write(bytes); }
    // Half-close: what was written goes out, then the end of sending (FIN); answers can
    // still be read.
    void endSending()
    {
        socket.flush();
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    }
    // Leaves with a reset, as a client that is gone for certain.
    void reset()
    {
        const linger hard{1, 0};
        ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket.abort();
    }
    bool waitAnswers(int n, int ms = 5000)
    {
        (void)waitUntil([&] {
            pump();
            return reader.answers.size() >= n || reader.failed;
        }, ms);
        return !reader.failed && reader.answers.size() >= n;
    }
    bool waitClosed(int ms = 5000)
    {
        return waitUntil([&] {
            pump();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, ms);
    }
    void pump()
    {
        const QByteArray bytes = socket.readAll();
        raw += bytes;
        reader.feed(bytes);
    }
    const HttpAnswer &answer(int i) const { return reader.answers.at(i); }

    QTcpSocket socket;
    HttpAnswerReader reader;
    QByteArray raw;
};

// Answers when the body is complete: method, method number and URL in headers, the body echoed.
inline void echoHandler(QHttpRequest *request, QHttpResponse *response)
{
    auto body = std::make_shared<QByteArray>();
    QObject::connect(request, &QHttpRequest::data, response, [body](const QByteArray &chunk) { body->append(chunk); });
    QObject::connect(request, &QHttpRequest::end, response, [request, response, body] {
        response->addHeader("X-Method", request->methodString().toLatin1());
        response->addHeader("X-Method-Number", QByteArray::number(int(request->method())));
        response->addHeader("X-Url", request->url().toString().toUtf8());
        response->addHeader("X-Raw-Url", request->rawUrl());
        response->addHeader("X-Host", request->header("host"));
        response->setStatusCode(200);
        response->end(*body);
    });
}

class HttpServerTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override
    {
        NetworkIsolatedTest::SetUp();
        if (HasFatalFailure())
            return;
        server = std::make_unique<QHttpServer>();
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0)) << server->errorString().toStdString();
        port = server->serverPort();
        QObject::connect(server.get(), &QHttpServer::newRequest, [this](QHttpRequest *req, QHttpResponse *resp) {
            ++requests;
            handler(req, resp);
        });
    }

    void TearDown() override
    {
        if (server) {
            // Every request and response is freed once its answer is out or its client gone.
            (void)waitUntil([this] { return liveObjects() == 0; }, 3000);
            EXPECT_EQ(liveObjects(), 0);
            server.reset();
        }
        QCoreApplication::processEvents();
        TarnConfig::resetOverrides();
    }

    int liveObjects() const
    {
        return server->findChildren<QHttpRequest *>().size() + server->findChildren<QHttpResponse *>().size();
    }

    std::unique_ptr<QHttpServer> server;
    quint16 port = 0;
    int requests = 0;
    std::function<void(QHttpRequest *, QHttpResponse *)> handler = echoHandler;
};

} // namespace httptest
