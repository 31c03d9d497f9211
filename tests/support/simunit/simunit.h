#pragma once
// The simulated unit on the network: listens on its address (and on the shared discovery
// address when it has one), splits each datagram into its packets, reports every frame on
// the control channel, hands requests to the dispatcher and sends the answers, always from
// its own address, as the current scenario says.
#include "simunitconfig.h"
#include "simunitdispatcher.h"
#include "simunitweather.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

enum class SimReplyMode {
    Normal,           // answer as a unit does
    Silent,           // never answer
    Nack,             // answer every request but the discover with RESP_NACK
    Damaged,          // answer with a wrong checksum
    Foreign,          // answer from the foreign address
    Broadcast,        // answer to the broadcast address
    WrongDestination, // answer with another tool's address in the destination field
};

class SimUnit : public QObject
{
    Q_OBJECT

public:
    // report receives each line for the control channel.
    SimUnit(SimUnitConfig &config, std::function<void(const QString &)> report, QObject *parent = nullptr);

    bool start(QString *error);
    // Handles every datagram already waiting at its sockets, so that all that reached the
    // unit before a control command is reported before that command's answer.
    void readWaitingDatagrams();
    SimUnitDispatcher &dispatcher() { return requestDispatcher; }

    // Sees every frame the unit takes, before it is handled (the second tool's witness).
    std::function<void(const uint8_t *frame)> frameTaken;
    // The link between the tool and the unit drops now: nothing reaches the unit for ms.
    void dropLinkFor(int ms);

    SimReplyMode mode = SimReplyMode::Normal;
    int replyDelayMs = 0;
    // The answer to the next request of this type and subtype (-1: any) goes out ms later.
    // Answers keep their order, as a unit that works through its requests one by one
    // answers: those after a late one wait for it.
    void answerLateOnce(int ms, int type = -1, int subtype = -1);
    // The answer to the next request of this type and subtype is held until the tool asks
    // it again (after its time-out, however long that took): then it goes out, the answer
    // to the repeat right after it.
    // With onAnyRequest, the unit's next request of any kind but a search lets it go.
    void answerWhenAskedAgain(int type, int subtype, bool onAnyRequest = false);
    // The answer held by answerWhenAskedAgain goes out now, as if the tool had asked again
    // (nothing happens when none of that type and subtype is held).
    void releaseHeldAnswer(uint8_t type, uint8_t subtype) { releaseHeldAnswerOn(type, subtype); }
    // From the next request of this type and subtype on, the unit is silent (mid-session).
    void silenceAt(int type, int subtype);
    // From the next request of this type and subtype on, the unit takes no request for ms
    // (they are lost, not answered late), then answers again.
    void silenceFor(int ms, int type, int subtype, int nth = 1);
    // The nth next request of this type and subtype is taken, but its answer is lost; then
    // the unit takes no request for silentMs.
    void loseAnswerAt(int type, int subtype, int nth = 1, int silentMs = 0);
    // The next count requests of this type and subtype are refused with RESP_NACK.
    void nackAt(int type, int subtype, int count);
    // The next request of this type and subtype gets a RESP_ACK at once, before its own
    // answer: an acknowledgement that belongs to no request, as a duplicated one would.
    void strayAckAt(int type, int subtype);
    // The nth next request of this type and subtype is lost on its way in: never taken.
    void dropRequestAt(int type, int subtype, int nth = 1, int times = 1)
    {
        dropRequest = {true, type, subtype, nth - 1};
        dropRepeats = times - 1;
    }
    // The answer to the nth next request of this type and subtype reaches the tool twice, as
    // a network that doubles a datagram delivers it: the copy right behind it, or late, as a
    // copy that took a slower way: it goes out as the tool's next request comes in (or, with
    // sameKind, its next request of this kind), before that request is answered, however
    // the two sides' timers fall.
    void doubleAnswerAt(int type, int subtype, int nth = 1, bool copyLate = false, bool sameKind = false)
    {
        doubleAnswer = {true, type, subtype, nth - 1};
        doubleCopyLate = copyLate;
        lateCopyOnSameKind = sameKind;
    }
    // The tool that asked last (the address in its discover, else the sender).
    QHostAddress toolAddress;
    // The network between the unit and the tool, both ways (calm unless told).
    SimUnitWeather weather;

    // Sends bytes as they are (no scrambling) from the unit's address (or from `from`) to
    // the tool's receive port (or to `to`), into the weather. False when nothing could be
    // sent (in calm weather; otherwise a datagram under way counts as sent).
    bool sendRaw(const QByteArray &bytes, const QHostAddress &from = QHostAddress(),
                 const QHostAddress &to = QHostAddress());
    // Builds a 9-byte packet of the given type and subtype to the tool, scrambled when the
    // unit scrambles, and sends it unasked.
    bool sendUnsolicited(uint8_t type, uint8_t subtype);

private:
    void readDatagrams(QUdpSocket &receiver);
    // at: the local address the datagram arrived at (the unit's or the discovery address).
    void handleDatagram(QByteArray bytes, const QHostAddress &from, const QHostAddress &at);
    void handleFrame(const uint8_t *frame, int length, const QHostAddress &from, const QHostAddress &at);
    void sendReplies(const SimReplies &plain);
    bool writeNow(const QByteArray &bytes, const QHostAddress &from, const QHostAddress &destination);
    QByteArray finishForSending(QByteArray plain) const;
    void setDestinationForReplies();

    SimUnitConfig &config;
    std::function<void(const QString &)> report;
    // The delay of the answer to this frame, using up a pending late answer that matches it.
    int replyDelayFor(uint8_t type, uint8_t subtype);
    // The held answer that replyDelayFor used up lets go at any next request.
    bool heldOnAnyRequest = false;

    SimUnitDispatcher requestDispatcher;
    struct LateAnswer
    {
        bool armed = false;
        int ms = 0; // heldMs: until asked again
        int type = -1;
        int subtype = -1;
        bool onAnyRequest = false;
    } lateAnswer;
    static constexpr int heldMs = -1;
    // The request whose answer is held until it comes again; type -1 while none is.
    struct HeldRequest
    {
        int type = -1;
        int subtype = -1;
        bool onAnyRequest = false;
    } held;
    // A repeat of the held request lets its answer, and those waiting behind it, go.
    void releaseHeldAnswerOn(uint8_t type, uint8_t subtype);
    struct Silence
    {
        bool armed = false;
        int type = -1;
        int subtype = -1;
    } silence;
    struct SilenceFor
    {
        bool armed = false;
        int ms = 0;
        int type = -1;
        int subtype = -1;
        int before = 0; // frames of the kind still answered first
    } silenceWhile;
    qint64 silentUntilMs = 0;
    struct NackAt
    {
        int count = 0;
        int type = -1;
        int subtype = -1;
    } nackNext;
    struct LoseAnswer
    {
        bool armed = false;
        int type = -1;
        int subtype = -1;
        int skip = 0; // matching requests answered before the one lost
        int silentMs = 0;
    } loseAnswer;
    struct StrayAck
    {
        bool armed = false;
        int type = -1;
        int subtype = -1;
    } strayAck;
    void sendStrayAckFor(uint8_t type, uint8_t subtype);
    // A fault armed for the nth next request of one type and subtype.
    struct OnceAt
    {
        bool armed = false;
        int type = -1;
        int subtype = -1;
        int skip = 0; // matching requests passed before the one it is armed for
        // True once, for the request it was armed for.
        bool fires(uint8_t requestType, uint8_t requestSubtype)
        {
            if (!armed || type != requestType || subtype != requestSubtype || skip-- > 0)
                return false;
            armed = false;
            return true;
        }
    };
    OnceAt dropRequest;
    int dropRepeats = 0; // matching requests lost right after the one dropRequest fires for
    OnceAt doubleAnswer;
    bool doubleCopyLate = false;
    // The late copy of a doubled answer, until the tool's next request (of its kind).
    SimReplies lateCopy;
    bool lateCopyOnSameKind = false;
    int lateCopyType = -1;
    int lateCopySubtype = -1;
    // Answers waiting for their time, in the order they go out.
    struct PendingAnswer
    {
        qint64 dueMs;
        SimReplies replies;
    };
    void sendDueAnswers();
    QList<PendingAnswer> pendingAnswers;
    QTimer answerTimer;
    QElapsedTimer clock;
    QUdpSocket socket;
    QUdpSocket discoverySocket; // bound only with a discovery address
    quint64 datagramCount = 0;
};
