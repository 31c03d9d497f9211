/*
 * Starts a program and waits for it in a local event loop, which ends when the program finishes,
 * fails to start or outlasts the limit. Which of these happened is then read from the process
 * itself, not from the signal that ended the loop. All objects are local, so a slot that calls
 * run() again during the wait shares no state with the outer call, which can return only after the
 * inner one.
 */
#include "platform/process/eventloopprocessrunner.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

ProcessResult EventLoopProcessRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ProcessResult result;
    if (timeoutMs <= 0)
        timeoutMs = defaultTimeoutMs;
    if (program.isEmpty()) {
        result.errorText = QStringLiteral("no program given");
        return result;
    }

    QProcess process;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool started = false;
    QObject::connect(&process, &QProcess::started, &loop, [&started] { started = true; });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    // A program that fails to start never emits finished, so this error has to end the loop. After
    // a crash finished still follows.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    process.start(program, arguments, QIODevice::ReadOnly);
    // A start that fails at once has already called quit(), which has no effect before exec();
    // without this test the loop would run until the limit.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    limit.stop();

    // Still running: the limit passed, or the application is leaving.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // Gives the killed program up to a second to end before the QProcess is destroyed.
        process.waitForFinished(1000);
        result.outcome = ProcessResult::Outcome::TimedOut;
        result.errorText = QStringLiteral("no end within %1 ms").arg(timeoutMs);
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    if (!started || process.error() == QProcess::FailedToStart) {
        result.outcome = ProcessResult::Outcome::FailedToStart;
        result.errorText = process.errorString();
        return result;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        result.outcome = ProcessResult::Outcome::Crashed;
        result.errorText = process.errorString();
        return result;
    }
    result.outcome = ProcessResult::Outcome::Finished;
    result.exitCode = process.exitCode();
    return result;
}
