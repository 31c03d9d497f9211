// The login stretch of the user's road: Tarn finds simulated units of every settings
// version, with and without a login password, logs in to each from the unit list and
// reaches the firmware check; a unit whose password the user does not know is entered with
// the temporary code the unit received.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "ui_tarnmainwindow.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/klnlogin.h"
#include "statemachine/states/logintemppwd.h"
#include "tests/app/approadtest.h"
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QDir>
#include <QSettings>
#include <QState>
#include <QStatusBar>
#include <QStateMachine>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using approad::activeState;
const QString password = QStringLiteral("Pw-4711");

struct UnitSetup
{
    int version;
    bool withPassword;
    int host;

    QString serial() const { return QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')); }
    QString mac() const
    {
        return QStringLiteral("02:AB:00:00:00:%1").arg(QString::number(host, 16).toUpper().rightJustified(2, '0'));
    }
};

std::vector<UnitSetup> unitSetups()
{
    std::vector<UnitSetup> setups;
    int host = 70;
    for (int version = 1; version <= 5; ++version) {
        setups.push_back({version, false, host++});
        setups.push_back({version, true, host++});
    }
    return setups;
}

// The value of a letter form: base-26 digits, least significant first.
qint64 lettersValue(const QString &letters)
{
    qint64 value = 0;
    for (int i = letters.size() - 1; i >= 0; --i)
        value = value * 26 + (letters.at(i).unicode() - u'A');
    return value;
}

class LoginRoadTest : public AppRoadTest
{
protected:
    SimUnitProcess *startUnit(const UnitSetup &setup)
    {
        QStringList arguments{"--serial", setup.serial(), "--mac", setup.mac(), "--settings-version",
                              QString::number(setup.version)};
        if (setup.withPassword)
            arguments << "--login-password" << password;
        return AppRoadTest::startUnit(setup.host, arguments);
    }

    // Counts the entries of the firmware check, which passes each unit on at once.
    void watchCheckSwUpdate(UnitSession &session)
    {
        QState *check = session.stateMachine ? session.stateMachine->findChild<QState *>("CheckSwUpdate") : nullptr;
        ASSERT_NE(check, nullptr);
        QObject::connect(check, &QState::entered, [this] { ++checkSwUpdateEntries; });
    }

    bool backToSelection(UnitSession &session)
    {
        session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
        return QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000);
    }

    int checkSwUpdateEntries = 0;
};

// One program and one set of units for the whole road: every test program that runs Tarn on
// the loopback adapter receives on the same address and port.
TEST_F(LoginRoadTest, EveryUnitIsLoggedInToWithItsPasswordOrATemporaryCode)
{
    const std::vector<UnitSetup> setups = unitSetups();
    std::vector<SimUnitProcess *> processes;
    for (const UnitSetup &setup : setups) {
        processes.push_back(startUnit(setup));
        ASSERT_NE(processes.back(), nullptr);
    }
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    watchCheckSwUpdate(session);
    const auto allListed = [&] {
        return std::all_of(setups.begin(), setups.end(),
                           [&](const UnitSetup &setup) { return session.dialerList.contains(setup.mac()); });
    };
    ASSERT_TRUE(QTest::qWaitFor(allListed, 15000)) << session.dialerList.count() << " units listed";

    // Every settings version, with and without password, from the unit list to the
    // firmware check.
    for (size_t i = 0; i < setups.size(); ++i) {
        const UnitSetup &setup = setups[i];
        SimUnitProcess &unit = *processes[i];
        SCOPED_TRACE(QStringLiteral("version %1 %2").arg(setup.version).arg(setup.withPassword ? "with" : "without")
                         .toStdString());
        EXPECT_EQ(session.dialerList.getPasswdNeeded(setup.mac()), setup.withPassword);
        const int entriesBefore = checkSwUpdateEntries;
        QString mac = setup.mac();
        session.macAddressSelected(mac);
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "CheckLogin"; }, 5000));
        if (setup.withPassword) {
            auto *checkLogin = qobject_cast<CheckLogin *>(session.activeState);
            ASSERT_NE(checkLogin, nullptr);
            // A wrong password changes nothing, so the right one is handed in until the
            // unit's system settings are there to compare with.
            ASSERT_TRUE(QTest::qWaitFor([&] { return checkLogin->systemSettingsKnown(); }, 5000));
            auto wrong = std::make_shared<LoginTry>(LoginTry::Checking);
            EXPECT_EQ(checkLogin->tryPasswd(QStringLiteral("pw-4711"), [wrong](LoginTry v) { *wrong = v; }),
                      LoginTry::Checking);
            ASSERT_TRUE(QTest::qWaitFor([&] { return *wrong != LoginTry::Checking; }, 5000));
            EXPECT_EQ(*wrong, LoginTry::Refused);
            ASSERT_TRUE(QTest::qWaitFor([&] { return checkLogin->verifyPasswd(password); }, 5000));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return checkSwUpdateEntries > entriesBefore; }, 5000))
            << "stuck in " << activeState(session).toStdString();
        const bool startConfig = !setup.withPassword && setup.version > 2;
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_START_CONFIG), startConfig ? 1 : 0);
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_SYSTEM), startConfig ? 0 : 1);
        ASSERT_TRUE(backToSelection(session));
    }

    // A user who does not know the password gets in with the code the unit received.
    const UnitSetup &setup = setups.back();
    SimUnitProcess &unit = *processes.back();
    ASSERT_TRUE(setup.withPassword);
    const int entriesBefore = checkSwUpdateEntries;
    QString mac = setup.mac();
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "CheckLogin"; }, 5000));
    auto *checkLogin = qobject_cast<CheckLogin *>(session.activeState);
    ASSERT_NE(checkLogin, nullptr);
    // As the web's "forgot password" does, once the unit's system settings are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkLogin->systemSettingsKnown(); }, 5000));
    checkLogin->toTempLogin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "LoginTempPwd"; }, 5000));
    auto *tempPwd = qobject_cast<LoginTempPwd *>(session.activeState);
    ASSERT_NE(tempPwd, nullptr);

    QString code;
    ASSERT_TRUE(unit.waitForTempCode(5000, &code));
    ASSERT_EQ(code.size(), 8);
    EXPECT_EQ(lettersValue(tempPwd->userTcode()), code.toLongLong());
    EXPECT_FALSE(tempPwd->verifyTempPasswd(password));
    EXPECT_TRUE(tempPwd->verifyTempPasswd(code));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkSwUpdateEntries > entriesBefore; }, 5000))
        << "stuck in " << activeState(session).toStdString();
}

// Without libklnschemas.so beside the program no unit can be configured: the user is told so
// on the status line (in red, logged as critical) instead of finding the unit list again
// without a word.
TEST_F(LoginRoadTest, WithoutTheSchemaLibraryTheUnitIsGivenUpWithAWord)
{
    const UnitSetup setup{5, false, 80};
    SimUnitProcess *unit = startUnit(setup);
    ASSERT_NE(unit, nullptr);
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    auto *discover = session.stateMachine->findChild<DiscoverKLNs *>();
    ASSERT_NE(discover, nullptr);
    discover->_schemaLib = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(setup.mac()); }, 15000));

    tarntest::LogCapture log;
    QString mac = setup.mac();
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "CheckLogin"; }, 5000));
    QStatusBar *bar = app.window->ui->statusBar;
    const QString text = KLN_Login::schemaLibMissingText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tarntest::statusMessageText(bar) == text; }, 5000))
        << "status line: " << tarntest::statusMessageText(bar).toStdString();
    EXPECT_EQ(activeState(session), "WaitSelectKLN");
    EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(log.lines(QtCriticalMsg).contains("main_d " + text));
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, GET_SYSTEM), 0);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), 0);
}

} // namespace
