#pragma once
// One client connection of QHttpServer (internal): feeds the client's bytes to
// http-parser, turns each request into a QHttpRequest/QHttpResponse pair, keeps one
// request in flight, writes the answers in order and closes as HTTP/1.1 asks. Bytes are
// read in bounded pieces and only while the parser can take them: a client that sends
// ahead of its answers waits in its own buffers. A streamed body is read in bounded pieces
// as the client takes them, and an answer the client takes nothing of for the send
// time-out ends the connection.
#include "platform/http/qhttpfwd.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <http_parser.h>
#include <memory>

class QIODevice;

namespace qhttp {
namespace server {

class TcpStream;

class QHttpConnection : public QObject
{
    Q_OBJECT
public:
    // Takes the stream.
    QHttpConnection(TcpStream *stream, QHttpServer *server);
    ~QHttpConnection() override;

    // Called by QHttpResponse::end(): writes the answer of the request in flight, its body
    // given whole or, with source, bodySize bytes read from source as they go out.
    void sendResponse(QHttpResponse *response, const QByteArray &body, std::unique_ptr<QIODevice> source,
                      qint64 bodySize);
    // The server stops: finish the request in flight (if any), then close.
    void stopAfterCurrent();
    bool isGone() const { return m_gone; }
    // Neither gone nor closing.
    bool isActive() const { return !m_gone && !m_lingering; }
    // Active with no request announced (possibly part of one received).
    bool isIdle() const { return isActive() && m_exchange == Exchange::None; }
    // Milliseconds since the connection was accepted.
    qint64 ageMs() const { return m_age.elapsed(); }
    // A complete request waits for its handler's answer; heldMs tells since when.
    bool isHeld(qint64 *heldMs) const;
    // The body of a request is still coming from the client, and no answer is going out.
    bool isReceivingBody() const
    {
        return isActive() && m_inMessage && !m_inHead
            && (m_exchange == Exchange::Active || m_exchange == Exchange::Finished);
    }
    // Milliseconds since the client's last byte arrived.
    qint64 quietMs() const { return m_lastInput.elapsed(); }

    // Where a transfer under way stands: a request body coming in, or an answer going out
    // whose bytes wait for the client.
    struct Transfer
    {
        qint64 stalledMs; // since its last byte moved
        int percentDone;  // of the body or answer; 0 for a body of unknown length
        // It moved a byte within the last second, and a request body comes fast enough to be
        // complete within the request time-out; a chunked one, whose length is not
        // announced, as though it were as long as the largest body taken.
        bool progressing;
    };
    // False when no transfer is under way.
    bool transfer(Transfer *out) const;
    // Makes room for a newer connection: closes, answering 503 to a request begun and not
    // yet answered, also one its handler holds.
    void evict();
    // Bytes read from the client and not yet parsed.
    qint64 bufferedBytes() const { return m_in.size() - m_inPos; }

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

    void onReadable();
    void onBytesWritten();
    void onIdleTimeOut();
    void onHeadTimeOut();
    void onRequestTimeOut();
    void onAnswerTimeOut();
    void onSendTimeOut();
    // Hands the next pieces of a streamed body to the stream while it has room.
    void pumpBody();
    bool answerPending() const;
    // An answer is going out, or the request is complete and its handler has not answered
    // yet: the wait is on our side, so the idle time-out does not apply.
    bool waitingForAnswer() const;
    // The peer has gone or the socket failed: done() (queued) for the request in flight.
    void onGone();

    bool parsing() const { return HTTP_PARSER_ERRNO(&m_parser) == HPE_OK; }
    void feed();
    // Reads only what the parser can take now; otherwise only watches for the client's end.
    void updateReading();
    // While the head of a request is coming, its deadline runs; while any of a request is
    // still to come from the client, the whole request's deadline runs.
    void updateDeadlines();
    void runDeadline(QTimer &timer, int limit);
    // The client sends no more and every byte it sent is parsed.
    void clientEnded();
    // Reads and discards after our side has closed.
    void drainLingering();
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

    TcpStream *m_stream;
    QHttpServer *m_server;
    http_parser m_parser;
    QByteArray m_in;               // the piece read last; parsed up to m_inPos
    int m_inPos = 0;
    bool m_stalled = false;        // the parser waits and the client has sent more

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
    bool m_inHead = false;         // between message begin and headers complete
    QElapsedTimer m_messageClock;  // since the request's first byte
    QElapsedTimer m_lastInput;     // since the client's last byte
    QElapsedTimer m_age;           // since the connection was accepted
    QElapsedTimer m_heldSince;     // since the request in flight was complete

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
    std::unique_ptr<QIODevice> m_bodySource; // the rest of a streamed body
    qint64 m_bodyLeft = 0;         // its bytes still to read
    qint64 m_answerSize = 0;       // head and body of the answer going out
    qint64 m_answerStart = 0;      // the stream's bytes sent when it began

    // The connection.
    bool m_closing = false;        // no further requests
    bool m_lingering = false;      // our side closed; discarding input
    bool m_gone = false;           // connection ended, descriptor closed
    bool m_inParse = false;
    bool m_deleteWanted = false;
    QTimer m_idleTimer;
    QTimer m_headTimer;
    QTimer m_requestTimer;
    QTimer m_answerTimer;
    QTimer m_sendTimer;
    QTimer m_lingerTimer;
};

} // namespace server
} // namespace qhttp
