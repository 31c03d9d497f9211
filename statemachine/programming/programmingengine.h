#pragma once
// One programming of a unit: its frames go out one at a time, in their order, each answered
// before the next goes. The unit's answers name no request, and a unit can restart without
// a word and forget what it took, so only a clean pass counts: every frame sent once and
// answered in turn. A refused frame goes again in its place (maxNacks refusals in a row are
// borne; one more ends the programming). A frame left without an answer for a response
// time-out, an acknowledgement that fits no frame in flight, or an answer that does not
// confirm voids the pass: the engine waits until the unit has said nothing for a full
// response time-out, so that no late answer can be taken for a new frame, and starts again
// from the opening frame, at most maxPasses passes. A unit that answers nothing from one void
// to the next time-out is given up: a silent unit is given up four response time-outs after
// its last answer (the opening request of the new pass waits two).
//
// The pass's opening request (the unit's fixed settings, which name what they hold and
// change nothing) is asked again once when its answer does not come, as a read-back is,
// before the pass is void: one lost datagram costs a response time-out, not a pass, and
// right after a void it does not end the programming. Its answer is the road's to compare,
// which grants the permit to write the unit; a wait that ended the permit since (a
// read-back's, past a response time-out) has the unit compared again, by the same request,
// before the next write.
//
// An acknowledgement too many can also fill the place of a write that was lost (a doubled
// one, with the next write lost on its way), or of the command that makes the unit store.
// So once the unit took that command (CMD_PROG_SETTINGS or CMD_STOP_SETTINGS, the first of
// them), each group written is read back, once, and compared with what its last write
// carried: the unit's data answers name what they hold, and it answers with what it stored.
// A unit that does not hold it voids the pass. An acknowledgement that comes while a
// read-back is in flight was still owed, or is a copy: it voids the pass as well. A unit
// may restart once it stored, and is silent meanwhile: a read-back left unanswered is asked
// again every readBackRepeatMs (a GET changes nothing), so it is answered as soon as the
// unit is back, for at most maxQuietWaits response time-outs; then the pass is void. The
// answer to an earlier copy names the group it reads, so it is never taken for another's.
//
// One acknowledgement too many (a duplicated one, or one that answers nothing) would be
// taken for the answer of the frame in flight, and every later answer for the frame after
// its own, the closing command's last of all. So once the last frame is taken, the closing
// check goes out: a request the unit answers with data, after every answer it still owes.
// An acknowledgement or refusal that comes before the check's answer belonged to a frame
// already counted as answered, and voids the pass. A unit that says nothing at all for a
// response time-out after its last answer owed nothing more (a unit that stores and restarts
// on the closing command does not answer the check).
#include "frame/tarnconstants.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class KlnBp;

class ProgrammingEngine : public QObject
{
    Q_OBJECT

public:
    // RESP_NACK answers in a row to one frame that are still borne.
    static constexpr int maxNacks = 4;
    // Passes of one programming, the first included.
    static constexpr int maxPasses = 3;
    // A unit that goes on answering after a void for this many response time-outs never
    // becomes quiet: the programming fails.
    static constexpr int maxQuietWaits = 3;
    // An unanswered read-back is asked again this often (ms, scaled).
    static constexpr int readBackRepeatMs = 500;
    // Sends of a pass's opening request, each waiting a response time-out.
    static constexpr int openingSends = 2;

    using Category = const QLoggingCategory &(*)();
    explicit ProgrammingEngine(Category category, QObject *parent = nullptr);

    // The endpoint the frames go through; its sockets are made anew after a time-out.
    void setEndpoint(KlnBp *endpoint);
    KlnBp *endpoint() const;
    // Where the unit's session records that a programming of it sent a change the unit may
    // have taken (null: nowhere). Each programming sets it once it sends one and reads it as
    // it starts: one broken off before its own changes went out does not say the unit holds
    // its old values when an earlier one's may be there.
    void setChangesRecord(bool *record) { changesRecord = record; }

    // Programs these frames (as they go to the unit, scrambled when the protocol scrambles);
    // a programming under way is abandoned. With quietFirst the first pass waits, as after a
    // void, until the unit has said nothing for a response time-out.
    void start(const QList<QByteArray> &frames, bool quietFirst = false);
    // The request sent once the last frame is taken (as it goes to the unit); answered by a
    // data packet, never by an acknowledgement. Empty: none, the programming is done when
    // the last frame is taken (right where no acknowledgement can be taken for another's).
    void setClosingCheck(const QByteArray &frame) { closingCheck = frame; }
    // Abandons the programming under way, without a word.
    void stop();
    bool running() const { return active; }

    // A packet from the unit, validated and unscrambled; valid during the call. True when the
    // programming took it: as an answer, or dropped while a programming runs.
    bool take(const uint8_t *packet);

    // Passes begun in the current or last programming.
    int passes() const { return passCount; }
    // The command that makes the unit keep what it was sent went out in this programming: the
    // unit may have stored and restarted by design since.
    bool closingSent() const { return closingCommandSent; }

    // What the unit may hold if the programming under way were broken off now, as a sentence
    // for the log and the terminal: its old values until a frame that changes them went
    // out (of this programming or, by the record, an earlier one), then the new values or
    // the old (or part of the changes) until a clean pass confirmed them. Empty when no
    // programming that changes the unit is under way.
    QString heldIfBrokenOff() const;
    // The sentence for a programming broken off before any of its frames went out, after
    // earlier ones that did or did not send changes.
    static QString heldBeforeAnyFrame(bool earlierChangesSent);

    // The response time-out, scaled, in ms.
    static int responseTimeoutMs();

signals:
    // A frame went out (unscrambled).
    void frameSent(const QByteArray &plain);
    // The unit took the frame; reply is its answer, valid during the call.
    void answered(const QByteArray &frame, const uint8_t *reply);
    // The unit, read back, holds what the write (as built) wrote.
    void writeHeld(const QByteArray &write);
    // Every frame was taken in one clean pass.
    void done();
    // The programming ended without success; why is the status line's text.
    void failed(const QString &why);

private:
    // The frames of every pass: these, with the read-backs before the closing command.
    void setFrames(const QList<QByteArray> &programFrames);
    // The read-back in flight was answered: true when the unit holds what was written, else
    // the pass is void.
    bool holdsWhatWasWritten(const uint8_t *reply);
    void startPass();
    void sendCurrent();
    // Sends the frame and waits waitMs (-1: a response time-out) for its answer; with now,
    // even while the endpoint still waits for the answer to what went before.
    void sendFrame(const QByteArray &frame, int waitMs = -1, bool now = false);
    // True when the frame in flight reads back a write.
    bool readingBack() const { return inFlight && !writtenBy.at(index).isEmpty(); }
    // True when the frame in flight is the pass's opening request for the fixed settings, or
    // that request sent again to compare the unit before a write.
    bool opening() const;
    // Why the gate would not let the frame in turn go now (the permit ended, or the login is
    // not this Tarn's and its flag was not read clear); empty when it may, or it only reads.
    QString heldBack() const;
    bool permitEnded() const;
    // The pass opens with the request for the unit's fixed settings, which the road compares.
    bool opensWithComparison() const;
    // The frame whose answer is awaited.
    const QByteArray &inFlightFrame() const { return comparing ? frames.at(0) : current(); }
    // The read-back or opening request in flight went unanswered: asks it again; false once
    // its time is up.
    bool askAgain();
    // The last frame is taken: the check goes out, or the programming is done.
    void lastFrameTaken();
    void takeWhileChecking(const uint8_t *packet);
    // Data that answers no frame in flight is dropped, said as it came.
    void dropNotAwaited(const uint8_t *packet) const;
    // A response, or data that answers a frame of the programming or its closing check.
    bool mayAnswerAFrame(const uint8_t *packet) const;
    void finish();
    void responseTimedOut();
    void quietReached();
    // The pass cannot count any more: wait for quiet, then begin anew, or fail with the
    // text failure (naming the current frame) when it was the last pass.
    void voidPass(const char *reason, const char *failure);
    void fail(const QString &why);
    // The frame's name for the status line, and what the unit may hold after a failure.
    QString failureText(const char *what) const;
    const QByteArray &current() const { return frames.at(index); }

    Category category;
    QPointer<KlnBp> klnBp;
    QList<QByteArray> frames;
    QList<QByteArray> writtenBy; // for a read-back, the write it checks; else empty
    QByteArray closingCheck;
    int index = 0;
    bool active = false;
    bool inFlight = false;
    bool checking = false;     // the closing check is in flight
    bool comparing = false;    // the opening request again, before the write in turn
    bool quiet = false;        // waiting for the unit to have said nothing for a time-out
    bool voided = false;       // a pass of this programming was voided
    bool heardSinceVoid = false;
    bool partMayBeHeld = false; // a settings frame with more behind it went out
    bool changeSent = false;    // a frame that changes what the unit holds went out
    bool closingCommandSent = false;
    bool earlierChangeSent = false; // by the record, as this programming started
    bool *changesRecord = nullptr;
    int nacks = 0;
    QElapsedTimer askClock; // since the read-back or opening request in flight was first asked
    int readBackRenewals = 0;    // response time-outs of it after which the sockets were made anew
    int passCount = 0;
    quint64 generation = 0;
    QTimer responseTimer;
    QTimer quietTimer;
    QElapsedTimer sinceVoid;
};
