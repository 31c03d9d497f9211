#pragma once
// A small HTTP server on a loopback address for download tests. Every path gets a scripted
// answer that is written out byte for byte, so a test can send exactly what a broken or
// slow server would: a short body, a wrong length, a redirect, or nothing at all.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QByteArray bytes;       // status line, headers and body, as sent
        bool keepOpen = false;  // leave the connection open after the bytes
        int dribbleMs = 0;      // above 0: the body one byte at a time, this far apart
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr);

    bool listen(const QString &address);
    // "address:port", the form of TarnConfig::downloadHost.
    QString hostAndPort() const;
    QString url(const QString &path) const;

    // The answer to a request for path (with its query); other paths get 404.
    void answer(const QString &path, const Answer &answer);

    static Answer ok(const QByteArray &body);
    static Answer status(int code, const QByteArray &reason, const QByteArray &body = QByteArray());
    static Answer redirect(const QString &location);
    // Headers announcing `announced` bytes, then only the body given, then the close.
    static Answer cutOff(const QByteArray &body, int announced);
    // Accepts the request and never answers.
    static Answer silent();

    QStringList requests; // the paths asked for, in order

private:
    void serve(class QTcpSocket *socket);

    QTcpServer server;
    QHash<QString, Answer> answers;
};
