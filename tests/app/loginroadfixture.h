#pragma once
// The fixture of the login road tests: two engineers on one LAN, each with a tool, one unit.
// This Tarn takes a road of its own with the unit, and the other engineer's tool logs in to
// the unit at some moment on the way; the other tool's flag must stay set, and no release of
// this Tarn may reach the unit. The fixture starts the simulated unit, the program and its
// REST client, lets the other tool claim, and checks its login.
//
// A file of login roads derives a parameterised test from LoginRoadTest with a table of
// roads (name, the unit's settings version, and a loopback host no other road test uses),
// sets macBlock in its constructor, and in its case:
//
//     SimUnitProcess *unit = startRoad(c.host, c.version);
//     ASSERT_NE(unit, nullptr);
//     ... this Tarn's road up to the moment ...
//     ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));
//     ... this Tarn's road on ...
//     expectNoReleaseToCome(*unit, "after ...");
#include "tests/app/restroad.h"

#include <QByteArray>
#include <QString>

#include <string>

class KL_EditSettings;
class SimUnitProcess;

class LoginRoadTest : public RestToolTest
{
protected:
    LoginRoadTest() { timerScale = 0.25; }

    // "<type> <subtype>" of the claim and of the release of a unit of that settings version,
    // as the simulated unit's commands name a frame.
    static QString claimKind(int version);
    static QString releaseKind(int version);

    // "02:AB:00:00:<macBlock>:<host>": each file of road tests has a block of its own.
    QString unitMac(int host) const;
    // A simulated unit of the road on loopbackAddress(host), with a login password unless it
    // is empty; null when it did not start.
    SimUnitProcess *startRoadUnit(int host, int version, const QString &password = QString());
    // The program and its REST client, once every unit of the road runs.
    void startTarn();
    // The road's one unit, then the program and its REST client.
    SimUnitProcess *startRoad(int host, int version, const QString &password = QString());

    // Releases that reached the unit: CMD_STOP_CONFIG, or for versions 1 and 2 a PUT_SYSTEM
    // that carries the login flag alone (a programming's PUT_SYSTEM carries every system
    // setting).
    static int releasesSent(SimUnitProcess &unit, int version);
    // Frames that could clear the flag: CMD_STOP_CONFIG, or every PUT_SYSTEM on versions 1
    // and 2.
    static int flagWritesSent(SimUnitProcess &unit, int version);
    static int claimsSent(SimUnitProcess &unit);
    // Frames that write the unit among those it received from the index on.
    static int writesFrom(SimUnitProcess &unit, int first);
    // The editing session's state.
    KL_EditSettings *edit() const;

    // The other engineer's tool logs in to the unit; what this Tarn has sent the unit until
    // then is kept for the checks below.
    void otherToolClaims(SimUnitProcess &unit, int version);
    // The checks since the other tool logged in; `when` ends a failure's message.
    // Its flag is still set.
    void expectFlagKept(SimUnitProcess &unit, const char *when = "");
    // No release of this Tarn has reached the unit.
    void expectNoRelease(SimUnitProcess &unit, const char *when = "");
    // Both.
    void expectOtherLoginKept(SimUnitProcess &unit, const char *when = "");
    // Both, once a release that Tarn might still send has had the time to reach the unit
    // (the wait ends early on one).
    void expectNoReleaseToCome(SimUnitProcess &unit, const char *when = "");
    // No frame that could clear the flag (flagWritesSent) has reached the unit.
    void expectNoFlagWrite(SimUnitProcess &unit, const char *when = "");
    void expectNoClaim(SimUnitProcess &unit, const char *when = "");

    // The unit is searched for and selected; its login reads the unit's password and waits
    // for the user's.
    void loginWaitsForPassword(SimUnitProcess &unit, const QString &mac);
    // The unit is searched for and selected, its session is ready, and its counters were read
    // in the session since: what Tarn knows of its login can tell a restart from then on.
    void loggedInWithCounters(const QString &mac);
    // How often the simulated unit has restarted.
    static int restartsOf(SimUnitProcess &unit);
    // The unit has reported a line that matches, at least that often.
    static bool reported(SimUnitProcess &unit, const QString &pattern, int atLeast = 1);

    QString statusLine() const;
    bool waitsForSelection() const;
    // "in <the machine's active state>", for a failure's message.
    std::string inState() const;
    // Selected until the answer is no longer "not handed over yet"; its status.
    int selectUntilAnswered(const QString &mac, const QByteArray &body = "{}", int boundMs = 20000);
    // A POST with an empty JSON body, for a request whose answer is read later.
    QByteArray postRequest(const QByteArray &target) const;

    int macBlock = 0;
    // What this Tarn had sent the unit when the other tool logged in.
    int claimedVersion = 0;
    int releasesBefore = 0;
    int flagWritesBefore = 0;
    int claimsBefore = 0;
};
