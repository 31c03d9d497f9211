// The process layer: argument lists reach the program intact, exit codes and failures
// are told apart, and a wait never outlasts its bound.
#include "platform/process/processrunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProcessRunnerTest : public ::testing::Test
{
protected:
    // Writes an executable shell script into the test folder and returns its path.
    QString script(const QString &name, const QByteArray &body, bool executable = true)
    {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
    SystemProcessRunner runner;
};

TEST_F(ProcessRunnerTest, ArgumentsArriveOneByOneWithoutAShell)
{
    const QString echo = script("echoargs", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    const QStringList args = {"name=Tarn Http server", "program=C:\\dir\\Tarn.exe", "$(touch injected)", "a;b", ""};
    const ProcessResult result = runner.run(echo, args, 5000);
    ASSERT_EQ(result.outcome, ProcessResult::Outcome::Finished);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output,
              QByteArray("[name=Tarn Http server]\n[program=C:\\dir\\Tarn.exe]\n[$(touch injected)]\n[a;b]\n[]\n"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/injected"));
}

TEST_F(ProcessRunnerTest, NonZeroExitCodeIsReportedAsSuch)
{
    const ProcessResult result = runner.run(script("fail", "exit 3"), {}, 5000);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::Finished);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.succeeded());
}

TEST_F(ProcessRunnerTest, MissingOrUnusableProgramCannotBeStarted)
{
    const QString notExecutable = script("plain", "exit 0", false);
    for (const QString &program : {dir.path() + "/does-not-exist", QString("tarn-no-such-program-xyz"), notExecutable,
                                   QString()}) {
        const ProcessResult result = runner.run(program, {"x"}, 5000);
        EXPECT_EQ(result.outcome, ProcessResult::Outcome::FailedToStart) << program.toStdString();
        EXPECT_FALSE(result.succeeded());
    }
}

TEST_F(ProcessRunnerTest, WaitIsBoundedAndTheProgramIsStopped)
{
    const QString sleeper = script("sleeper", "sleep 30");
    QElapsedTimer clock;
    clock.start();
    const ProcessResult result = runner.run(sleeper, {}, 300);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::TimedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(ProcessRunnerTest, ProgramEndingThroughASignalIsNotASuccess)
{
    const ProcessResult result = runner.run(script("selfkill", "kill -9 $$"), {}, 5000);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::Crashed);
    EXPECT_FALSE(result.succeeded());
}

} // namespace
