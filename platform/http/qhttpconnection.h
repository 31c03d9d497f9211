#pragma once
// One client connection of QHttpServer (internal): feeds the socket's bytes to
// http-parser, turns each request into a QHttpRequest/QHttpResponse pair, keeps one
// request in flight, writes the answers in order and closes as HTTP/1.1 asks.
#include "platform/http/qhttpfwd.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <http_parser.h>

class QTcpSocket;

namespace qhttp {
namespace server {

class QHttpConnection : public QObject
{
    Q_OBJECT
public:
    QHttpConnection(QTcpSocket *socket, QHttpServer *server);
    ~QHttpConnection() override;

    // Called by QHttpResponse::end(): writes the answer of the request in flight.
    void sendResponse(QHttpResponse *response, const QByteArray &body);
    // The server stops: finish the request in flight (if any), then close.
    void stopAfterCurrent();
    bool isGone() const { return m_gone; }

private:
    // Where the request in flight stands.
    enum class Exchange {
        None,     // no request announced
        Active,   // announced, not yet answered
        Writing,  // answered, bytes still going out
        Finished  // answer out and done(); the rest of its body is being discarded
    };

    static int cbMessageBegin(http_parser *p);
    static int cbUrl(http_parser *p, const char *at, size_t len);
    static int cbHeaderField(http_parser *p, const char *at, size_t len);
    static int cbHeaderValue(http_parser *p, const char *at, size_t len);
    static int cbHeadersComplete(http_parser *p);
    static int cbBody(http_parser *p, const char *at, size_t len);
    static int cbMessageComplete(http_parser *p);
    static const http_parser_settings &parserSettings();

    int onMessageBegin();
    int onUrl(const char *at, size_t len);
    int onHeaderField(const char *at, size_t len);
    int onHeaderValue(const char *at, size_t len);
    int onHeadersComplete();
    int onBody(const char *at, size_t len);
    int onMessageComplete();
    bool countHeaderBytes(size_t len);

    void onReadyRead();
    void onBytesWritten();
    void onIdleTimeOut();
    void onAnswerTimeOut();
    // An answer is going out, or the request is complete and its handler has not answered
    // yet: the wait is on our side, so the idle time-out does not apply.
    bool waitingForAnswer() const;
    // The peer has gone or the socket failed: done() (queued) for the request in flight.
    void onGone();

    void feed();
    void scheduleFeed();
    void parseFailed(http_errno err);
    // Answers status with "Connection: close" in place of the handler (or with no
    // request announced yet), then closes.
    void fail(int status);
    void writeAnswer(const QByteArray &bytes, bool closeAfter);
    void answerWritten();
    // Stops sending (FIN), reads and discards until the peer closes or a short time passes.
    void closeGracefully();
    QByteArray buildHead(int status, THeaderList headers, qint64 bodySize, bool close) const;
    QString peer() const;
    // The server's category, read at each line so that a change applies at once.
    TLoggingCategory logCategory() const;

    QTcpSocket *m_socket;
    QHttpServer *m_server;
    http_parser m_parser;
    QByteArray m_pending;          // bytes read but not yet parsed (parser paused)

    // The message being parsed.
    QByteArray m_url;
    QByteArray m_field;
    QByteArray m_value;
    bool m_lastWasValue = false;
    THeaderList m_headers;
    qint64 m_headerBytes = 0;
    qint64 m_bodyBytes = 0;
    qint64 m_maxBody = 0;
    int m_errorStatus = 0;         // status chosen by a callback that stopped the parser
    bool m_inMessage = false;      // between message begin and message complete

    // The request in flight.
    Exchange m_exchange = Exchange::None;
    QPointer<QHttpRequest> m_request;
    QPointer<QHttpResponse> m_response;
    bool m_messageComplete = false;
    bool m_keepAlive = true;
    bool m_expectContinue = false;
    bool m_continueSent = false;
    bool m_headRequest = false;
    bool m_closeAfter = false;     // close once the answer is out

    // The connection.
    bool m_closing = false;        // no further requests
    bool m_lingering = false;      // our side closed; discarding input
    bool m_gone = false;           // socket disconnected
    bool m_inParse = false;
    bool m_feedQueued = false;
    bool m_deleteWanted = false;
    QTimer m_idleTimer;
    QTimer m_answerTimer;
    QTimer m_lingerTimer;
};

} // namespace server
} // namespace qhttp
