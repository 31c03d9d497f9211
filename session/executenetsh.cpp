/*
 * Runs one netsh command to its end and reduces the result to true or false, logging each failure
 * on the way. ExecuteNetsh splits the command line, drops its first word and passes the rest to
 * the runner that netshRunner gives at that moment, so an override must be set before the call.
 * The override is a bare pointer that is not owned here: whoever sets it keeps the runner alive
 * until it is replaced.
 */
#include "session/executenetsh.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "platform/process/processrunner.h"
#include "platform/process/windowscommandline.h"

namespace {

ProcessRunner *runnerOverride = nullptr;

ProcessRunner &systemRunner()
{
    // Built at the first call that finds no override, then kept until the program ends.
    static SystemProcessRunner runner;
    return runner;
}

const QString methodPrefix = QStringLiteral("ExecuteNetsh");

} // namespace

int netshTimeoutMs()
{
    // netsh answers within seconds; a run that hangs must not freeze the window for good.
    return TarnConfig::scaledMs(60000);
}

ProcessRunner *netshRunner()
{
    return runnerOverride ? runnerOverride : &systemRunner();
}

void setNetshRunner(ProcessRunner *runner)
{
    runnerOverride = runner;
}

bool ExecuteNetsh(const char *commandLine)
{
    // A null pointer becomes an empty string here and so ends at the empty check below.
    const QString command = commandLine ? QString::fromUtf8(commandLine) : QString();
    QStringList arguments = splitWindowsCommandLine(command);
    const QString program = QStringLiteral("netsh");
    if (arguments.isEmpty()) {
        qCCritical(main_d).noquote() << methodPrefix + QStringLiteral(": empty netsh command line");
        return false;
    }
    // "netsh interface show interface" leaves three arguments; the word itself is not compared
    // with anything.
    arguments.removeFirst(); // the word "netsh" names the program

    const ProcessResult result = netshRunner()->run(program, arguments, netshTimeoutMs());
    switch (result.outcome) {
    case ProcessResult::Outcome::FailedToStart:
        qCDebug(main_d).noquote() << methodPrefix
                + QStringLiteral(": Error while trying to execute %1 %2")
                      .arg(program, command.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty));
        return false;
    case ProcessResult::Outcome::TimedOut:
        qCCritical(main_d).noquote() << methodPrefix
                + QStringLiteral(": netsh did not end within %1 ms and was stopped\n\tcmd=%2").arg(netshTimeoutMs()).arg(command);
        return false;
    case ProcessResult::Outcome::Crashed:
        qCCritical(main_d).noquote() << methodPrefix
                + QStringLiteral(": netsh ended abnormally (%1)\n\tcmd=%2").arg(result.errorText, command);
        return false;
    case ProcessResult::Outcome::Finished:
        break;
    }
    // Only a finished run gets here, so the exit code belongs to a netsh that ended by itself.
    if (result.exitCode != 0) {
        qCCritical(main_d).noquote()
            << QStringLiteral("GetExitCodeProcess error %1\n\tcmd=%2").arg(result.exitCode).arg(command);
        return false;
    }
    return true;
}
