// Socket-level tests of how the HTTP/1.1 server layer sends large answers: a body streamed
// from a device as the client takes it, the send deadline for a client that takes
// nothing, and such a client giving way at the connection cap.
#include "tests/platform/http/rawclients.h"

#include <QBuffer>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {

using namespace httptest;

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

// A device over bytes of its own, as the handler hands it to the response.
std::unique_ptr<QIODevice> deviceOver(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QByteArray request(const char *method, const QByteArray &path)
{
    return QByteArray(method) + ' ' + path + " HTTP/1.1\r\nHost: tarn\r\n\r\n";
}

class HttpSendTest : public HttpServerTest
{
protected:
    void SetUp() override
    {
        HttpServerTest::SetUp();
        // "/stream/N": N bytes streamed; "/short": a device with fewer bytes than promised;
        // "/whole/N": N bytes given whole; "/held": kept until the test answers.
        handler = [this](QHttpRequest *req, QHttpResponse *resp) {
            QObject::connect(req, &QHttpRequest::end, resp, [this, req, resp] {
                const QByteArray path = req->url().path().toLatin1();
                const int size = path.mid(path.lastIndexOf('/') + 1).toInt();
                if (path.startsWith("/stream/"))
                    resp->end(deviceOver(body.left(size)), size);
                else if (path == "/short")
                    resp->end(deviceOver(body.left(1000)), 100000);
                else if (path.startsWith("/whole/"))
                    resp->end(body.left(size));
                else if (path == "/held")
                    held = resp;
                else
                    resp->end(path);
            });
        };
    }

    const QByteArray body = pattern(8 * 1024 * 1024);
    QPointer<QHttpResponse> held;
};

TEST_F(HttpSendTest, AStreamedBodyGoesOutWholeAndTheConnectionGoesOn)
{
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send(request("GET", "/stream/3000000"));
    client.send(request("HEAD", "/stream/3000000"), true);
    client.send(request("GET", "/stream/0"));
    client.send(request("GET", "/after"));
    ASSERT_TRUE(client.waitAnswers(4, 10000));
    EXPECT_EQ(client.answer(0).header("Content-Length"), "3000000");
    EXPECT_TRUE(client.answer(0).body == body.left(3000000));
    EXPECT_EQ(client.answer(1).header("Content-Length"), "3000000");
    EXPECT_TRUE(client.answer(1).body.isEmpty());
    EXPECT_EQ(client.answer(2).header("Content-Length"), "0");
    EXPECT_EQ(client.answer(3).body, "/after");
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);

    // A client that ends its sending after its request still gets all of it, then the end.
    Client halfClosed(port);
    ASSERT_TRUE(halfClosed.connected());
    halfClosed.send(request("GET", "/stream/3000000"));
    halfClosed.endSending();
    EXPECT_TRUE(halfClosed.waitClosed(10000));
    ASSERT_EQ(halfClosed.reader.answers.size(), 1);
    EXPECT_TRUE(halfClosed.answer(0).body == body.left(3000000));
}

TEST_F(HttpSendTest, ABodyThatEndsBeforeItsLengthCutsTheConnection)
{
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send(request("GET", "/short"));
    EXPECT_TRUE(client.waitClosed());
    EXPECT_TRUE(client.reader.answers.isEmpty()) << "no answer may look complete";
    EXPECT_TRUE(client.raw.endsWith(body.left(1000)));
}

// A client that takes nothing of its answer, whole or streamed, is closed at the send
// deadline; one that takes it slowly gets all of it.
TEST_F(HttpSendTest, AnAnswerTheClientTakesNothingOfEndsAtTheSendDeadline)
{
    server->setSendTimeOut(1000);
    const int size = 4 * 1024 * 1024;
    RawClients stalled, slow;
    ASSERT_TRUE(stalled.connect(port, 2, 4096));
    ASSERT_TRUE(slow.connect(port, 1, 64 * 1024));
    RawClients::sendTo(stalled.fds[0], request("GET", "/whole/" + QByteArray::number(size)));
    RawClients::sendTo(stalled.fds[1], request("GET", "/stream/" + QByteArray::number(size)));
    const int slowSize = size;
    RawClients::sendTo(slow.fds[0], request("GET", "/stream/" + QByteArray::number(slowSize)));

    QElapsedTimer clock;
    clock.start();
    qint64 taken = 0;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] { taken += RawClients::drain(slow.fds[0], 256 * 1024); });
    reader.start(50);
    EXPECT_TRUE(waitUntil([&] { return stalled.closedCount() == 2; }, 5000));
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_TRUE(waitUntil([&] { return taken > slowSize; }, 10000)) << taken;
    EXPECT_EQ(slow.closedCount(), 0);
    EXPECT_EQ(server->connectionCount(), 1);
}

TEST_F(HttpSendTest, BeyondTheCapAnAnswerTheClientStoppedTakingMakesRoom)
{
    server->setMaxConnections(2);
    RawClients stalled;
    ASSERT_TRUE(stalled.connect(port, 1, 4096));
    RawClients::sendTo(stalled.fds[0], request("GET", "/stream/8000000"));
    // The other place: a client that has just connected, whose request is still to come.
    server->setNewConnectionGrace(60000);
    Client busy(port);
    ASSERT_TRUE(busy.connected());
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 2 && RawClients::unread(stalled.fds[0]) > 0; }));
    QElapsedTimer sinceBegun;
    sinceBegun.start();

    // Still taking bytes a moment ago: it keeps its place.
    Client early(port);
    EXPECT_TRUE(early.waitClosed());
    EXPECT_EQ(stalled.closedCount(), 0);
    ASSERT_LT(sinceBegun.elapsed(), 1000) << "too slow to see it still moving";

    ASSERT_TRUE(stalled.waitAnswersStalled(1100, 10000));
    Client newest(port);
    ASSERT_TRUE(newest.connected());
    newest.send(request("GET", "/newest"));
    ASSERT_TRUE(newest.waitAnswers(1));
    EXPECT_EQ(newest.answer(0).body, "/newest");
    EXPECT_EQ(stalled.closedCount(), 1);
    busy.send(request("GET", "/busy"));
    ASSERT_TRUE(busy.waitAnswers(1));
    EXPECT_EQ(busy.answer(0).body, "/busy");
}

} // namespace
