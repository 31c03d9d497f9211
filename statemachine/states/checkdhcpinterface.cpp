/*
 * Posts GatewayIsAlive on entry without any probe, so the state is only passed through.
 * pingGateway() is a separate check that runs the ping program through the runner set by
 * setProcessRunner(), or else through one shared system runner.
 */
#include "statemachine/states/checkdhcpinterface.h"

#include "frame/tarnconstants.h"
#include "platform/process/processrunner.h"

namespace {
// Three pings one second apart, each waited on for at most 1 s, fit well inside this.
constexpr int pingTimeoutMs = 10000;

ProcessRunner &systemRunner()
{
    // Created on first use and then shared by all instances of the state until the program ends.
    static SystemProcessRunner runner;
    return runner;
}
} // namespace

CheckDhcpInterface::CheckDhcpInterface(QState *parent)
    : TarnState(QStringLiteral("CheckDhcpInterface"), parent)
{
    qCDebug(app_d).noquote() << logPrefix("CheckDhcpInterface");
}

CheckDhcpInterface::~CheckDhcpInterface()
{
    qCDebug(app_d).noquote() << logPrefix("~CheckDhcpInterface");
}

void CheckDhcpInterface::setProcessRunner(ProcessRunner *runner)
{
    // Only the pointer is kept, so the runner must outlive its use here or be replaced with null
    // first.
    _runner = runner;
}

void CheckDhcpInterface::onEntry(QEvent *)
{
    enterCommon(app_d());
    // A DHCP adapter's gateway is taken as reachable: probing it would only delay discovery.
    post(GatewayIsAlive, true);
}

void CheckDhcpInterface::onExit(QEvent *)
{
    exitCommon(app_d());
}

bool CheckDhcpInterface::pingGateway(const QString &gateway)
{
    qCDebug(app_d).noquote() << logPrefix("pingGateway") << ">>>";
    ProcessRunner &runner = _runner ? *_runner : systemRunner();
    // The gateway is passed as an argument of its own in the list, not joined into a command line.
    const ProcessResult result =
        runner.run(QStringLiteral("ping"),
                   {QStringLiteral("-c"), QStringLiteral("3"), QStringLiteral("-W"), QStringLiteral("1"), gateway},
                   pingTimeoutMs);
    // A ping that could not be started gives false just as a failed one does; only the warning in
    // the log tells the two apart.
    if (result.outcome == ProcessResult::Outcome::FailedToStart) {
        qCWarning(app_d).noquote() << logPrefix("pingGateway") << "ping not run, skipped:" << result.errorText;
        return false;
    }
    qCDebug(app_d).noquote() << logPrefix("pingGateway") << "<<<" << " exitCode=" << result.exitCode;
    return result.succeeded();
}
