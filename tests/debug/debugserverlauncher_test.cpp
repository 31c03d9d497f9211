// The start of the debug server program: the keys it shares with the program, what the
// unit is told through the editing state's appliers, the refusals of ports that are no
// ports and of debug targets other than the adapter's own address, and the real program
// of this build started detached and stopped again.
#include "debug/debugserverlauncher.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/sessionui.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/debug/debugtestsupport.h"
#include "tests/support/programtest.h"
#include "tests/support/unwritablestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QState>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Keeps only the texts of warnings, since the tests judge what the user was told; titles are
// dropped. A question would be answered with no, so nothing here can block a test.
class WarningUi : public SessionUi
{
public:
    QStringList warnings;

    void statusMessage(const QString &, bool, bool) override {}
    bool askYesNo(const QString &, const QString &) override { return false; }
    void showWarning(const QString &, const QString &text) override { warnings << text; }
    void openMessageDialog(const QString &) override {}
    bool hasMessageDialog() const override { return false; }
    QObject *openInfoWindow(const QString &, int, int) override { return nullptr; }
    void appendMessageText(QString &) override {}
    void openWebView() override {}
    void hideWebView() override {}
    void showWebView() override {}
    void reloadWebView() override {}
    void loadWebPage(const QUrl &) override {}
    void hideWindow() override {}
    void setSessionActionsVisible(bool) override {}
    void productionQuit() override {}
};

// Takes the place of a real process start. On failure it fills in the reason and leaves the
// process id untouched. The programs pile up over calls, so their number counts the starts, while
// the arguments are those of the latest call only.
class RecordingStarter : public DetachedStarter
{
public:
    bool startDetached(const QString &program, const QStringList &arguments, const QString &, qint64 *pid,
                       QString *why) override
    {
        programs << program;
        lastArguments = arguments;
        if (!succeed) {
            *why = QStringLiteral("No such file or directory");
            return false;
        }
        *pid = 4242;
        return true;
    }
    QStringList programs;
    QStringList lastArguments;
    bool succeed = true;
};

// The appliers' calls in order: "ethernet <json>", "system <json> <flag>", "program".
class RecordingAppliers : public DebugSettingsAppliers
{
public:
    // The JSON is parsed and written out again in compact form, so the expected strings do not
    // depend on the spacing the launcher uses.
    bool setEthernet(const QByteArray &json) override
    {
        calls << "ethernet " + QString::fromUtf8(QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact));
        return true;
    }
    // Here the JSON is kept exactly as it came, and the flag is written as 0 or 1.
    bool setSystem(const QByteArray &json, bool keepChangedFlag) override
    {
        calls << QStringLiteral("system %1 %2").arg(QString::fromUtf8(json)).arg(keepChangedFlag);
        return true;
    }
    bool startProgramSettings() override
    {
        calls << QStringLiteral("program");
        return true;
    }
    QStringList calls;
};

// What a start with port 12000 must send while the adapter has the address 127.0.0.1.
const QString targetOnAdapter =
    QStringLiteral(R"(ethernet {"dbgUdpClientEnable":1,"dbgUdpServerIpAddr":"127.0.0.1","dbgUdpServerPort":12000})");
// Switching the unit's debug client off also clears its target, so address and port go out as
// zeros.
const QString targetOff =
    QStringLiteral(R"(ethernet {"dbgUdpClientEnable":0,"dbgUdpServerIpAddr":"0.0.0.0","dbgUdpServerPort":0})");
// An empty JSON object with the keep-changed flag false.
const QString stageLevels = QStringLiteral("system {} 0");

// The launcher keeps pointers to the session, the starter and the appliers' source, so it is
// declared last and is destroyed first, while these still exist.
class DebugServerLauncherTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        adapter.ip = QStringLiteral("127.0.0.1");
        session.setAdapter(&adapter);
        session.setUi(&ui);
        session.selectedSerial = QStringLiteral("KL0000029");
        launcher.setStarter(&starter);
        // The appliers are a member of the fixture, so the shared pointer gets a deleter that does
        // nothing; the default one would delete an object that is not on the heap. The editing
        // state passed in is ignored, so calls for whichever state are recorded in one list.
        launcher.setAppliersSource([this](KL_EditSettings *) {
            return std::shared_ptr<DebugSettingsAppliers>(&appliers, [](DebugSettingsAppliers *) {});
        });
        // A start value that differs from the 12000 the tests type, so a refused call can be told
        // from one that stored its port.
        QSettings().setValue(SetDbgUdpListenPort, 10001);
    }
    // The session would outlive the adapter, the user interface and the editing state, which are
    // declared after it and so destroyed before it. Its pointers to them are cleared here first.
    void TearDown() override
    {
        session.setEditSettingsState(nullptr);
        session.setUi(nullptr);
        session.setAdapter(nullptr);
        ProgramTest::TearDown();
    }
    // With an editing state set, the launcher talks to the appliers; without one it calls none of
    // them.
    void editing() { session.setEditSettingsState(&editState); }
    // Reads through a new settings object and syncs first, so that values written by another
    // process, such as the started debug server, are seen too.
    static QVariant stored(const QString &key)
    {
        QSettings settings;
        settings.sync();
        return settings.value(key);
    }

    CommandLineOptions options;
    UnitSession session{options};
    debugtest::LoopbackAdapter adapter;
    WarningUi ui;
    QState root;
    // A child of the root state and declared after it: it is destroyed first and takes itself off
    // the root's list of children, so the root does not delete it a second time.
    KL_EditSettings editState{&root};
    RecordingStarter starter;
    RecordingAppliers appliers;
    DebugServerLauncher launcher{&session, QStringLiteral("/opt/tarn/VlkKlDebugServer")};
};

// Reset goes before stop, and stop before start: with all three ticked only the program settings
// are started, and no target is sent. Without an editing state there is no unit to reset or stop,
// so those ticks are passed over and the start goes ahead. With nothing ticked only the levels are
// sent.
TEST_F(DebugServerLauncherTest, TheFirstTickedActionDecidesWhatTheUnitIsToldAndWhetherTheProgramStarts)
{
    struct Case
    {
        const char *name;
        bool editing, resetKl, stopClient, startServer;
        QStringList calls;
        bool started;
    };
    const Case cases[] = {
        {"reset", true, true, false, false, {"program"}, false},
        {"reset before start", true, true, true, true, {"program"}, false},
        {"stop", true, false, true, false, {targetOff, "program"}, false},
        {"stop before start", true, false, true, true, {targetOff, "program"}, false},
        {"start", true, false, false, true, {targetOnAdapter, stageLevels, "program"}, true},
        {"levels only", true, false, false, false, {stageLevels}, false},
        {"start, no unit", false, true, true, true, {}, true},
        {"levels, no unit", false, false, false, false, {}, false},
    };
    for (const Case &c : cases) {
        appliers.calls.clear();
        starter.programs.clear();
        // The state of the row before is taken away, so that the rows without a unit really run
        // without one.
        session.setEditSettingsState(nullptr);
        if (c.editing)
            editing();
        EXPECT_TRUE(launcher.startDebugServer({QStringLiteral("12000"), c.resetKl, c.stopClient, c.startServer}))
            << c.name;
        // The lists are compared in order: the target goes out before the levels, and the program
        // settings come last.
        EXPECT_EQ(appliers.calls, c.calls) << c.name;
        EXPECT_EQ(starter.programs, c.started ? QStringList{"/opt/tarn/VlkKlDebugServer"} : QStringList()) << c.name;
        // The port and the serial are stored in every row, also in those that start no program.
        EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 12000) << c.name;
        EXPECT_EQ(stored(SetDbgUdpKlSerial).toString().toStdString(), "KL0000029") << c.name;
    }
    // The port is not handed over on the command line; the program finds it in the shared
    // settings.
    EXPECT_TRUE(starter.lastArguments.isEmpty());
    // The last row starts nothing, yet the id of the last start is still there.
    EXPECT_EQ(launcher.lastPid(), 4242);
    EXPECT_TRUE(ui.warnings.isEmpty());
}

// A port the debug server cannot learn from the store (a read-only or full config folder)
// is never given to the unit, whose debug output stays where it was; the user is told. The
// actions that point the unit nowhere new go on, and the port applies to this run only.
TEST_F(DebugServerLauncherTest, APortTheStoreDidNotTakeIsNeverGivenToTheUnitAndIsSaid)
{
    struct Case
    {
        const char *name;
        bool resetKl, stopClient, startServer;
        QStringList calls;
        bool done;
        const char *said;
    };
    const Case cases[] = {
        {"start", false, false, true, {}, false, "was not started"},
        {"stop", false, true, false, {targetOff, "program"}, true, "applies to this run only"},
        {"reset", true, false, false, {"program"}, true, "applies to this run only"},
    };
    editing();
    // Made only after the fixture has stored its start values, which needs a store that takes
    // them.
    tarntest::UnwritableStore unwritable;
    for (const Case &c : cases) {
        appliers.calls.clear();
        ui.warnings.clear();
        // Only the start fails, because it would point the unit at a port the program does not
        // know. Stop and reset still report success.
        EXPECT_EQ(launcher.startDebugServer({QStringLiteral("12000"), c.resetKl, c.stopClient, c.startServer}), c.done)
            << c.name;
        EXPECT_EQ(appliers.calls, c.calls) << c.name;
        // One warning per action, with both the outcome and the reason in the same text.
        ASSERT_EQ(ui.warnings.size(), 1) << c.name;
        EXPECT_TRUE(ui.warnings.first().contains(c.said)) << ui.warnings.first().toStdString();
        EXPECT_TRUE(ui.warnings.first().contains("cannot be written")) << ui.warnings.first().toStdString();
    }
    // Stop and reset start no program in any case, and the start was refused before it came to
    // that.
    EXPECT_TRUE(starter.programs.isEmpty());
}

TEST_F(DebugServerLauncherTest, APortThatIsNoPortStoresSendsAndStartsNothingAndSaysWhy)
{
    editing();
    // 65536 is one past the highest port. 75537 is 65536 + 10001, so a value cut to 16 bits would
    // pass as the valid port 10001.
    for (const char *typed : {"0", "65536", "75537", "-1", "abc", ""}) {
        ui.warnings.clear();
        EXPECT_FALSE(launcher.startDebugServer({QString::fromLatin1(typed), false, false, true})) << typed;
        ASSERT_EQ(ui.warnings.size(), 1) << typed;
        // The warning quotes what was typed, so an empty input shows up as a pair of quotation
        // marks.
        EXPECT_TRUE(ui.warnings.first().contains(QStringLiteral("\"%1\"").arg(typed))) << typed;
    }
    EXPECT_TRUE(appliers.calls.isEmpty());
    EXPECT_TRUE(starter.programs.isEmpty());
    // Still the value from the set-up, and no serial was written either: the port is checked
    // before anything is stored.
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10001);
    EXPECT_FALSE(stored(SetDbgUdpKlSerial).isValid());
}

TEST_F(DebugServerLauncherTest, TheDebugTargetIsTheAdaptersOwnAddressOrNothing)
{
    editing();
    // No address, the any address, broadcast, multicast, text that does not parse and an IPv6
    // address: none of them can be given to the unit as its target.
    for (const char *address : {"", "0.0.0.0", "255.255.255.255", "224.0.0.1", "not-an-address", "::1"}) {
        adapter.ip = QString::fromLatin1(address);
        ui.warnings.clear();
        EXPECT_FALSE(launcher.startDebugServer({QStringLiteral("12000"), false, false, true})) << address;
        EXPECT_EQ(ui.warnings.size(), 1) << address;
    }
    EXPECT_TRUE(appliers.calls.isEmpty());
    EXPECT_TRUE(starter.programs.isEmpty());
    // The typed port 12000 was valid, but a refused address leaves the stored port as it was.
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10001);

    // The same call succeeds once the adapter has a usable address, so the refusals above came
    // from the address alone.
    adapter.ip = QStringLiteral("127.0.0.1");
    EXPECT_TRUE(launcher.startDebugServer({QStringLiteral("12000"), false, false, true}));
    ASSERT_FALSE(appliers.calls.isEmpty());
    EXPECT_EQ(appliers.calls.first(), targetOnAdapter);
}

TEST_F(DebugServerLauncherTest, WithoutAUnitTheTracedSerialIsForgottenAndTheStoredPortChecked)
{
    QSettings().setValue(SetDbgUdpKlSerial, "KL0000001");
    EXPECT_TRUE(launcher.startWithoutUnit());
    // Holds for a removed key as well as for an empty value, since both read as an empty string.
    EXPECT_EQ(stored(SetDbgUdpKlSerial).toString(), QString());
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10001);
    EXPECT_EQ(starter.programs.size(), 1);

    // The stored port is checked before the serial is cleared, so a refused start leaves the
    // traced serial in place.
    for (const char *bad : {"0", "65536", "x"}) {
        QSettings().setValue(SetDbgUdpListenPort, bad);
        QSettings().setValue(SetDbgUdpKlSerial, "KL0000001");
        ui.warnings.clear();
        EXPECT_FALSE(launcher.startWithoutUnit()) << bad;
        EXPECT_EQ(ui.warnings.size(), 1) << bad;
        EXPECT_EQ(stored(SetDbgUdpKlSerial).toString().toStdString(), "KL0000001") << bad;
    }
    // Still the one start from before the loop.
    EXPECT_EQ(starter.programs.size(), 1);
}

TEST_F(DebugServerLauncherTest, AProgramThatCannotBeStartedIsReported)
{
    starter.succeed = false;
    EXPECT_FALSE(launcher.startWithoutUnit());
    // The port is valid and no unit is being edited, so the failed start is the only reason left
    // for the refusal.
    EXPECT_FALSE(launcher.startDebugServer({QStringLiteral("12000"), false, false, true}));
    // A failed start leaves no process id behind that a later stop could signal.
    EXPECT_EQ(launcher.lastPid(), 0);

    // The real start of a program that is not there.
    launcher.setStarter(nullptr);
    launcher.setProgram(QDir::temp().filePath("no-such-dir-29/VlkKlDebugServer"));
    EXPECT_FALSE(launcher.startWithoutUnit());
}

TEST(DebugServerLauncher, ParsesOnlyPorts)
{
    // Any start value that none of the inputs below produces.
    quint16 port = 7;
    EXPECT_TRUE(DebugServerLauncher::parseListenPort("10001", &port));
    EXPECT_EQ(port, 10001);
    EXPECT_TRUE(DebugServerLauncher::parseListenPort("65535", &port));
    EXPECT_EQ(port, 65535);
    // 4294967297 is 2 to the power of 32 plus 1 and would wrap to port 1 in 32 bits. The others
    // check that exponents, inner spaces and empty text are not read as numbers.
    for (const char *bad : {"0", "65536", "4294967297", "1e3", "12 34", ""})
        EXPECT_FALSE(DebugServerLauncher::parseListenPort(bad, &port)) << bad;
    // A refused text leaves the output at the last accepted port.
    EXPECT_EQ(port, 65535);
}

// The program of this build, started detached as Tarn starts it, then stopped.
class DebugServerProgramStartTest : public DebugServerLauncherTest
{
protected:
    void SetUp() override
    {
        // Goes first, because it installs the recording starter that is replaced below.
        DebugServerLauncherTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        // The program allows one instance per application-data folder, which is the test
        // program's own; its temporary files go to the test's own folder too.
        savedTmp = qgetenv("TMPDIR");
        // The started program inherits the environment, so this must be set before the launch.
        qputenv("TMPDIR", tmp.path().toUtf8());
        launcher.setStarter(nullptr);
        launcher.setProgram(QCoreApplication::applicationDirPath() + "/VlkKlDebugServer");
    }
    void TearDown() override
    {
        // Also catches a test that ended early at a failed assertion, so no detached process is
        // left behind. After a normal stop it finds nothing running and sends no signal.
        stop();
        // An unset variable reads as empty, so it is removed again rather than set to an empty
        // value.
        if (savedTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
        DebugServerLauncherTest::TearDown();
    }
    // Reads the state letter from the Linux process file, which looks like "123 (name) S 1 ...".
    // The name may itself hold spaces or brackets, so the last closing bracket is searched and the
    // letter is found two bytes after it. A process in state Z has ended and only waits to be
    // collected, so it does not count as running.
    static bool running(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const int end = line.lastIndexOf(')');
        return end > 0 && line.mid(end + 2, 1) != "Z";
    }
    void stop()
    {
        const qint64 pid = launcher.lastPid();
        // The id must be above zero, because kill with 0 would signal the test's own process
        // group. A program that has not ended three seconds after SIGTERM is killed.
        if (pid > 0 && running(pid)) {
            ::kill(pid_t(pid), SIGTERM);
            if (!debugtest::waitFor([&] { return !running(pid); }, 3000))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    QTemporaryDir tmp;
    QByteArray savedTmp;
};

TEST_F(DebugServerProgramStartTest, TheRealProgramStartsOnTheChosenPortAndStops)
{
    // A port that no socket holds now.
    QUdpSocket probe;
    // Port 0 lets the system choose a free port.
    ASSERT_TRUE(probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = probe.localPort();
    // Must be closed before the start, or the program could not bind the port itself.
    probe.close();

    // The program listens only on the adapter chosen in its options: here the loopback one.
    QSettings().setValue(QStringLiteral("SetDbgUdpListenAdapterIntf"), "lo");
    QSettings().setValue(QStringLiteral("SetDbgUdpListenAdapterName"), "lo");
    editing();
    ASSERT_TRUE(launcher.startDebugServer({QString::number(port), false, false, true}));
    const qint64 pid = launcher.lastPid();
    ASSERT_GT(pid, 0);
    // Its own sign that it runs: it listens where the unit was pointed. It logs that once
    // its start delay has passed after its window was built; a process started under load
    // is given as long as the other program tests give one to show its banner.
    QFile log(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Debug_Server_log.txt");
    // Must match the logged line character by character, including the quotation marks around the
    // address.
    const QString listening = QStringLiteral("DbgUdp server start listen on IP= \"127.0.0.1\" port= %1").arg(port);
    EXPECT_TRUE(debugtest::waitFor(
        [&] {
            // The file may not exist yet and grows while the program runs, so each try opens it
            // anew and reads it from the start.
            if (!log.open(QIODevice::ReadOnly))
                return false;
            const bool found = QString::fromUtf8(log.readAll()).contains(listening);
            log.close();
            return found;
        },
        10000 + TarnConfig::scaledMs(1000)));
    EXPECT_TRUE(running(pid));
    // Written before that line, into the file Tarn writes too: it is there.
    EXPECT_TRUE(stored(SetDbgUdpSrvStarted).toBool());
    EXPECT_EQ(appliers.calls.first(),
              QStringLiteral(R"(ethernet {"dbgUdpClientEnable":1,"dbgUdpServerIpAddr":"127.0.0.1","dbgUdpServerPort":%1})")
                  .arg(port));

    // Stopped here and not only in the tear-down, so that its end can be checked.
    stop();
    EXPECT_FALSE(running(pid));
}

} // namespace
