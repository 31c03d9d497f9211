/*
 * Runs Tarn inside the test process against simulated units and judges a login by the frames each
 * unit reports having received. A road starts with the unit, then Tarn and its REST client; the
 * helpers that use the app or the client need both to exist. Checks about another tool's login
 * compare the unit's current frame counts with those stored when that tool claimed it, so the
 * claim has to come first.
 */
#include "tests/app/loginroadfixture.h"

#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "endpoint/unitwritegate.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/login/unitrelease.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QRegularExpression>
#include <QStateMachine>
#include <QStatusBar>
#include <QTest>

// Gives the frame kind as "type subtype" in decimal. Up to version 2 a claim is a write of the
// system settings, the same kind as a release, so there the kind alone does not tell the two
// apart.
QString LoginRoadTest::claimKind(int version)
{
    return version > 2 ? QStringLiteral("%1 %2").arg(TP_COMMAND).arg(CMD_START_CONFIG)
                       : QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_SYSTEM);
}

QString LoginRoadTest::releaseKind(int version)
{
    return version > 2 ? QStringLiteral("%1 %2").arg(TP_COMMAND).arg(CMD_STOP_CONFIG)
                       : QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_SYSTEM);
}

// Both numbers become two hex digits, and the whole text is upper-cased at the end: block 0x13 and
// host 10 give 02:AB:00:00:13:0A.
QString LoginRoadTest::unitMac(int host) const
{
    return QStringLiteral("02:AB:00:00:%1:%2")
        .arg(macBlock, 2, 16, QLatin1Char('0'))
        .arg(host, 2, 16, QLatin1Char('0'))
        .toUpper();
}

SimUnitProcess *LoginRoadTest::startRoadUnit(int host, int version, const QString &password)
{
    return startUnitAs(host, unitMac(host), version, password);
}

void LoginRoadTest::startTarn()
{
    app = startTool();
    rest = std::make_unique<restroad::Rest>(httpPort);
}

// If the unit does not start, Tarn is not started either and null is returned, so callers must
// check the result before they use the app or the REST client.
SimUnitProcess *LoginRoadTest::startRoad(int host, int version, const QString &password)
{
    SimUnitProcess *unit = startRoadUnit(host, version, password);
    if (unit)
        startTarn();
    return unit;
}

int LoginRoadTest::releasesSent(SimUnitProcess &unit, int version)
{
    if (version > 2)
        return unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG);
    // Up to version 2 a release shares its frame kind with other system settings writes, so length
    // decides: a release is built here for comparison, and a write more than four bytes longer
    // than it is not counted.
    uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
    const int releaseLength = unitrelease::build(packet, version);
    int count = 0;
    for (const SimUnitProcess::Frame &frame : unit.frames()) {
        if (frame.type == TP_SETTINGS && frame.subtype == PUT_SYSTEM && frame.bytes.size() <= releaseLength + 4)
            ++count;
    }
    return count;
}

int LoginRoadTest::flagWritesSent(SimUnitProcess &unit, int version)
{
    return version > 2 ? unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG) : unit.countFrames(TP_SETTINGS, PUT_SYSTEM);
}

// Counts the command form only; claims of versions 1 and 2 go as system settings writes and show
// up in flagWritesSent instead.
int LoginRoadTest::claimsSent(SimUnitProcess &unit)
{
    return unit.countFrames(TP_COMMAND, CMD_START_CONFIG);
}

int LoginRoadTest::writesFrom(SimUnitProcess &unit, int first)
{
    const QList<SimUnitProcess::Frame> frames = unit.frames();
    int writes = 0;
    for (int i = first; i < frames.size(); ++i) {
        const QByteArray &bytes = frames.at(i).bytes;
        // The gate gets a bare pointer without a length, so shorter frames are left out before it
        // reads them.
        if (bytes.size() >= int(KLCP_MIN_PACKET_SIZE)
            && UnitWriteGate::writes(reinterpret_cast<const uint8_t *>(bytes.constData())))
            ++writes;
    }
    return writes;
}

KL_EditSettings *LoginRoadTest::edit() const
{
    return app->session->stateMachine->findChild<KL_EditSettings *>(QStringLiteral("KL_EditSettings"));
}

// The counts are taken after the claim and for this version; the later checks compare with them. A
// failed assertion leaves only this function, with the old counts still in place.
void LoginRoadTest::otherToolClaims(SimUnitProcess &unit, int version)
{
    ASSERT_TRUE(unit.command(QStringLiteral("otheruser claim")));
    claimedVersion = version;
    releasesBefore = releasesSent(unit, version);
    flagWritesBefore = flagWritesSent(unit, version);
    claimsBefore = claimsSent(unit);
}

void LoginRoadTest::expectFlagKept(SimUnitProcess &unit, const char *when)
{
    EXPECT_EQ(unitLoginFlag(unit), 1) << "the other tool's login flag was cleared " << when;
}

void LoginRoadTest::expectNoRelease(SimUnitProcess &unit, const char *when)
{
    EXPECT_EQ(releasesSent(unit, claimedVersion), releasesBefore) << "a release went to the unit " << when;
}

// A passing check takes the whole wait, the release's time bound plus one second, because only the
// timeout shows that no release came.
void LoginRoadTest::expectNoReleaseToCome(SimUnitProcess &unit, const char *when)
{
    EXPECT_FALSE(QTest::qWaitFor([&] { return releasesSent(unit, claimedVersion) > releasesBefore; },
                                 unitrelease::boundMs() + 1000))
        << "a release went to the unit " << when;
    expectFlagKept(unit, when);
}

void LoginRoadTest::expectOtherLoginKept(SimUnitProcess &unit, const char *when)
{
    expectFlagKept(unit, when);
    expectNoRelease(unit, when);
}

void LoginRoadTest::expectNoFlagWrite(SimUnitProcess &unit, const char *when)
{
    EXPECT_EQ(flagWritesSent(unit, claimedVersion), flagWritesBefore)
        << "a frame that could clear the flag went to the unit " << when;
}

void LoginRoadTest::expectNoClaim(SimUnitProcess &unit, const char *when)
{
    EXPECT_EQ(claimsSent(unit), claimsBefore) << "a claim went to the unit " << when;
}

void LoginRoadTest::loginWaitsForPassword(SimUnitProcess &unit, const QString &mac)
{
    ASSERT_TRUE(rest->searchUntilListed(mac));
    // Counted before the selection, so that an earlier read of the settings cannot satisfy the
    // wait below.
    const int systemReads = unit.countFrames(TP_SETTINGS, GET_SYSTEM);
    EXPECT_EQ(rest->post(restroad::selectTarget(mac)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_SETTINGS, GET_SYSTEM) > systemReads; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return approad::activeState(*app->session) == "CheckLogin"; }, 5000))
        << inState();
}

int LoginRoadTest::restartsOf(SimUnitProcess &unit)
{
    return unit.unparsedLines().count(QStringLiteral("rebooted"));
}

// The pattern may match anywhere in a line unless it is anchored, while restartsOf wants the whole
// line equal.
bool LoginRoadTest::reported(SimUnitProcess &unit, const QString &pattern, int atLeast)
{
    return unit.unparsedLines().filter(QRegularExpression(pattern)).size() >= atLeast;
}

std::string LoginRoadTest::inState() const
{
    return "in " + approad::activeState(*app->session).toStdString();
}

void LoginRoadTest::loggedInWithCounters(const QString &mac)
{
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up afresh at each poll, since the login may not be there yet.
            const UnitLogins::Login *login = app->session->logins().find(mac);
            return login && login->countersKnown;
        },
        15000))
        << "no counters were read in the session";
}

QString LoginRoadTest::statusLine() const
{
    return tarntest::statusLineText(app->window->findChild<QStatusBar *>());
}

bool LoginRoadTest::waitsForSelection() const
{
    return approad::activeState(*app->session) == QLatin1String("WaitSelectKLN");
}

// Each poll posts the selection again, so the unit may be selected several times. On a timeout the
// test is marked failed and the last status, 362, is returned.
int LoginRoadTest::selectUntilAnswered(const QString &mac, const QByteArray &body, int boundMs)
{
    int status = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (status = rest->post(restroad::selectTarget(mac), body).status) != 362; }, boundMs))
        << "the selection was still not handed over after " << boundMs << " ms";
    return status;
}

// The content length of 2 is that of the body "{}"; change both together.
QByteArray LoginRoadTest::postRequest(const QByteArray &target) const
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(httpPort)
        + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
}
