/*
 * Plays back prepared HTTP answers to TCP clients, byte for byte. The constructor passes new
 * connections to serve(), which gathers the request head, notes its path in requests and sends
 * what answers holds for it. Builders such as ok() and cutOff() just compose bytes, so a test must
 * hand them to answer() before the request's head is complete. hostAndPort() and url() need a
 * successful listen() first.
 */
#include "tests/update/scriptedhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool ScriptedHttpServer::listen(const QString &address)
{
    // Port 0 lets the system pick a free port; hostAndPort() reads it back.
    return server.listen(QHostAddress(address), 0);
}

QString ScriptedHttpServer::hostAndPort() const
{
    return QStringLiteral("%1:%2").arg(server.serverAddress().toString()).arg(server.serverPort());
}

QString ScriptedHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://") + hostAndPort() + path;
}

void ScriptedHttpServer::answer(const QString &path, const Answer &scripted)
{
    answers.insert(path, scripted);
}

ScriptedHttpServer::Answer ScriptedHttpServer::ok(const QByteArray &body)
{
    return {"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

ScriptedHttpServer::Answer ScriptedHttpServer::status(int code, const QByteArray &reason, const QByteArray &body)
{
    return {"HTTP/1.1 " + QByteArray::number(code) + ' ' + reason + "\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

ScriptedHttpServer::Answer ScriptedHttpServer::redirect(const QString &location)
{
    return {"HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() + "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved"};
}

ScriptedHttpServer::Answer ScriptedHttpServer::cutOff(const QByteArray &body, int announced)
{
    return {"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n" + body};
}

ScriptedHttpServer::Answer ScriptedHttpServer::silent()
{
    // With no bytes and keepOpen set, serve() neither writes nor closes, so the client waits until
    // it gives up.
    return {QByteArray(), true, 0};
}

void ScriptedHttpServer::serve(QTcpSocket *socket)
{
    // One request per connection; its head ends with an empty line.
    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
        // readAll() has emptied the socket, so the partial head is kept on it for the next
        // readyRead.
        socket->setProperty("head", head);
        return;
    }
    // Later bytes, such as a request body, must not trigger a second answer.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');

    const QString path = QString::fromLatin1(requestLine.value(1));
    requests.append(path);
    const Answer scripted = answers.value(path, status(404, "Not Found", "no such file"));

    if (scripted.dribbleMs > 0) {
        // The head at once, the body one byte at a time.
        const int bodyAt = scripted.bytes.indexOf("\r\n\r\n") + 4;
        socket->write(scripted.bytes.left(bodyAt));
        // As the socket's child the timer dies with it when the client leaves early.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<int>(bodyAt);
        connect(timer, &QTimer::timeout, socket, [socket, timer, scripted, sent] {
            // The close comes one tick after the last byte: a 3-byte body at 10 ms is written at
            // about 10, 20 and 30 ms and closed at 40.
            if (*sent >= scripted.bytes.size()) {
                timer->stop();
                if (!scripted.keepOpen)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(scripted.bytes.mid((*sent)++, 1));
        });
        timer->start(scripted.dribbleMs);
        return;
    }
    socket->write(scripted.bytes);
    // disconnectFromHost() lets pending bytes go out before it closes.
    if (!scripted.keepOpen)
        socket->disconnectFromHost();
}
