// The process layer, for both runners: argument lists reach the program intact, exit
// codes and failures are told apart, and a wait never outlasts its bound. The runner that
// keeps the event loop going serves timers while the program runs.
#include "platform/process/eventloopprocessrunner.h"
#include "platform/process/processrunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each typed test is built once per runner and gets its own runner and temporary folder, which is
// removed with the scripts in it. The base class depends on the template parameter, so tests reach
// its members through this.
template <typename Runner>
class ProcessRunnerTest : public ::testing::Test
{
protected:
    // Writes an executable shell script into the test folder and returns its path.
    QString script(const QString &name, const QByteArray &body, bool executable = true)
    {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The first line names the interpreter, which lets the kernel start the file directly as a
        // program.
        file.write("#!/bin/sh\n" + body + "\n");
        // Must come before the run: Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
    Runner runner;
};

using Runners = ::testing::Types<SystemProcessRunner, EventLoopProcessRunner>;
TYPED_TEST_SUITE(ProcessRunnerTest, Runners);

TYPED_TEST(ProcessRunnerTest, ArgumentsArriveOneByOneWithoutAShell)
{
    const QString echo = this->script("echoargs", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    // A space, backslashes, a command substitution, a semicolon and an empty argument: a shell or
    // a joined command line would alter or split these. The script prints each argument in
    // brackets on its own line, so even the empty one shows, as [].
    const QStringList args = {"name=Tarn Http server", "program=C:\\dir\\Tarn.exe", "$(touch injected)", "a;b", ""};
    const ProcessResult result = this->runner.run(echo, args, 5000);
    ASSERT_EQ(result.outcome, ProcessResult::Outcome::Finished);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output,
              QByteArray("[name=Tarn Http server]\n[program=C:\\dir\\Tarn.exe]\n[$(touch injected)]\n[a;b]\n[]\n"));
    EXPECT_FALSE(QFile::exists(this->dir.path() + "/injected"));
}

TYPED_TEST(ProcessRunnerTest, NonZeroExitCodeIsReportedAsSuch)
{
    // Finished only says that the program ended by itself; success also needs exit code 0.
    const ProcessResult result = this->runner.run(this->script("fail", "exit 3"), {}, 5000);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::Finished);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.succeeded());
}

TYPED_TEST(ProcessRunnerTest, MissingOrUnusableProgramCannotBeStarted)
{
    const QString notExecutable = this->script("plain", "exit 0", false);
    // Four ways to fail: a path with no file, a bare name not found by search, a file without
    // execute permission, and an empty name.
    for (const QString &program : {this->dir.path() + "/does-not-exist", QString("tarn-no-such-program-xyz"), notExecutable,
                                   QString()}) {
        const ProcessResult result = this->runner.run(program, {"x"}, 5000);
        EXPECT_EQ(result.outcome, ProcessResult::Outcome::FailedToStart) << program.toStdString();
        EXPECT_FALSE(result.succeeded());
    }
}

TYPED_TEST(ProcessRunnerTest, WaitIsBoundedAndTheProgramIsStopped)
{
    const QString sleeper = this->script("sleeper", "sleep 30");
    QElapsedTimer clock;
    clock.start();
    // The script would sleep for 30 seconds, so returning in under 5 shows that the 300 ms limit
    // ended the wait.
    const ProcessResult result = this->runner.run(sleeper, {}, 300);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::TimedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_LT(clock.elapsed(), 5000);
}

TYPED_TEST(ProcessRunnerTest, ProgramEndingThroughASignalIsNotASuccess)
{
    // $$ is the shell's own process number, so the script kills itself and has no exit code of its
    // own to report.
    const ProcessResult result = this->runner.run(this->script("selfkill", "kill -9 $$"), {}, 5000);
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::Crashed);
    EXPECT_FALSE(result.succeeded());
}

// A program that takes its time: the window's timers go on meanwhile, and the limit ends
// the wait with the program stopped.
TEST(EventLoopProcessRunnerTest, TimersRunWhileTheProgramRunsUpToTheLimit)
{
    QTemporaryDir dir;
    const QString sleeper = dir.path() + "/sleeper";
    QFile file(sleeper);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nsleep 30\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QTimer tick;
    QElapsedTimer clock;
    int ticks = 0;
    // The timer fires only if run handles events on this thread; a runner that merely blocked
    // would leave the count at 0.
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    clock.start();
    EventLoopProcessRunner runner;
    const ProcessResult result = runner.run(sleeper, {}, 600);
    const qint64 waited = clock.elapsed();
    tick.stop();
    EXPECT_EQ(result.outcome, ProcessResult::Outcome::TimedOut);
    // The lower bound shows that the wait was not cut short, with 50 ms of slack below the limit
    // of 600.
    EXPECT_GE(waited, 550);
    EXPECT_LT(waited, 3000);
    // About 60 ticks fit into 600 ms at 10 ms each; asking for 5 leaves room for a slow machine.
    EXPECT_GE(ticks, 5);
}

} // namespace
