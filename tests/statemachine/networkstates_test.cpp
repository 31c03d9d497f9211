// The network set-up, discovery and DHCP server states in small machines of their own.
#include "tests/statemachine/statetestsupport.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "schemas/schemaentry.h"
#include "statemachine/states/cabledisconnected.h"
#include "statemachine/states/checkdhcpinterface.h"
#include "statemachine/states/checkstaticinterface.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/intfstaticdhcpsrvrunning.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "tests/support/logcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace tarntest;

namespace {

using NetworkSetup = NetworkStateTest;
using Discovery = NetworkStateTest;
using DhcpServerState = NetworkStateTest;

// The entries, in order, for a DHCP adapter with its cable in place. CheckStaticInterface belongs
// to the course as well: it is entered and passed through before CheckDhcpInterface.
const QStringList dhcpCourse = {"SelectNetworkInterface", "SetupBroadcastNetwork", "CheckNetworkCable",
                                "CheckStaticInterface",   "CheckDhcpInterface",    "DiscoverKLNs",
                                "WaitSelectKLN"};

// ---- network set-up ----

TEST_F(NetworkSetup, DhcpAdapterReachesDiscoveryWithoutWaitingOnATimer)
{
    // Every state timer would take minutes at this scale.
    TarnConfig::setTimerScale(1000.0);
    NetworkMachine m;
    // A step of 1000 ms would last 1000 s at this scale, so arriving within 3 s shows that events
    // alone carried the machine.
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN", 3000));
    EXPECT_EQ(m.entered, dhcpCourse);
    EXPECT_TRUE(m.ui.statusLines.contains("Detected DHCP network interface adapter."));
    EXPECT_EQ(m.ui.statusLines.last(), "Waiting for select KL ...");
}

TEST_F(NetworkSetup, WithoutAChosenAdapterTheMachineWaitsUntilOneIsAccepted)
{
    struct Case
    {
        const char *name;
        bool nullAdapter;
    } cases[] = {{"nothing chosen", false}, {"no adapter object", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NetworkMachine m;
        // An empty description stands for no choice. The second case also takes the adapter object
        // away, which the state has to survive.
        m.adapter.description.clear();
        if (c.nullAdapter)
            m.session->setAdapter(nullptr);
        ASSERT_TRUE(m.startAndReach("SelectNetworkInterface"));
        // Gives a mistaken transition time to show; the single entry then proves that the machine
        // neither moved on nor entered the state again.
        spin(50);
        EXPECT_EQ(m.entered, QStringList{"SelectNetworkInterface"});

        // The adapter is completed before the event is posted, because the event is what makes the
        // machine look at it again.
        m.adapter.description = "Loopback test adapter";
        m.session->setAdapter(&m.adapter);
        m.post(NewNwIntfAccepted);
        EXPECT_TRUE(m.reach("WaitSelectKLN"));
    }
}

TEST_F(NetworkSetup, StaticAdapterBroadcastsEveryThreeSecondsAfterAFirstStepUntilAUnitIsListed)
{
    TarnConfig::setTimerScale(0.05);
    // Bound before the machine exists, so that the first broadcast cannot be missed.
    BroadcastCatcher catcher(2);
    ASSERT_TRUE(catcher.bound());
    NetworkMachine m;
    m.adapter.dhcp = false;
    QElapsedTimer sinceEntry;
    QObject::connect(m.checkStatic, &QState::entered, [&] { sinceEntry.start(); });
    ASSERT_TRUE(m.startAndReach("CheckStaticInterface"));
    // The pace is the state's step timer: armed for the first step at entry and for a whole
    // step after each broadcast. How late a busy machine lets it fire is not the state's.
    const auto *step = m.checkStatic->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->isActive());
    // 1000 ms scaled by 0.05 is 50 ms.
    EXPECT_EQ(step->interval(), TarnConfig::scaledMs(1000));
    ASSERT_TRUE(waitFor([&] { return catcher.count() >= 3; }));
    EXPECT_TRUE(step->isActive());
    // The same timer is armed again after a broadcast, now with 3000 ms, which is 150 ms here.
    EXPECT_EQ(step->interval(), TarnConfig::scaledMs(3000));

    // Never before 1 s, 4 s and 7 s after entry (scaled by 0.05), less the 5 % a coarse
    // timer may fire early.
    const QList<qint64> at = catcher.arrivals(sinceEntry);
    // These are 1000, 4000 and 7000 ms times 0.05. With the allowance taken off in whole numbers
    // the bounds are 47, 190 and 332 ms. There is no upper bound, since a busy machine may be
    // late.
    const qint64 earliest[] = {50, 200, 350};
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(at[i], earliest[i] * 95 / 100) << "broadcast " << i;
    EXPECT_EQ(m.ui.statusLines.last(), "Detected STATIC network interface adapter.");
    // A QPointer turns null when its object is deleted, so the check after the state is left can
    // tell without touching freed memory.
    QPointer<KlnBp> ownEndpoint = m.checkStatic->endpoint();
    ASSERT_TRUE(ownEndpoint);

    m.listUnit();
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    EXPECT_TRUE(m.ui.statusLines.contains("OK found dialer."));
    // The search endpoint went with the state; discovery holds one of its own.
    EXPECT_FALSE(ownEndpoint);
    // The session must now point at discovery's endpoint, not at the deleted one of the search.
    EXPECT_EQ(m.session->klnBp, m.discover->_klnBp);
}

TEST_F(NetworkSetup, StaticAdapterWithAUnitListedMovesOnAtTheFirstStepWithoutBroadcasting)
{
    TarnConfig::setTimerScale(0.05);
    BroadcastCatcher catcher(2);
    NetworkMachine m;
    m.adapter.dhcp = false;
    // Listed before the start, so the unit is already there when the first step comes, 50 ms after
    // entry.
    m.listUnit();
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN"));
    // A broadcast sent just before the state was left would need a moment to arrive and be
    // counted.
    spin(20);
    EXPECT_EQ(catcher.count(), 0);
}

TEST_F(NetworkSetup, LostCableIsPolledUntilItIsBack)
{
    TarnConfig::setTimerScale(0.02);
    NetworkMachine m;
    m.adapter.cable = false;
    ASSERT_TRUE(m.startAndReach("CableDisconnected"));
    // One window, although the state goes on polling.
    EXPECT_EQ(m.ui.infoWindows, QStringList{"Network cable not connected ! 0x0"});
    // Two refreshes show that the poll repeats; a single one could come from a one-time check.
    ASSERT_TRUE(waitFor([&] { return m.adapter.refreshCount >= 2; }));
    EXPECT_EQ(m.active(), "CableDisconnected");

    // NoNetworkCable here has no transition: the poll goes on.
    m.post(NoNetworkCable);
    spin(10);
    EXPECT_TRUE(m.cableDown->isPolling());

    m.adapter.cable = true;
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    // Skips the first two entries, SelectNetworkInterface and SetupBroadcastNetwork. With the
    // cable back the machine goes straight to CheckStaticInterface and does not pass
    // CheckNetworkCable a second time.
    EXPECT_EQ(m.entered.mid(2, 3), (QStringList{"CheckNetworkCable", "CableDisconnected", "CheckStaticInterface"}));

    // Losing the link during discovery goes back through the set-up.
    m.adapter.cable = false;
    // Cleared before the event is posted, so the list holds just the way back.
    m.entered.clear();
    m.post(NoNetworkCable);
    ASSERT_TRUE(m.reach("CableDisconnected"));
    EXPECT_EQ(m.entered, (QStringList{"SetupBroadcastNetwork", "CheckNetworkCable", "CableDisconnected"}));
    // Losing the link leaves discovery, and its endpoint has to go with it.
    EXPECT_EQ(m.discover->_klnBp, nullptr);
}

TEST_F(NetworkSetup, LeavingCableDisconnectedStopsItsPoll)
{
    TarnConfig::setTimerScale(0.02);
    NetworkMachine m;
    m.adapter.cable = false;
    ASSERT_TRUE(m.startAndReach("CableDisconnected"));
    // At least one refresh has happened, so the poll is known to run before the test leaves the
    // state.
    ASSERT_TRUE(waitFor([&] { return m.adapter.refreshCount >= 1; }));

    // A new adapter choice that is not complete yet leaves the set-up and waits.
    m.adapter.description.clear();
    m.post(NewNwIntfAccepted);
    ASSERT_TRUE(m.reach("SelectNetworkInterface"));
    EXPECT_FALSE(m.cableDown->isPolling());

    const int refreshesAtExit = m.adapter.refreshCount;
    // With the cable back, a poll left running would raise the count and might move the machine
    // on; the checks below rule out both.
    m.adapter.cable = true;
    spin(150); // several poll periods
    EXPECT_EQ(m.adapter.refreshCount, refreshesAtExit);
    EXPECT_EQ(m.active(), "SelectNetworkInterface");
}

TEST_F(NetworkSetup, ANewAdapterRestartsTheSetUpWithAFreshEndpoint)
{
    TarnConfig::setTimerScale(1000.0);
    NetworkMachine m;
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN", 3000));
    // Held as a QPointer to see later whether this endpoint was deleted or merely replaced in the
    // state.
    QPointer<KlnBp> first = m.discover->_klnBp;
    ASSERT_TRUE(first);

    // Another address makes the new endpoint recognisable by what it is bound to.
    m.adapter.ip = loopbackAddress(3);
    m.entered.clear();
    m.post(NewNwIntfAccepted);
    // Waiting for the state name alone would succeed at once, since the machine is still in
    // WaitSelectKLN when the event is posted. The full number of entries shows that it has gone
    // round.
    ASSERT_TRUE(waitFor([&] { return m.entered.size() == dhcpCourse.size() && m.active() == "WaitSelectKLN"; }));
    EXPECT_EQ(m.entered, dhcpCourse);
    EXPECT_FALSE(first);
    ASSERT_TRUE(m.discover->_klnBp);
    EXPECT_EQ(m.discover->_klnBp->nwBindAddr.toString(), loopbackAddress(3));
}

TEST(CheckDhcpInterfacePing, PingsTheGatewayThreeTimesThroughTheRunner)
{
    struct Case
    {
        const char *name;
        ProcessResult result;
        bool alive;
    } cases[] = {
        {"answered", finishedWith(0), true},
        {"no answer", finishedWith(1), false},
        {"ping missing", failedToStart(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The parent is declared first so that the state is destroyed before it; the other way
        // round the parent would delete a child that lives on the stack. No machine runs here, as
        // pingGateway() is called directly.
        QState root;
        CheckDhcpInterface state(&root);
        RecordingRunner runner;
        // The runner answers with the prepared result, so no real ping is started. A program that
        // fails to start counts as no answer.
        runner.results = {c.result};
        state.setProcessRunner(&runner);
        EXPECT_EQ(state.pingGateway("127.0.0.1"), c.alive);
        ASSERT_EQ(runner.calls.size(), 1);
        EXPECT_EQ(runner.calls[0].program, "ping");
        // The arguments ask for three packets and a wait of one second for a reply.
        EXPECT_EQ(runner.calls[0].arguments, (QStringList{"-c", "3", "-W", "1", "127.0.0.1"}));
        EXPECT_GT(runner.lastTimeoutMs, 0);
    }
}

// ---- discovery ----

TEST_F(Discovery, EntryInstallsSchemaVersionOneFromTheLibraryBesideTheProgram)
{
    // Resolves the function independently of the state, to learn which table and count version one
    // has.
    QLibrary library(QCoreApplication::applicationDirPath() + "/libklnschemas.so");
    auto schemaLib = reinterpret_cast<DiscoverKLNs::SchemaLibFn>(library.resolve("schemaLib"));
    ASSERT_NE(schemaLib, nullptr) << library.errorString().toStdString();
    uint16_t count = 0;
    const SchemaEntry *versionOne = schemaLib(1, &count);
    ASSERT_NE(versionOne, nullptr);

    TarnConfig::setTimerScale(1000.0);
    NetworkMachine m;
    // Set before the machine starts, so the library is already resolved by then and entry has just
    // to install the table.
    ASSERT_NE(m.discover->_schemaLib, nullptr);
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN", 3000));
    // Compares addresses, not contents: a library loaded twice in one process is mapped once, so
    // the state must have installed this very table.
    EXPECT_EQ(altSettingsGetSchemaTable(), versionOne);
    EXPECT_EQ(altSettingsGetSchemaCount(), count);
}

TEST_F(Discovery, HoldsOneEndpointFromEntryToExit)
{
    TarnConfig::setTimerScale(1000.0);
    NetworkMachine m;
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN", 3000));
    // Searches all descendants, so a second endpoint held by a child state would be found too.
    EXPECT_EQ(m.discover->findChildren<KlnBp *>().size(), 1);
    QPointer<KlnBp> endpoint = m.discover->_klnBp;
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(m.session->klnBp, endpoint.data());
    EXPECT_EQ(endpoint->nwBindAddr.toString(), m.adapter.ip);
    EXPECT_TRUE(m.discover->watchdogActive());

    // With an empty description the event stops the machine in SelectNetworkInterface. Otherwise
    // it would run on into discovery and make a new endpoint before the checks below.
    m.adapter.description.clear();
    m.post(NewNwIntfAccepted);
    ASSERT_TRUE(m.reach("SelectNetworkInterface"));
    EXPECT_FALSE(endpoint);
    EXPECT_EQ(m.session->klnBp, nullptr);
    EXPECT_FALSE(m.discover->watchdogActive());
    EXPECT_FALSE(m.discover->_discoveryOn);
}

TEST_F(Discovery, EntryWithoutAdapterMakesNoEndpoint)
{
    TarnConfig::setTimerScale(1000.0);
    NetworkMachine m;
    QState *discover = m.discover;
    // Starts in discovery directly, because the set-up would stop at the missing adapter and not
    // get there.
    m.machine->setInitialState(discover);
    m.session->setAdapter(nullptr);
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN"));
    EXPECT_EQ(m.discover->_klnBp, nullptr);
    // The button's signal still arrives without an endpoint; it must neither crash nor count as a
    // broadcast.
    emit m.session->startDiscoveryBroadcast();
    EXPECT_EQ(DiscoverKLNs::discoveryCount, 0);
}

TEST_F(Discovery, ButtonBroadcastsOnlyWhileWaitingForASelection)
{
    struct Case
    {
        const char *name;
        const char *event; // leads from WaitSelectKLN to the child under test, or none
        int broadcasts;
    } cases[] = {{"WaitSelectKLN", nullptr, 1}, {"KL_Failed", "KlSelect_FlashCorrupt", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Slows the watchdog from one check a second to one in 1000 s, so a broadcast caught here
        // comes from the button.
        TarnConfig::setTimerScale(1000.0);
        BroadcastCatcher catcher(2);
        NetworkMachine m;
        ASSERT_TRUE(m.startAndReach("WaitSelectKLN", 3000));
        if (c.event) {
            m.post(c.event);
            ASSERT_TRUE(m.reach(c.name));
        }
        emit m.session->startDiscoveryBroadcast();
        // Lets the datagram arrive, and in the second case gives an unwanted one the time to show
        // itself.
        spin(50);
        EXPECT_EQ(catcher.count(), c.broadcasts);
        // The counter is static and so shared between machines; it has to be back at zero for the
        // second case, or the 1 of the first would remain.
        EXPECT_EQ(DiscoverKLNs::discoveryCount, c.broadcasts);
    }
}

// The watchdog checks every second (scale 0.1); the checks are told apart by what they
// received, so a late timer on a busy machine changes nothing.
constexpr double watchdogScale = 0.1;
int watchdogPeriodMs()
{
    // One second at scale 0.1 makes a period of 100 ms.
    return TarnConfig::scaledMs(DiscoverKLNs::watchdogMs);
}

TEST_F(Discovery, ButtonBroadcastSuppressesTheNextWatchdogBroadcast)
{
    TarnConfig::setTimerScale(watchdogScale);
    BroadcastCatcher catcher(2);
    NetworkMachine m;
    m.listUnit(); // keeps the session's own search for units quiet
    // Notes at each check how many broadcasts had been caught before it, which tells a check that
    // sent from one that did not.
    WatchdogChecks checks(m.discover, catcher);
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN"));
    // Checks may already have run by now, so the indexes below are relative to this one.
    const int first = checks.before.size(); // the first check after the button
    const int sentBefore = catcher.count();
    emit m.session->startDiscoveryBroadcast();
    EXPECT_EQ(catcher.count(), sentBefore + 1) << "the button's broadcast goes at once";

    // With no check and no broadcast before the button, the notes read 1, 1, 2: the button's
    // broadcast is seen by check 0, which sends nothing, and check 1 sends the one that check 2
    // sees. The limit leaves two periods to spare beyond the three needed.
    ASSERT_TRUE(waitFor([&] { return checks.before.size() >= first + 3; }, (first + 5) * watchdogPeriodMs()));
    // The first check saw the button's broadcast; the second sends.
    EXPECT_EQ(checks.before[first + 1], checks.before[first]) << "the first check after the button sent";
    EXPECT_EQ(checks.before[first + 2], checks.before[first + 1] + 1) << "the second check did not send";
}

TEST_F(Discovery, WatchdogBroadcastsWhenNothingElseDid)
{
    TarnConfig::setTimerScale(watchdogScale);
    BroadcastCatcher catcher(2);
    NetworkMachine m;
    m.listUnit(); // keeps the session's own search for units quiet
    WatchdogChecks checks(m.discover, catcher);
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN"));
    // Three checks are due within three periods; two more allow for late timers.
    ASSERT_TRUE(waitFor([&] { return checks.before.size() >= 3; }, 5 * watchdogPeriodMs()));
    // Nothing before the first check; then each check sends one.
    EXPECT_EQ(checks.before.mid(0, 3), QList<int>({0, 1, 2}));
}

TEST_F(Discovery, WaitingForASelectionClosesTheSettingsImage)
{
    QTemporaryDir dir;
    // Opens an image first, so that there is something for the waiting state to close.
    ASSERT_EQ(Board_Flash_Open(QFile::encodeName(dir.filePath("unit.bin")).constData(), 0), 1);
    TarnConfig::setTimerScale(1000.0);
    NetworkMachine m;
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN", 3000));
    EXPECT_EQ(Board_Flash_IsOpen(), 0);
    EXPECT_EQ(m.ui.statusLines.last(), "Waiting for select KL ...");
}

TEST(DiscoverKLNsRemoveFile, ForgetsTheTemporaryFileOnlyWhenItIsGone)
{
    QTemporaryDir dir;
    const QString present = dir.filePath("import.tmp");
    const QString absent = dir.filePath("gone.tmp");
    struct Case
    {
        const char *name;
        QString path;
        bool create;
        // What _tempFile must hold afterwards. Where there was no file to remove, the path stays
        // remembered.
        QString remembered;
    } cases[] = {
        {"none", QString(), false, QString()},
        {"present", present, true, QString()},
        {"already gone", absent, false, absent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Creates an empty file; leaving the block closes it before removeFile() runs.
        if (c.create) {
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Declared before the state, which is its child on the stack and must be destroyed first.
        QState root;
        DiscoverKLNs state(&root);
        state._tempFile = c.path;
        state.removeFile();
        EXPECT_EQ(state._tempFile, c.remembered);
        // An empty path names no file, so existence is asked for the other cases alone.
        EXPECT_FALSE(!c.path.isEmpty() && QFile::exists(c.path));
    }
}

// ---- the DHCP server state ----

class DhcpServerRun
{
public:
    // Points the machine's adapter set-up at files in a temporary folder and writes the server
    // script there. It has to be made before the machine starts, so that the state finds the paths
    // on entry.
    explicit DhcpServerRun(NetworkMachine &m, const QString &leaseLine = QString())
    {
        AdapterSetup &setup = m.session->adapterSetup;
        setup.applDataDir = dir.path();
        setup.dhcpSrvIniFile = dir.filePath("dhcpsrv.ini");
        setup.dhcpSrvExe = dir.filePath("dhcpsrv");
        // A stand-in server: records its arguments, grants one lease in its file and waits.
        QFile script(setup.dhcpSrvExe);
        script.open(QIODevice::WriteOnly);
        // The script writes to relative names, so read() finds its files just when the state
        // starts the server with dir as current directory. The exec puts sleep in the shell's
        // place, so ending the process leaves no child behind.
        QTextStream(&script) << "#!/bin/sh\n"
                             << "echo \"$@\" > args.txt\n"
                             << (leaseLine.isEmpty() ? QString() : "echo '" + leaseLine + "' >> dhcpsrv.ini\n")
                             << "exec sleep 30\n";
        // Closing puts the whole text on disk before the script is run; the execute permission is
        // added afterwards.
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    // A file that does not exist yet reads as empty text, which lets a caller poll until the
    // server has written it.
    QString read(const QString &name) const
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir;
};

TEST_F(DhcpServerState, StartsTheServerBroadcastsThreeTimesThenFindsTheLease)
{
    TarnConfig::setTimerScale(0.02);
    BroadcastCatcher catcher(2);
    NetworkMachine m(true);
    m.adapter.dhcp = false;
    DhcpServerRun server(m, "IPADDR=127.0.0.7");
    ASSERT_TRUE(m.startAndReach("IntfStaticDhcpSrvRunning"));
    EXPECT_EQ(server.read("dhcpsrv.ini").split('\n').mid(0, 17), IntfStaticDhcpSrvRunning::dhcpSrvIniLines());
    // The server runs as a process of its own, so its arguments turn up some time after the state
    // is entered. The closing line break comes from echo.
    ASSERT_TRUE(waitFor([&] { return server.read("args.txt") == "-runapp -configurefirewall\n"; }));
    EXPECT_NE(m.session->adapterSetup.dhcpSrvProcess, nullptr);

    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    // The lease is in the file soon after the start, yet three broadcasts go out before the
    // machine moves on.
    EXPECT_EQ(catcher.count(), 3);
    const QStringList &lines = m.ui.statusLines;
    EXPECT_EQ(lines.first(), "Starting DHCP server.");
    for (const char *round : {"(1)", "(2)", "(3)"})
        EXPECT_TRUE(lines.contains("STATIC network interface adapter. Search dialers ...  " + QString(round)));
    // The address is the one from the IPADDR line that the script appended.
    EXPECT_TRUE(lines.contains("OK ip address assigned to dialer. (127.0.0.7)"));
    ASSERT_EQ(m.ui.infoWindows.size(), 1);
    EXPECT_TRUE(m.ui.infoWindows.first().startsWith("Preparing the selected network interface for assigning ip "
                                                    "addresses.\n\nRestart the dialer"));
    EXPECT_TRUE(m.ui.infoWindows.first().endsWith(" 700x100"));
}

TEST_F(DhcpServerState, AListedUnitEndsTheStateAtTheFirstStep)
{
    TarnConfig::setTimerScale(0.02);
    BroadcastCatcher catcher(2);
    NetworkMachine m(true);
    // No lease line is given, so the listed unit is what ends the state.
    DhcpServerRun server(m);
    m.listUnit();
    ASSERT_TRUE(m.startAndReach("WaitSelectKLN"));
    EXPECT_EQ(catcher.count(), 0);
    EXPECT_TRUE(m.ui.statusLines.contains("OK found dialer."));
}

TEST_F(DhcpServerState, MissingServerIsSkippedAndTheLeaseWatchEndsWithTheState)
{
    TarnConfig::setTimerScale(0.02);
    BroadcastCatcher catcher(2);
    NetworkMachine m(true);
    DhcpServerRun server(m);
    // Removes the script but keeps its path in the set-up, so the state looks for a server that is
    // not there.
    QFile::remove(m.session->adapterSetup.dhcpSrvExe);
    LogCapture log;
    ASSERT_TRUE(m.startAndReach("IntfStaticDhcpSrvRunning"));
    EXPECT_TRUE(log.contains("DHCP server missing"));
    EXPECT_EQ(m.session->adapterSetup.dhcpSrvProcess, nullptr);

    // The lease is looked for even though no server runs, and a second check shows that the watch
    // repeats.
    ASSERT_TRUE(waitFor([&] { return m.dhcpServer->leaseCheckCount() >= 2; }));
    // The empty parentheses stand where a found address would be.
    EXPECT_TRUE(m.ui.statusLines.contains("Check for new assigned ip address. 1 x ()"));
    EXPECT_EQ(m.active(), "IntfStaticDhcpSrvRunning");

    // As the description is empty, the event parks the machine in SelectNetworkInterface and does
    // not lead back to this state.
    m.adapter.description.clear();
    m.post(NewNwIntfAccepted);
    ASSERT_TRUE(m.reach("SelectNetworkInterface"));
    const int checks = m.dhcpServer->leaseCheckCount();
    EXPECT_FALSE(m.dhcpServer->leaseWatchActive());
    EXPECT_EQ(m.dhcpServer->endpoint(), nullptr);
    // A watch that had outlived its state would raise the count during this wait.
    spin(250);
    EXPECT_EQ(m.dhcpServer->leaseCheckCount(), checks);
}

} // namespace
