#pragma once
// The restart that makes a unit run what a programming stored: a unit of settings versions 1
// and 2 does so only on CMD_REBOOT, and a unit programmed from the unit list is told as well.
// The unit does not answer it, and one datagram lost on the LAN leaves it running its old
// settings with the login flag still set. So the restart is seen through the unit's status
// counters, which count every restart: they are read before it goes and again once the unit
// answers after it. A restart they do not show is sent once more; one they still do not show
// is said. A unit silent for a response time-out before the restart may be any unit once it
// answers again: the permit to write ends, and the restart goes once the unit answering is
// compared again, as every write after a permit's end does (UnitAsk).
#include "session/unitcounters.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/requests/unitask.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimer>

#include <functional>
#include <optional>

class KlnBp;

class UnitRestart : public QObject
{
    Q_OBJECT

public:
    explicit UnitRestart(QObject *parent = nullptr);

    struct Unit
    {
        QList<unitidentity::Identity> identities; // it answers as one of them
        bool countersGiven = true;   // its firmware gives the counters (1.2.0 on)
        bool closingRestarts = false; // the programming's closing command restarts it by design
        // Whether the road still holds the unit's login; without one (a road that claims
        // none, or a programming that sent the flag cleared) a restart goes only while the
        // unit's flag reads clear right before, since another tool may have logged in since.
        std::function<bool()> loginHeld;
        // Handed the reading that shows the restart did not come, before it goes again: the
        // login the road holds stands on with it.
        std::function<void(const UnitCounters &)> notRestartedShown;
        // The unit's counters as the road last read them, where it holds a login: a unit
        // that restarted since (a power dip after it stored) runs what it stored, and another
        // restart would only meet whoever logged in since.
        std::optional<UnitCounters> lastRead;
    };

    // Restarts the endpoint's unit. restarted(true) once its counters show the restart;
    // restarted(false) when nothing can tell: firmware without counters (the restart goes at
    // once), a unit silent past the bound after the restart left (down, as a restarting unit
    // is, or out of reach), or one that restarts by its closing command and is silent when its
    // restart is to go. notRestarted(why) when the restart cannot go or the unit still answers
    // unrestarted after the second one. Either comes later, never within the call.
    void start(KlnBp *endpoint, const Unit &unit, std::function<void(bool seen)> restarted,
               std::function<void(const QString &why)> notRestarted);
    void stop();
    bool running() const { return active; }
    // What the unit holds when the road is left now; empty when no restart is under way.
    QString heldIfBrokenOff() const;
    // A restart went, and the counters read before it could tell whether it came, but have
    // not shown it yet: the unit may run on unrestarted, with the login it holds.
    bool awaitsSight() const { return active && countersBefore && restartsSent > 0; }
    // What the road's status line says while the restart and its check run.
    static QString checkText();
    // What the road says once the restart went: that the unit is restarting; empty where the
    // counters could have shown it and the unit fell silent instead (notKnownText).
    QString wentText() const;
    // That nobody knows whether the unit restarted, with what to do: a notice until the user
    // acts, since nothing later on the status line says it again; empty when known.
    QString notKnownText() const;
    // When the programming's restart went (the first one; where the closing command restarts
    // the unit, when the check began).
    QTime wentAt() const { return restartAt; }

private:
    void readCountersBefore();
    void sendRestart();
    // The restart could not go (why): said as not restarted, or as not known where the unit
    // may be restarting by its closing command.
    void notSent(const QString &why);
    void readCountersAfter();
    void countersAfter(uint8_t *reply);
    void readCountersAgain();
    // Sends the restart where the road holds the login, else where the flag reads clear.
    void sendWhereAllowed();
    void finish(bool seen, const QString &notRestartedWhy = QString());

    UnitAsk ask;
    QTimer settle; // a restarting unit goes down: the counters are read once it had the time
    QPointer<KlnBp> endpoint;
    QList<unitidentity::Identity> units;
    std::function<void(bool seen)> restarted;
    std::function<void(const QString &)> notRestarted;
    std::function<bool()> loginHeld;
    std::function<void(const UnitCounters &)> notRestartedShown;
    std::optional<UnitCounters> lastRead;
    bool active = false;
    bool countersGiven = true;
    bool closingRestarts = false;
    bool countersBefore = false;
    // The counters before the restart answered in a way that cannot tell (asked once more):
    // a power dip since the unit stored may have ended the road's login.
    bool beforeUntold = false;
    // A reading after the restart that shows none may be a late copy of the answer before
    // it: only a second one in a row counts.
    bool notRestartedOnce = false;
    QElapsedTimer sinceRestart;
    QTime restartAt;
    bool unseen = false; // the last run ended silent where the counters could have told
    bool unseenSilent = false; // silent since a closing command that restarts it
    UnitCounters before;
    int restartsSent = 0;
    quint64 generation = 0;
};

namespace unitrestart {

// The road's words for a unit that took the programming and was not restarted.
QString notRestarted(const QString &why);
// What a unit holds whose restart was still to go when the road was left.
QString heldWithoutRestart();

} // namespace unitrestart
