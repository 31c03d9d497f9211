#pragma once
// Small state machines for the state tests: a unit session with a fake adapter and a fake
// desktop, the states under test added by hand, and helpers to wait on the event loop.
#include "session/chosenadapter.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/tarnstatemachine.h"
#include "tests/support/networkisolation.h"
#include "tests/support/programtest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUdpSocket>

#include <functional>
#include <memory>

class CableDisconnected;
class CheckDhcpInterface;
class CheckNetworkCable;
class CheckStaticInterface;
class DiscoverKLNs;
class IntfStaticDhcpSrvRunning;
class KL_Failed;
class SelectNetworkInterface;
class SetupBroadcastNetwork;
class WaitSelectKLN;

namespace tarntest {

// Runs the event loop until pred holds or timeoutMs passed; returns pred's last value.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);
// Runs the event loop for ms.
void spin(int ms);

class FakeAdapter : public ChosenAdapter
{
public:
    QString description = QStringLiteral("Loopback test adapter");
    QString netShName; // empty: the network shell is never run
    QString broadcast;
    QString ip;
    QString gateway;
    bool dhcp = true;
    bool cable = true;
    int refreshCount = 0;

    QString adapterDescription() const override { return description; }
    QString adapterNetShName() const override { return netShName; }
    QString adapterBroadcastAddr() const override { return broadcast; }
    QString adapterIpAddress() override { return ip; }
    QString adapterGatewayAddress() override { return gateway; }
    bool adapterDhcpEnabled() override { return dhcp; }
    bool adapterCableConnected() override { return cable; }
    void refreshAdapter(bool) override { ++refreshCount; }
};

// A TarnEvent as a machine took it up.
struct MachineEvent
{
    QString name;
    QString ipAddr;
};

QStringList eventNamesOf(const QList<MachineEvent> &events);

// Notes every TarnEvent the machine takes up, whether a transition accepts it or not.
class EventRecordingMachine : public TarnStateMachine
{
public:
    EventRecordingMachine(UnitSession *session, SessionUi *ui, QList<MachineEvent> &events);

protected:
    void beginSelectTransitions(QEvent *event) override;

private:
    QList<MachineEvent> &events;
};

// Points the session at the adapter (on the loopback address of host 1) and the UI, and gives
// it a machine that records the events it takes up and takes the events the session posts.
std::unique_ptr<TarnStateMachine> recordingMachineOn(UnitSession &session, FakeAdapter &adapter, SessionUi &ui,
                                                     QList<MachineEvent> &events);

class FakeSessionUi : public SessionUi
{
public:
    QStringList statusLines;
    QStringList infoWindows; // "<text> <width>x<height>" of each window opened

    QMap<QString, QString> notices; // the notices on show, by topic

    void statusMessage(const QString &text, bool, bool) override { statusLines << text; }
    void statusNotice(const QString &topic, const QString &text) override
    {
        if (text.isEmpty())
            notices.remove(topic);
        else
            notices.insert(topic, text);
    }
    bool askYesNo(const QString &, const QString &) override { return false; }
    void showWarning(const QString &, const QString &) override {}
    void openMessageDialog(const QString &) override {}
    bool hasMessageDialog() const override { return false; }
    QObject *openInfoWindow(const QString &text, int width, int height) override
    {
        infoWindows << QStringLiteral("%1 %2x%3").arg(text).arg(width).arg(height);
        return new QObject;
    }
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

// Catches the discovery datagrams sent to a loopback broadcast destination.
class BroadcastCatcher
{
public:
    // Points the program's broadcast destination at loopbackAddress(host).
    explicit BroadcastCatcher(int host);
    ~BroadcastCatcher();

    bool bound() const;
    // Milliseconds since `since` was started, one per datagram received so far.
    QList<qint64> arrivals(const QElapsedTimer &since);
    int count();

private:
    void drain();

    QUdpSocket socket;
    QList<qint64> stamps; // QElapsedTimer::msecsSinceReference of each arrival
};

// The broadcasts a catcher had received at each check of the discovery watchdog, taken
// as its timer fires and before the check runs: what a check sent shows at the next one,
// so a test tells the checks apart by what they did, not by when they came.
class WatchdogChecks : public QObject
{
public:
    WatchdogChecks(DiscoverKLNs *discover, BroadcastCatcher &catcher);

    // Broadcasts received before each check so far, one entry a check.
    QList<int> before;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BroadcastCatcher &catcher;
};

// Network tests of the states: loopback only, the network shell recorded instead of run,
// an empty settings store, and the program-wide values of the store and the discovery
// watchdog back at their start.
class NetworkStateTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    RecordingRunner netsh;
};

// The session, its fakes and a machine with the network set-up and discovery states,
// wired with the transitions of the real tree that lead between them. With
// dhcpServerFirst the set-up starts in IntfStaticDhcpSrvRunning, the only way it is ever
// entered, since nothing posts the events that lead there.
class NetworkMachine
{
public:
    explicit NetworkMachine(bool dhcpServerFirst = false);
    ~NetworkMachine();

    // Starts the machine and waits until it settles in the named state.
    bool startAndReach(const QString &stateName, int timeoutMs = 5000);
    bool reach(const QString &stateName, int timeoutMs = 5000);
    QString active() const;
    bool post(const QString &event);
    // Lists a unit, as an offer from the endpoint would.
    void listUnit(const QString &mac = QStringLiteral("AA:BB:CC:00:00:01"));

    FakeAdapter adapter;
    FakeSessionUi ui;
    std::unique_ptr<UnitSession> session;
    std::unique_ptr<TarnStateMachine> machine;
    QStringList entered; // object names in the order the states were entered

    SelectNetworkInterface *select = nullptr;
    SetupBroadcastNetwork *setup = nullptr;
    CheckNetworkCable *checkCable = nullptr;
    CableDisconnected *cableDown = nullptr;
    CheckStaticInterface *checkStatic = nullptr;
    CheckDhcpInterface *checkDhcp = nullptr;
    IntfStaticDhcpSrvRunning *dhcpServer = nullptr;
    DiscoverKLNs *discover = nullptr;
    WaitSelectKLN *waitSelect = nullptr;
    KL_Failed *failed = nullptr;
};

} // namespace tarntest
