// The production initialisation and the factory programming against one fault of the unit or
// of the network, or one action of the user, at a time: a fixed-settings reply that comes
// twice or unasked, fixed settings sent again before the unit answered the first, and a
// production run that fails. Afterwards the unit holds what the tool says, or the tool says
// why not, and a run never waits for ever.
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "statemachine/programming/programmingengine.h"
#include "store/dbstore.h"
#include "tests/statemachine/progmachine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

namespace tarntest {

namespace {

// The bytes of the last datagram the unit sent of this type and subtype, as it sent them.
QString sentByUnit(SimUnitProcess &unit, int type, int subtype)
{
    QString found;
    for (const QString &line : unit.unparsedLines()) {
        const QStringList words = line.split(' ');
        if (words.size() < 4 || words.at(0) != QLatin1String("tx"))
            continue;
        const QByteArray bytes = QByteArray::fromHex(words.at(3).toLatin1());
        if (bytes.size() < int(KLCP_MIN_PACKET_SIZE))
            continue;
        const auto *packet = reinterpret_cast<const uint8_t *>(bytes.constData());
        if (klcpGetType(packet) == type && klcpGetSubtype(packet) == subtype)
            found = words.at(3);
    }
    return found;
}

// A body of PUT /settings/fixed that gives the unit this serial number.
QByteArray fixedBodyWithSerial(const QString &serial)
{
    QJsonObject body;
    body.insert(QStringLiteral("serial"), serial);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// How a road ended: ProgramDone or the end of a production run (the unit told to restart and
// back), a failure text, or neither.
struct Outcome
{
    bool succeeded = false;
    std::string said; // "success", the error texts, or "nothing"
};

Outcome awaitOutcome(ProgMachine &m, SimUnitProcess &unit)
{
    const auto failed = [&] { return !m.progUi.errors.isEmpty(); };
    const auto succeeded = [&] { return m.progUi.quits > 0 || m.eventNames().contains(ProgramDone); };
    waitFor([&] { return failed() || succeeded(); }, 8 * ProgrammingEngine::responseTimeoutMs() + 4000);
    Outcome outcome;
    outcome.succeeded = succeeded();
    if (outcome.succeeded) {
        outcome.said = "success";
        EXPECT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 3000));
        EXPECT_TRUE(waitFor([&] { return unitReported(unit, "rebooted"); }, 5000));
    } else {
        outcome.said = failed() ? m.progUi.errors.join(" | ").toStdString() : std::string("nothing");
    }
    return outcome;
}

std::string versionText(int version)
{
    return QStringLiteral("%1").arg(version, 2, 10, QLatin1Char('0')).toStdString();
}

// A unit of the version without fixed settings, selected outside production mode; the tool
// has read its fixed settings and asks for them in its warning.
class FixedRoadTest : public EditStateTest, public ::testing::WithParamInterface<int>
{
protected:
    void reachWarning(SimUnitProcess &unit, int host, ProgMachine &m)
    {
        const LoginUnit setup = emptyUnit(GetParam(), host, "fixed");
        ASSERT_TRUE(startUnit(unit, setup));
        ASSERT_TRUE(unit.command("reboottime 200"));
        ASSERT_TRUE(m.start());
        m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
        ASSERT_TRUE(m.reach("KL_ProgInit"));
        ASSERT_TRUE(waitFor([&] { return m.progUi.warnings == 1; }));
    }
};

using FixedReplyAgainTest = FixedRoadTest;

// Outside production mode, a unit without fixed settings is read and the user is told once, in
// a modal box, to send its fixed settings. The same reply once more (a duplicated datagram),
// or a unit that keeps sending its fixed settings unasked, must not open the box again and
// again while the user is about to answer it.
TEST_P(FixedReplyAgainTest, TheFixedSettingsWarningIsShownOnce)
{
    SimUnitProcess unit;
    ProgMachine m;
    reachWarning(unit, 210 + GetParam(), m);
    ASSERT_FALSE(HasFatalFailure());
    const QString reply = sentByUnit(unit, TP_SETTINGS, GET_FIXED);
    ASSERT_FALSE(reply.isEmpty()) << unit.unparsedLines().join('\n').toStdString();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(unit.command("send " + reply));
        spin(50);
    }
    spin(200);
    EXPECT_EQ(m.progUi.warnings, 1) << "the modal fixed-settings warning was opened " << m.progUi.warnings
                                    << " times by one reply and five copies of it";
    EXPECT_EQ(m.active(), "KL_ProgInit");
}

INSTANTIATE_TEST_SUITE_P(DuplicatedOrUnasked, FixedReplyAgainTest, ::testing::Values(2, 5));

using FixedSentAgainTest = FixedRoadTest;

// The user sends the fixed settings, and again with another serial number before the unit
// (answering in 300 ms, well within a response time-out) acknowledged the first; the unit
// refuses the second copy once. The first copy's acknowledgement must not be taken for the
// second's: the second is refused while the first is on its way, and the unit then holds the
// first serial number; or, taken, the unit holds the second, or the tool says it does not.
TEST_P(FixedSentAgainTest, TheUnitHoldsTheLastFixedSettingsOrTheToolSaysSo)
{
    const int version = GetParam();
    SimUnitProcess unit;
    ProgMachine m;
    reachWarning(unit, 220 + version, m);
    ASSERT_FALSE(HasFatalFailure());
    m.session->allowEditFixedSettings = true;

    ASSERT_TRUE(unit.command("late 300 " + frameAt(TP_SETTINGS, PUT_FIXED)));
    ASSERT_TRUE(m.progInit->setFixed(fixedBodyWithSerial("KLFIRST01")));
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, PUT_FIXED, 2000));
    ASSERT_TRUE(unit.command("nackat " + frameAt(TP_SETTINGS, PUT_FIXED) + " 1"));
    ASSERT_EQ(m.active(), "KL_ProgInit");
    const bool secondTaken = m.progInit->setFixed(fixedBodyWithSerial("KLSECOND2"));
    const QByteArray expected = secondTaken ? "KLSECOND2" : "KLFIRST01";

    const Outcome outcome = awaitOutcome(m, unit);
    ASSERT_NE(outcome.said, "nothing") << m.active().toStdString();
    if (!outcome.succeeded)
        return;
    const QMap<quint16, QString> held = unitSettings(unit);
    const QMap<quint16, QString> tool = toolImage(m.session->settingsFile, version);
    const QString serial = QString::fromLatin1(expected.toHex());
    EXPECT_TRUE(significant(KEY_SERIAL, tool.value(KEY_SERIAL)) == serial);
    EXPECT_EQ(significant(KEY_SERIAL, held.value(KEY_SERIAL)).toStdString(), serial.toStdString())
        << "the tool programmed the unit as if it held serial " << expected.constData() << " ("
        << QString::fromLatin1(QByteArray::fromHex(held.value(KEY_SERIAL).toLatin1())).toStdString() << " held)";
}

INSTANTIATE_TEST_SUITE_P(AnsweredLate, FixedSentAgainTest, ::testing::Values(2, 5));

struct EarlyFixedCase
{
    int version;
    bool production;
};

class FixedPutBeforeTheReplyTest : public EditStateTest, public ::testing::WithParamInterface<EarlyFixedCase>
{
};

// The unit's fixed settings are read first: the selection has just made a blank image, and
// the unit's reply fills in what the tool does not set (its settings version above all). A
// PUT /settings/fixed without a body while that reply is on its way (300 ms) must not send
// the blank image's fixed settings to the unit. Afterwards the unit keeps its settings
// version, and a production run either leaves the production parameters in the unit or
// says it failed.
TEST_P(FixedPutBeforeTheReplyTest, TheUnitKeepsItsVersionAndGetsWhatTheToolSays)
{
    const EarlyFixedCase c = GetParam();
    SimUnitProcess unit;
    const LoginUnit setup = emptyUnit(c.version, (c.production ? 234 : 216) + c.version, "fixed");
    ASSERT_TRUE(startUnit(unit, setup));
    ASSERT_TRUE(unit.command("reboottime 200"));
    ASSERT_TRUE(unit.command("late 300 " + frameAt(TP_SETTINGS, GET_FIXED)));
    ProgMachine m;
    if (c.production)
        setProduction(*m.session);
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_FIXED, 2000));
    ASSERT_EQ(m.active(), "KL_ProgInit");
    // The route takes fixed settings only with the access code given.
    m.session->allowEditFixedSettings = true;
    const bool taken = m.progInit->setFixed(QByteArray());

    const Outcome outcome = awaitOutcome(m, unit);
    const QMap<quint16, QString> held = unitSettings(unit);
    EXPECT_EQ(held.value(KEY_SETTINGS_VERSION).toStdString(), versionText(c.version))
        << "the PUT was " << (taken ? "taken" : "refused") << "; the tool said: " << outcome.said
        << "; the unit holds MAC " << held.value(KEY_MAC).toStdString();
    if (c.production && outcome.succeeded) {
        EXPECT_EQ(held.value(KEY_MAC).toStdString(), "001a2b3c4d5e");
    }
}

INSTANTIATE_TEST_SUITE_P(ReplyOnItsWay, FixedPutBeforeTheReplyTest,
                         ::testing::Values(EarlyFixedCase{2, true}, EarlyFixedCase{5, true}, EarlyFixedCase{5, false}),
                         [](const ::testing::TestParamInfo<EarlyFixedCase> &info) {
                             return "V" + std::to_string(info.param.version)
                                 + (info.param.production ? "_Production" : "_WebInterface");
                         });

using OfferDuringFixedTest = FixedRoadTest;

// While the tool waits for the fixed settings of a unit without them, another unit offers
// itself with a corrupt flash (it answers another tool's search, say). That offer must not
// take the tool's image from under the unit being initialised: the fixed settings the user
// then sends reach the unit over the unit's own reply, and it keeps its settings version.
TEST_P(OfferDuringFixedTest, TheUnitBeingInitialisedKeepsItsImage)
{
    SimUnitProcess unit;
    ProgMachine m;
    reachWarning(unit, 200 + GetParam(), m);
    ASSERT_FALSE(HasFatalFailure());

    QString loc = QStringLiteral("Other unit"), type = QStringLiteral("KLQ8"), serial = QStringLiteral("KL0000999"),
            ip = loopbackAddress(250), mac = QStringLiteral("02:00:00:00:09:99"), port = QStringLiteral("80");
    m.session->dialerDiscovered(loc, type, serial, ip, mac, port, false, DBS_STATUS_FLASH_CORRUPT);
    spin(100);
    ASSERT_EQ(m.active(), "KL_ProgInit");

    m.session->allowEditFixedSettings = true;
    const bool taken = m.progInit->setFixed(fixedBodyWithSerial("KLWEB0001"));
    const Outcome outcome = awaitOutcome(m, unit);
    const QMap<quint16, QString> held = unitSettings(unit);
    EXPECT_EQ(held.value(KEY_SETTINGS_VERSION).toStdString(), versionText(GetParam()))
        << "the PUT was " << (taken ? "taken" : "refused") << "; the tool said: " << outcome.said
        << "; its image is now " << m.session->settingsFile.toStdString();
    EXPECT_TRUE(outcome.succeeded) << outcome.said;
}

INSTANTIATE_TEST_SUITE_P(AnotherUnitOffered, OfferDuringFixedTest, ::testing::Values(2, 5));

class SearchDuringFactoryTest : public EditStateTest, public ::testing::WithParamInterface<int>
{
};

// The user starts a new search while a unit with empty settings is being programmed with its
// factory defaults. Either the programming is finished first, or, cut short, the tool says so:
// the unit is let go with its configuration session ended, and the simulated unit, like a
// real one, stores what it had taken by then.
TEST_P(SearchDuringFactoryTest, ACutProgrammingIsNotLeftWithoutAWord)
{
    const int version = GetParam();
    SimUnitProcess unit;
    const LoginUnit setup = emptyUnit(version, 206 + version, "settings");
    ASSERT_TRUE(startUnit(unit, setup));
    ASSERT_TRUE(unit.command("reboottime 200"));
    ASSERT_TRUE(unit.command("delay 30"));
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, PUT_GPRS, 5000));
    // As the window's search button asks for it.
    m.session->startUserSearch();
    ASSERT_TRUE(waitFor([&] { return m.active() == "WaitSelectKLN"; }, 5000)) << m.active().toStdString();
    spin(300);
    const bool finished = m.eventNames().contains(ProgramDone);
    const bool stored = unitReported(unit, "stored");
    EXPECT_TRUE(finished || !m.progUi.errors.isEmpty())
        << "the programming was cut short without a word; the unit "
        << (stored ? "stored part of the factory settings" : "stored nothing") << "; status lines: "
        << m.progUi.statusLines.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(NewSearch, SearchDuringFactoryTest, ::testing::Values(2, 5));

enum class ProdFault {
    FixedRefusedToTheLimit, // KL_ProgInit fails
    SilentDuringSettings,   // KL_ProgSettings fails
};

class ProductionFailureTest : public EditStateTest, public ::testing::WithParamInterface<ProdFault>
{
};

// Production mode hides the window and ends the program after programming. A programming that
// fails must not leave the hidden program waiting in the unit list for ever: a production
// line waits for the program to end.
TEST_P(ProductionFailureTest, AFailedProductionRunEndsTheProgram)
{
    const ProdFault fault = GetParam();
    SimUnitProcess unit;
    const LoginUnit setup = emptyUnit(5, 230 + int(fault), "fixed");
    ASSERT_TRUE(startUnit(unit, setup));
    ASSERT_TRUE(unit.command("reboottime 200"));
    ASSERT_TRUE(unit.command(fault == ProdFault::FixedRefusedToTheLimit
                                 ? "nackat " + frameAt(TP_SETTINGS, PUT_FIXED) + " "
                                     + QString::number(ProgrammingEngine::maxNacks + 1)
                                 : "silenceat " + frameAt(TP_SETTINGS, PUT_MODEM)));
    ProgMachine m;
    setProduction(*m.session);
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
    ASSERT_TRUE(waitFor([&] { return !m.progUi.statusLines.filter("Programming failed").isEmpty(); },
                        8 * ProgrammingEngine::responseTimeoutMs() + 4000))
        << m.active().toStdString();
    spin(4 * ProgrammingEngine::responseTimeoutMs());
    EXPECT_EQ(m.progUi.quits, 0);
    EXPECT_GE(m.progUi.failedRuns, 1) << "after \"" << m.progUi.statusLines.filter("Programming failed").first().toStdString()
                                 << "\" the production run waits in " << m.active().toStdString()
                                 << " with its window hidden";
}

INSTANTIATE_TEST_SUITE_P(Production, ProductionFailureTest,
                         ::testing::Values(ProdFault::FixedRefusedToTheLimit, ProdFault::SilentDuringSettings),
                         [](const ::testing::TestParamInfo<ProdFault> &info) {
                             return std::string(info.param == ProdFault::FixedRefusedToTheLimit
                                                    ? "FixedRefusedToTheLimit"
                                                    : "SilentDuringSettings");
                         });

} // namespace

} // namespace tarntest
