#pragma once
// Shared pieces of the desktop tests: a netsh runner that records instead of running,
// message boxes answered without a person, and the program's settings names.
#include "desktop/messagebox.h"
#include "platform/process/processrunner.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

class RecordingRunner : public ProcessRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
    };

    ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs) override;

    QList<Call> calls;
    QList<ProcessResult> results; // answered in order; when used up, the last one repeats
    int lastTimeoutMs = 0;
};

// Answers every box with `answer` and keeps what was asked.
class BoxRecorder
{
public:
    explicit BoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~BoxRecorder();

    QList<TarnMessageBox::Request> requests;
    QMessageBox::StandardButton answer;
};

ProcessResult finishedWith(int exitCode);
ProcessResult failedToStart();

// Gives the test process the program's organisation and application names, and a
// recording netsh runner so no test starts a real program by accident.
class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    RecordingRunner netsh;
};
