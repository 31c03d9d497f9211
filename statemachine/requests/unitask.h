#pragma once
// The rule for every request outside the editing session's queue that expects the unit's
// answer (the firmware check's read, the release): it goes out, and after each wait without
// its answer it goes again, a bounded number of times, so that no road waits without an
// end. A frame that writes goes (again) only to the unit compared right before (UnitCheck),
// so it passes the endpoint's gate as every write does; so does a read whose answer a road
// takes as the unit's (Bounds::compared). When the tries are used up, or
// another unit answers, the road is told why, to say it. A write that no answer follows (the
// restart after a programming) goes the same way, once the road's permit has ended: it is
// done once it left. A write that the gate would hold back because the session holds no
// login of the unit now (a road that claims none, a login its own frame freed) goes only
// once the unit's login flag, read right before, is clear; set, it is another tool's, and
// the road is told so with nothing written.
#include "statemachine/editing/unitidentity.h"
#include "statemachine/login/unitcheck.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class KlnBp;

// How long a request is asked.
struct UnitAskBounds
{
    int sends = 3;
    int waitMs = 0; // each send's wait; 0: the unit's response time-out (scaled)
    // How long after a send its answer still counts (also while the next is compared or
    // sent, and after the last send's wait); 0: the send's own wait.
    int answerWithinMs = 0;
    // The unit answers the frame; else it is done once it left (the comparison before it is
    // what is asked again).
    bool answered = true;
    // A read whose answer is taken as the unit's: it goes, as a write does, only to the unit
    // compared right before, since another one may have come up at the address.
    bool compared = false;
};

class UnitAsk : public QObject
{
    Q_OBJECT

public:
    using Bounds = UnitAskBounds;
    // The packet (validated, unscrambled) that answers the frame; valid during the call.
    using Answered = std::function<void(uint8_t *reply)>;
    // The unit did not answer within the bounds, or another unit answers: why.
    using Failed = std::function<void(const QString &why)>;

    explicit UnitAsk(QObject *parent = nullptr);
    ~UnitAsk() override;

    // Sends frame (as built, scrambled when the protocol scrambles) to the endpoint's unit;
    // an ask under way is dropped. unit: whom a frame that writes (or a read asked compared)
    // is compared with before it goes. The outcome comes later, never within the call; a
    // frame that is not answered is answered with null.
    void ask(KlnBp *endpoint, const QByteArray &frame, Answered answered, Failed failed,
             const unitidentity::Identity &unit = {}, Bounds bounds = {});
    // The same for a unit that may be any of these.
    void ask(KlnBp *endpoint, const QByteArray &frame, Answered answered, Failed failed,
             const QList<unitidentity::Identity> &units, Bounds bounds);
    void stop();
    bool running() const { return bool(failed); }
    int sends() const { return sent; }
    // The last ask failed because another unit answered the comparison before a send.
    bool otherUnitAnswered() const { return otherUnit; }

private:
    void send();
    void transmit();
    // The gate admits the unit but holds back the write for the login.
    bool waitsForFlag() const;
    void readFlagThenTransmit();
    void replyRcvd(uint8_t *data);
    void timedOut();
    void fail(QString why, bool anotherUnit = false);
    // The tries are used up: fails once the last send's answer can no longer count.
    void failOnceAnswerWindowEnds(const QString &why);
    int waitMs() const;

    QPointer<KlnBp> endpoint;
    QHostAddress address; // the unit asked
    QByteArray frame;
    QByteArray plain;
    bool comparedFirst = false; // a write, or a read asked compared
    bool otherUnit = false;
    QList<unitidentity::Identity> units;
    Bounds bounds;
    Answered answered;
    Failed failed;
    QTimer timer;
    UnitCheck check;
    UnitAsk *flagRead = nullptr; // the read of the login flag before a write; a child
    QList<QMetaObject::Connection> replies;
    int sent = 0;
    bool awaiting = false; // the frame is out, its answer awaited
    QDeadlineTimer answerCounts; // until then an answer to the last send counts
    QString failing;             // why it fails once answerCounts ends
    quint64 generation = 0;
};
