/*
 * Runs a program with the blocking waits of QProcess, so the calling thread's event loop stands
 * still until run() returns. One clock bounds start and run together. An empty program name or a
 * failed start returns early and keeps the FailedToStart outcome that a new ProcessResult holds.
 */
#include "platform/process/processrunner.h"

#include <QElapsedTimer>
#include <QProcess>

ProcessRunner::~ProcessRunner() = default;

ProcessResult SystemProcessRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ProcessResult result;
    if (timeoutMs <= 0)
        timeoutMs = defaultTimeoutMs;
    if (program.isEmpty()) {
        result.errorText = QStringLiteral("no program given");
        return result;
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        result.errorText = process.errorString();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
        return result;
    }

    // The start uses up part of the bound: of 5000 ms with 1200 gone, 3800 remain. The floor of 1
    // matters because waitForFinished() takes -1 as no limit at all.
    const int remaining = qMax(1, timeoutMs - static_cast<int>(clock.elapsed()));
    // waitForFinished() also returns false for a program that has already ended, so the state
    // tells whether this is a timeout.
    if (!process.waitForFinished(remaining) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        result.outcome = ProcessResult::Outcome::TimedOut;
        result.errorText = QStringLiteral("no end within %1 ms").arg(timeoutMs);
        result.output = process.readAll();
        return result;
    }

    result.output = process.readAll();
    if (process.exitStatus() == QProcess::CrashExit) {
        result.outcome = ProcessResult::Outcome::Crashed;
        result.errorText = process.errorString();
        return result;
    }
    result.outcome = ProcessResult::Outcome::Finished;
    result.exitCode = process.exitCode();
    return result;
}
