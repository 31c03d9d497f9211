/*
 * Keeps a test apart from the real machine by swapping the program-wide netsh runner, scrambler,
 * encryption flag and settings overrides in SetUp and putting them back in TearDown.
 */
#include "tests/support/programtest.h"

#include "frame/accesscode.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/executenetsh.h"

#include <QCoreApplication>
#include <QSettings>

ProcessResult RecordingRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    calls.append({program, arguments});
    lastTimeoutMs = timeoutMs;
    if (results.isEmpty())
        return finishedWith(0);
    // The call was appended first, so its index is size minus one. With two results, calls one to
    // three get results 0, 1 and 1.
    const int index = qMin(calls.size() - 1, results.size() - 1);
    return results.at(index);
}

ProcessResult finishedWith(int exitCode)
{
    ProcessResult result;
    result.outcome = ProcessResult::Outcome::Finished;
    result.exitCode = exitCode;
    return result;
}

ProcessResult failedToStart()
{
    ProcessResult result;
    result.outcome = ProcessResult::Outcome::FailedToStart;
    result.errorText = "No such file or directory";
    return result;
}

void ProgramTest::SetUp()
{
    QCoreApplication::setOrganizationName("Velkor");
    QCoreApplication::setApplicationName("Tarn");
    // Must follow the two names above, because a default QSettings picks its store by them.
    QSettings().clear();
    TarnConfig::resetOverrides();
    setNetshRunner(&netsh);
    setAccessCodeScrambler(nullptr);
    klcpSetEncrypt(0);
}

void ProgramTest::TearDown()
{
    setNetshRunner(nullptr);
    setAccessCodeScrambler(storeAccessCodeScrambler());
    klcpSetEncrypt(0);
    TarnConfig::resetOverrides();
}
