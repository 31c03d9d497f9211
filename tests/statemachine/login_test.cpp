// The login against simulated units: the fixed and the system settings, the schema table of
// the unit's settings version, the password check, the claim and the unit's answer, a
// silent unit, another tool holding the unit, and the temporary code.
#include "tests/statemachine/loginmachine.h"

#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "schemas/tables/schematables.h"
#include "settings/typedsettings.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/loginotheruser.h"
#include "statemachine/states/logintemppwd.h"
#include "store/dbschema.h"
#include "tests/support/logcapture.h"

#include <QElapsedTimer>

#include <optional>

using namespace tarntest;

namespace {

const QString password = QStringLiteral("Geheim7");

int rowsOfVersion(int version)
{
    uint16_t rows = 0;
    schemaTableOfVersion(version, &rows);
    return rows;
}

// The value of a letter form: base-26 digits, least significant first.
qint64 lettersValue(const QString &letters)
{
    qint64 value = 0;
    for (int i = letters.size() - 1; i >= 0; --i)
        value = value * 26 + (letters.at(i).unicode() - u'A');
    return value;
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// The stored form of a password, as the unit's GET_SYSTEM answer carries it.
QByteArray storedForm(const QString &text)
{
    QByteArray stored(12, '\0');
    scramblePassword(reinterpret_cast<quint8 *>(stored.data()), text.toUtf8().constData(), 12);
    return stored;
}

class LoginTest : public LoginStateTest
{
protected:
    // Waits until CheckLogin has taken the unit's system settings.
    static bool systemSettingsTaken(const LogCapture &log, int timeoutMs = 5000)
    {
        return waitFor([&] { return log.contains(QStringLiteral("CheckLogin::systemSettingsRcvd():")); }, timeoutMs);
    }
    // Starts the unit and the machine and selects the unit: true once CheckLogin has taken its
    // system settings.
    bool selectedUntilSystemSettingsTaken(SimUnitProcess &unit, const LoginUnit &spec, LoginMachine &m,
                                          const LogCapture &log)
    {
        if (!startUnit(unit, spec) || !m.start())
            return false;
        m.select(spec);
        return systemSettingsTaken(log);
    }
};

TEST_F(LoginTest, EveryVersionLogsInWithAndWithoutPassword)
{
    struct Case
    {
        int version;
        QString password; // null: the factory's zero bytes; empty: the scrambled empty text
    };
    QList<Case> cases;
    for (int version = 1; version <= 5; ++version) {
        for (const QString &text : {QString(), QStringLiteral(""), password})
            cases.append({version, text});
    }
    int host = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("version %1, password %2")
                         .arg(c.version)
                         .arg(c.password.isNull() ? "none" : c.password.isEmpty() ? "empty" : c.password)
                         .toStdString());
        LoginUnit spec;
        spec.settingsVersion = c.version;
        spec.password = c.password;
        spec.host = host++;
        SimUnitProcess unit;
        ASSERT_TRUE(startUnit(unit, spec));
        LoginMachine m;
        ASSERT_TRUE(m.start());
        LogCapture log;

        m.select(spec);
        int claim = c.version > 2 ? int(CMD_START_CONFIG) : int(PUT_SYSTEM);
        // Each password try reads the unit again.
        int reads = 1;
        if (!c.password.isEmpty()) {
            ASSERT_TRUE(systemSettingsTaken(log));
            EXPECT_EQ(m.active(), "CheckLogin");
            EXPECT_EQ(m.passwordVerdict(QStringLiteral("geheim7")), LoginTry::Refused);
            EXPECT_EQ(m.passwordVerdict(QString()), LoginTry::Refused);
            spin(50);
            EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_SYSTEM) + unit.countFrames(TP_COMMAND, CMD_START_CONFIG), 0);
            EXPECT_EQ(m.active(), "CheckLogin");
            EXPECT_EQ(m.passwordVerdict(c.password), LoginTry::Accepted);
            claim = PUT_SYSTEM;
            reads = 4;
        }
        ASSERT_TRUE(m.reach("CheckSwUpdate")) << m.active().toStdString();

        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), reads);
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_SYSTEM), reads);
        const int claimType = claim == PUT_SYSTEM ? TP_SETTINGS : TP_COMMAND;
        EXPECT_EQ(unit.countFrames(claimType, claim), 1);
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_SYSTEM) + unit.countFrames(TP_COMMAND, CMD_START_CONFIG), 1);
        EXPECT_EQ(altSettingsGetSchemaType(), c.version);
        EXPECT_EQ(altSettingsGetSchemaCount(), rowsOfVersion(c.version));
        EXPECT_EQ(getUint8SettingValue(1008), 1);
        // The claim leaves the unit's password as it was.
        if (!c.password.isNull()) {
            EXPECT_TRUE(unit.command(QStringLiteral("password check %1").arg(c.password)));
        }
        EXPECT_TRUE(m.ui.statusLines.contains("Wait for fixed settings ..."));
        EXPECT_TRUE(m.ui.statusLines.contains("Wait for loginflag ..."));
        if (!c.password.isEmpty()) {
            EXPECT_EQ(log.count(c.password), 0);
            EXPECT_EQ(log.count(hexOf(storedForm(c.password))), 0);
        }
    }
}

TEST_F(LoginTest, ARefusedClaimGoesBackToTheSelection)
{
    for (const int version : {2, 5}) {
        SCOPED_TRACE(version);
        LoginUnit spec;
        spec.settingsVersion = version;
        spec.host = 30 + version;
        SimUnitProcess unit;
        ASSERT_TRUE(startUnit(unit, spec));
        ASSERT_TRUE(unit.command("claim nack"));
        LoginMachine m;
        ASSERT_TRUE(m.start());

        m.select(spec);
        ASSERT_TRUE(waitFor([&] { return m.events.size() >= 2; }));
        ASSERT_TRUE(m.reach("WaitSelectKLN"));
        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoggedIn_1}));
        EXPECT_TRUE(m.session->otherUserLoggedIn);
        EXPECT_TRUE(m.ui.statusLines.contains("Other user logged in ..."));
    }
}

TEST_F(LoginTest, ASilentUnitIsAskedTwiceThenGivenUp)
{
    LoginUnit spec;
    SimUnitProcess unit;
    ASSERT_TRUE(startUnit(unit, spec));
    ASSERT_TRUE(unit.command("mode silent"));
    LoginMachine m;
    ASSERT_TRUE(m.start());
    ASSERT_EQ(m.session->dialerList.count(), 0);

    QElapsedTimer clock;
    clock.start();
    m.select(spec);
    ASSERT_TRUE(m.reach("CheckLogin"));
    EXPECT_EQ(m.session->dialerList.count(), 1);
    // Nothing to compare with yet, not even the empty password of a unit without one.
    EXPECT_FALSE(m.checkLogin->verifyPasswd(QString()));

    ASSERT_TRUE(waitFor([&] { return m.events.size() >= 2; }, 10000));
    const qint64 elapsed = clock.elapsed();
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, NoResponse}));
    EXPECT_TRUE(m.events.last().ipAddr.isEmpty());
    // 6 s, the pause of the response time-out and 6 s again, scaled.
    EXPECT_GE(elapsed, qint64((6000 + responseTimeout() + 6000) * scale * 0.9));
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 2);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_SYSTEM), 0);
    EXPECT_EQ(m.session->dialerList.count(), 0);
    EXPECT_EQ(m.ui.reloads, 1);
}

TEST_F(LoginTest, AnotherToolHoldingTheUnitSendsTheMachineBack)
{
    LoginUnit spec;
    spec.settingsVersion = 3;
    SimUnitProcess unit;
    ASSERT_TRUE(startUnit(unit, spec));
    ASSERT_TRUE(unit.command("otheruser hold"));
    LoginMachine m;
    ASSERT_TRUE(m.start());

    m.select(spec);
    ASSERT_TRUE(waitFor([&] { return m.events.size() >= 2; }));
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoggedIn_1}));
    EXPECT_TRUE(m.session->otherUserLoggedIn);
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_START_CONFIG) + unit.countFrames(TP_SETTINGS, PUT_SYSTEM), 0);

    // Once the other tool has let go, the unit is logged in to.
    ASSERT_TRUE(unit.command("otheruser off"));
    m.events.clear();
    m.select(spec);
    ASSERT_TRUE(m.reach("CheckSwUpdate"));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
}

TEST_F(LoginTest, TheOtherUserPollReturnsToCheckLoginOnceTheUnitIsFree)
{
    LoginUnit spec;
    SimUnitProcess unit;
    ASSERT_TRUE(startUnit(unit, spec));
    // CheckLogin's read and two polls see the flag held; the third poll finds it free.
    ASSERT_TRUE(unit.command("otheruser 3"));
    LoginMachine m(true);
    ASSERT_TRUE(m.start());
    const int pollsBefore = LoginOtherUser::otherUserPollCount;

    m.select(spec);
    ASSERT_TRUE(m.reach("CheckSwUpdate", 10000)) << m.active().toStdString();
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoggedIn_1, LoggedIn_0, LoginOk, NoSwUpdate}));
    EXPECT_EQ(m.entered, QStringList({"DiscoverKLNs", "WaitSelectKLN", "KLN_Login", "CheckLogin", "LoginOtherUser",
                                      "CheckLogin", "CheckSwUpdate"}));
    EXPECT_EQ(LoginOtherUser::otherUserPollCount, pollsBefore + 3);
    for (int poll = 1; poll <= 3; ++poll)
        EXPECT_TRUE(m.ui.statusLines.contains(
            QStringLiteral("%1. Other user logged in, check login ...").arg(pollsBefore + poll)))
            << poll;
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_SYSTEM), 5);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 2);
}

TEST_F(LoginTest, TheTemporaryCodeReachesTheUnitAndLetsTheUserIn)
{
    LoginUnit spec;
    spec.settingsVersion = 4;
    spec.password = password;
    SimUnitProcess unit;
    LoginMachine m;
    LogCapture log;
    ASSERT_TRUE(selectedUntilSystemSettingsTaken(unit, spec, m, log));
    m.checkLogin->toTempLogin();
    ASSERT_TRUE(m.reach("LoginTempPwd"));
    QString code;
    ASSERT_TRUE(unit.waitForTempCode(5000, &code));
    SimUnitProcess::Frame frame;
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_SEND_TEMPPWD, 5000, &frame));
    EXPECT_EQ(frame.bytes.size(), int(KLCP_TEMPPWD_SIZE));
    EXPECT_EQ(unit.tempCodes().size(), 1);

    ASSERT_EQ(code.size(), 8);
    for (const QChar c : code)
        EXPECT_TRUE(c.isDigit()) << code.toStdString();
    const QString letters = m.tempPwd->userTcode();
    ASSERT_EQ(letters.size(), 8);
    EXPECT_EQ(lettersValue(letters), code.toLongLong());

    EXPECT_FALSE(m.tempPwd->verifyTempPasswd(QString()));
    EXPECT_FALSE(m.tempPwd->verifyTempPasswd(password));
    EXPECT_EQ(m.active(), "LoginTempPwd");
    EXPECT_TRUE(m.tempPwd->verifyTempPasswd(code));
    ASSERT_TRUE(m.reach("CheckSwUpdate"));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginForgotPwd, LoginTempPwdOk, NoSwUpdate}));
    EXPECT_TRUE(m.ui.statusLines.contains("Waiting temporary password ..."));

    // The code holds only for its visit.
    EXPECT_TRUE(m.tempPwd->userTcode().isEmpty());
    EXPECT_FALSE(m.tempPwd->verifyTempPasswd(code));

    // Neither secret, nor the packets that carry them, reached the log or the status line.
    for (const QString &secret : {code, letters, password, hexOf(frame.bytes), hexOf(frame.bytes.mid(8, 12)),
                                  hexOf(storedForm(password))}) {
        EXPECT_EQ(log.count(secret), 0) << secret.toStdString();
        EXPECT_TRUE(m.ui.statusLines.filter(secret).isEmpty()) << secret.toStdString();
    }
}

TEST_F(LoginTest, AVersionWithoutTableGivesTheUnitUp)
{
    for (const int announced : {0, 6, 255}) {
        SCOPED_TRACE(announced);
        LoginUnit spec;
        spec.host = 40 + announced % 10;
        spec.moreArguments = QStringList{"--announced-version", QString::number(announced)};
        SimUnitProcess unit;
        ASSERT_TRUE(startUnit(unit, spec));
        LoginMachine m;
        ASSERT_TRUE(m.start());
        const SchemaEntry *installed = altSettingsGetSchemaTable();

        m.select(spec);
        ASSERT_TRUE(waitFor([&] { return m.events.size() >= 2; }));
        ASSERT_TRUE(m.reach("WaitSelectKLN"));
        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, StartNewDiscover}));
        EXPECT_EQ(m.events.last().ipAddr, loopbackAddress(spec.host));
        EXPECT_FALSE(m.session->locationValid);
        EXPECT_EQ(m.discover->_schemaType, announced);
        EXPECT_EQ(altSettingsGetSchemaType(), announced);
        EXPECT_EQ(altSettingsGetSchemaTable(), installed);
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_SYSTEM), 0);
    }
}

TEST_F(LoginTest, WithoutTheSchemaLibraryEvenVersion1IsGivenUp)
{
    LoginUnit spec;
    spec.settingsVersion = 1;
    SimUnitProcess unit;
    ASSERT_TRUE(startUnit(unit, spec));
    LoginMachine m;
    ASSERT_TRUE(m.start());
    m.discover->_schemaLib = nullptr;

    m.select(spec);
    ASSERT_TRUE(waitFor([&] { return m.events.size() >= 2; }));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, StartNewDiscover}));
    EXPECT_EQ(m.discover->_schemaType, 1);
    EXPECT_FALSE(m.session->locationValid);
}

TEST_F(LoginTest, AVersion1UnitAfterAnAbortedVersion3LoginGetsItsOwnTable)
{
    LoginUnit first;
    first.settingsVersion = 3;
    first.password = password;
    first.host = 50;
    first.serial = "KL0000050";
    first.mac = "02:00:00:00:00:50";
    LoginUnit second;
    second.settingsVersion = 1;
    second.host = 51;
    second.serial = "KL0000051";
    second.mac = "02:00:00:00:00:51";
    SimUnitProcess firstUnit, secondUnit;
    ASSERT_TRUE(startUnit(firstUnit, first));
    ASSERT_TRUE(startUnit(secondUnit, second));
    LoginMachine m;
    ASSERT_TRUE(m.start());
    ASSERT_NE(m.discover->_schemaLib, nullptr);
    uint16_t rows = 0;
    const SchemaEntry *version1 = m.discover->_schemaLib(1, &rows);
    const SchemaEntry *version3 = m.discover->_schemaLib(3, &rows);

    // The user gives up at the password prompt of the version-3 unit.
    LogCapture log;
    m.select(first);
    ASSERT_TRUE(systemSettingsTaken(log));
    EXPECT_EQ(altSettingsGetSchemaTable(), version3);
    ASSERT_TRUE(m.post(StartNewDiscover, m.session->selectedIp));
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    EXPECT_EQ(altSettingsGetSchemaTable(), version3);

    m.select(second);
    ASSERT_TRUE(m.reach("CheckSwUpdate"));
    EXPECT_EQ(altSettingsGetSchemaTable(), version1);
    EXPECT_EQ(altSettingsGetSchemaCount(), rowsOfVersion(1));
    EXPECT_EQ(secondUnit.countFrames(TP_SETTINGS, PUT_SYSTEM), 1);
}

// Another unit answers at the address of the one chosen: the refusal stays on the status line
// until the user searches again.
TEST_F(LoginTest, ALoginRefusedForAnotherUnitStaysOnTheStatusLineUntilTheUserSearches)
{
    LoginUnit answering;
    answering.host = 62;
    answering.serial = "KL0000062";
    answering.mac = "02:00:00:00:00:62";
    SimUnitProcess unit;
    ASSERT_TRUE(startUnit(unit, answering));
    LoginMachine m;
    ASSERT_TRUE(m.start());
    LoginUnit listed = answering;
    listed.serial = "KL0000099";
    m.select(listed);
    ASSERT_TRUE(waitFor([&] { return m.ui.notices.contains(loginRefusedNotice); }))
        << m.ui.statusLines.join('\n').toStdString();
    EXPECT_TRUE(m.ui.notices.value(loginRefusedNotice).contains("Login refused: another dialer answers"));
    m.ui.statusMessage(QStringLiteral("an ordinary text"), false, false);
    EXPECT_TRUE(m.ui.notices.contains(loginRefusedNotice));
    m.session->startUserSearch();
    EXPECT_FALSE(m.ui.notices.contains(loginRefusedNotice)) << "the user searched again";
}

// The reply windows of CheckLogin: a reply held back by the unit goes out once the first
// response time-out has fired, so it comes after it and before the resend, which waits a
// whole response time-out more (1 s at this scale), however late the time-out came.
class LoginLateReplyTest : public LoginTest
{
protected:
    LoginLateReplyTest() { scale = 0.1; }

    static QString held(int kind) { return QStringLiteral("late again %1 %2").arg(int(TP_SETTINGS)).arg(kind); }
    static LoginUnit withPassword(int host)
    {
        LoginUnit spec;
        spec.password = password;
        spec.host = host;
        return spec;
    }
    // Lets the held reply go when the login's first response time-out has fired.
    static bool releasedAfterTheTimeOut(SimUnitProcess &unit, const LogCapture &log, int kind)
    {
        return waitFor([&] { return log.contains(QStringLiteral("CheckLogin::klResponseTimeout(): nrTo= 1")); }, 3000)
               && unit.command(QStringLiteral("late release %1 %2").arg(int(TP_SETTINGS)).arg(kind));
    }
};

TEST_F(LoginLateReplyTest, ASystemReplyBeforeTheResendLeavesTheLoginWaitingForThePassword)
{
    const LoginUnit spec = withPassword(60);
    SimUnitProcess unit;
    ASSERT_TRUE(startUnit(unit, spec));
    ASSERT_TRUE(unit.command(held(GET_SYSTEM)));
    LoginMachine m;
    ASSERT_TRUE(m.start());
    LogCapture log;

    m.select(spec);
    ASSERT_TRUE(releasedAfterTheTimeOut(unit, log, GET_SYSTEM));
    ASSERT_TRUE(systemSettingsTaken(log, 3000));
    // Past the time the resend and the time-out after it would have given the unit up.
    spin(int((6000 + responseTimeout() + 6000) * scale) + 400);
    EXPECT_EQ(m.active(), "CheckLogin");
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected}));
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_SYSTEM), 1) << "no resend after the reply";
    EXPECT_EQ(m.session->dialerList.count(), 1);

    EXPECT_TRUE(m.checkLogin->verifyPasswd(password));
    ASSERT_TRUE(m.reach("CheckSwUpdate")) << m.active().toStdString();
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
}

TEST_F(LoginLateReplyTest, APasswordTryWhoseSystemReplyCameLateClaimsTheUnitComparedAgain)
{
    SimUnitProcess unit;
    LoginMachine m;
    LogCapture log;
    ASSERT_TRUE(selectedUntilSystemSettingsTaken(unit, withPassword(62), m, log));
    // The try's read of the system settings is answered only past its time-out.
    ASSERT_TRUE(unit.command(held(GET_SYSTEM)));
    log.clear();

    std::optional<LoginTry> verdict;
    ASSERT_EQ(m.checkLogin->tryPasswd(password, [&](LoginTry v) { verdict = v; }), LoginTry::Checking);
    ASSERT_TRUE(releasedAfterTheTimeOut(unit, log, GET_SYSTEM));
    ASSERT_TRUE(waitFor([&] { return verdict.has_value(); }, 3000));
    EXPECT_EQ(*verdict, LoginTry::Accepted);
    ASSERT_TRUE(m.reach("CheckSwUpdate")) << m.active().toStdString();
    // The time-out ended the permit: the unit is compared again, and its claim goes once.
    EXPECT_FALSE(log.contains(QtCriticalMsg, QStringLiteral("is not known to be the one compared")));
    EXPECT_EQ(log.count(QStringLiteral("CheckLogin::klResponseTimeout")), 1) << "the claim waited out a time-out";
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 3);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_SYSTEM), 1);
}

TEST_F(LoginLateReplyTest, AfterALateFixedReplyTheSystemRequestHasItsOwnTimeOutAndResend)
{
    LoginUnit spec;
    spec.host = 61;
    SimUnitProcess unit;
    ASSERT_TRUE(startUnit(unit, spec));
    ASSERT_TRUE(unit.command(held(GET_FIXED)));
    ASSERT_TRUE(unit.command(QStringLiteral("silenceat %1 %2").arg(int(TP_SETTINGS)).arg(int(GET_SYSTEM))));
    LoginMachine m;
    ASSERT_TRUE(m.start());
    LogCapture log;

    m.select(spec);
    ASSERT_TRUE(releasedAfterTheTimeOut(unit, log, GET_FIXED));
    ASSERT_TRUE(waitFor([&] { return m.events.size() >= 2; }, 8000));
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, NoResponse}));
    // Its resend reads the unit again from its fixed settings, whose answer is compared before
    // the system settings lead to a claim: the silent unit leaves that unanswered.
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 2);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_SYSTEM), 1);
}

} // namespace
