#pragma once
// Runs an outside program and waits for it, with a bound on the wait. A program is
// always given as a path or name plus an argument list, never as one shell string, so
// nothing in an argument is ever interpreted by a shell. A program that is missing
// behaves exactly like one that cannot be started.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct ProcessResult
{
    enum class Outcome {
        Finished,      // ran and ended by itself; exitCode is valid
        FailedToStart, // missing, not executable, or the start did not complete
        TimedOut,      // still running when the wait ended; it has been killed
        Crashed        // ended through a signal
    };

    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    QByteArray output;      // standard output, with standard error merged unless the runner keeps it apart
    QByteArray errorOutput; // standard error, when the runner keeps it apart
    QString errorText; // the platform's reason when it did not finish normally

    bool succeeded() const { return outcome == Outcome::Finished && exitCode == 0; }
};

class ProcessRunner
{
public:
    // The wait used when a caller gives no positive bound.
    static constexpr int defaultTimeoutMs = 30000;

    virtual ~ProcessRunner();
    virtual ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs) = 0;
};

// The real runner on QProcess.
class SystemProcessRunner : public ProcessRunner
{
public:
    ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs) override;
};
