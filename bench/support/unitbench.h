#pragma once
// What the benchmarks of the unit states share: a loopback adapter with addresses of the
// benchmark's own, a session UI that shows nothing, and the simulated unit as a process
// beside the benchmark program.
#include "session/chosenadapter.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/tarnstatemachine.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class DiscoverKLNs;
class QState;

namespace benchunit {

class LoopbackAdapter : public ChosenAdapter
{
public:
    LoopbackAdapter(QString toolAddress, QString broadcastAddress);

    QString adapterDescription() const override { return QStringLiteral("loopback"); }
    QString adapterNetShName() const override { return QStringLiteral("lo"); }
    QString adapterBroadcastAddr() const override { return broadcast; }
    QString adapterIpAddress() override { return tool; }
    QString adapterGatewayAddress() override { return QString(); }
    bool adapterDhcpEnabled() override { return false; }
    bool adapterCableConnected() override { return true; }
    void refreshAdapter(bool) override {}

private:
    const QString tool;
    const QString broadcast;
};

// Answers every question with no and counts the warnings.
class SilentUi : public SessionUi
{
public:
    void statusMessage(const QString &, bool, bool) override {}
    bool askYesNo(const QString &, const QString &) override { return false; }
    void showWarning(const QString &, const QString &) override { ++warnings; }
    void openMessageDialog(const QString &) override {}
    bool hasMessageDialog() const override { return false; }
    void appendMessageText(QString &) override {}
    QObject *openInfoWindow(const QString &, int, int) override { return nullptr; }
    void openWebView() override {}
    void hideWebView() override {}
    void showWebView() override {}
    void reloadWebView() override {}
    void loadWebPage(const QUrl &) override {}
    void hideWindow() override {}
    void setSessionActionsVisible(bool) override {}
    void productionQuit() override {}

    int warnings = 0;
};

// Runs the event loop until the condition holds; false after timeoutMs.
bool waitFor(const std::function<bool()> &condition, int timeoutMs);

// The simulated unit from the benchmark's own folder.
class SimUnit
{
public:
    ~SimUnit();
    bool start(const QStringList &arguments);
    // The unit reports every frame on its output; it is read and dropped.
    void drain() { process.readAllStandardOutput(); }

private:
    QProcess process;
};

// A session on the loopback adapter with a machine whose discovery state holds an idle
// state; a benchmark adds the state it measures and the transitions to and from it.
struct IdleMachine
{
    IdleMachine(const QString &toolAddress, const QString &broadcastAddress, const QString &unitAddress);
    ~IdleMachine();

    LoopbackAdapter adapter;
    SilentUi ui;
    UnitSession session;
    TarnStateMachine machine;
    DiscoverKLNs *discover = nullptr;
    QState *idle = nullptr;
};

} // namespace benchunit
