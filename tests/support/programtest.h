#pragma once
// The program's settings names for a test process, a netsh runner that records instead
// of running, and the program-wide switches put back after each test.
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

ProcessResult finishedWith(int exitCode);
ProcessResult failedToStart();

// Gives the test process the program's organisation and application names, an empty
// settings store, and a recording netsh runner so no test starts a real program by accident.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    RecordingRunner netsh;
};
