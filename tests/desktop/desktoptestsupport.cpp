/*
 * Cuts the desktop tests off from the real system: netsh calls are recorded and given scripted
 * results, message boxes are answered through a hook, and settings and global switches start from
 * known values. The fixture installs its recorder before each test and removes it afterwards, so
 * nothing set here reaches the next test.
 */
#include "desktoptestsupport.h"

#include "desktop/accesscode.h"
#include "desktop/executenetsh.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"

#include <QCoreApplication>
#include <QSettings>

ProcessResult RecordingRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    calls.append({program, arguments});
    lastTimeoutMs = timeoutMs;
    if (results.isEmpty())
        return finishedWith(0);
    // The last result repeats once the list runs out: with two results, the third call gives
    // qMin(2, 1), so index 1 again.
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

BoxRecorder::BoxRecorder(QMessageBox::StandardButton answer)
    : answer(answer)
{
    TarnMessageBox::setHook([this](const TarnMessageBox::Request &request) {
        requests.append(request);
        return this->answer;
    });
}

BoxRecorder::~BoxRecorder()
{
    TarnMessageBox::clearHook();
}

void DesktopTest::SetUp()
{
    QCoreApplication::setOrganizationName("Velkor");
    QCoreApplication::setApplicationName("Tarn");
    // A default QSettings finds its store through the two names above, so they must be set before
    // this clears it.
    QSettings().clear();
    TarnConfig::resetOverrides();
    setNetshRunner(&netsh);
    setAccessCodeScrambler(nullptr);
    klcpSetEncrypt(0);
    allowEditFixedSettings = false;
    swDnldUrlGiven = false;
    swDnldUrl.clear();
    errorShown = false;
}

void DesktopTest::TearDown()
{
    setNetshRunner(nullptr);
    setAccessCodeScrambler(storeAccessCodeScrambler());
    klcpSetEncrypt(0);
    TarnMessageBox::clearHook();
    TarnConfig::resetOverrides();
    errorShown = false;
    allowEditFixedSettings = false;
}
