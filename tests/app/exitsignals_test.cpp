// Ending Tarn by a signal (Ctrl+C, kill, a closed terminal) takes the road of File › Exit:
// the unit in session is logged out before the program ends, so the next start of Tarn is
// not refused as "Other user logged in". Tarn runs as a process of its own against a
// simulated unit; each signal ends one run, and each run after the first logs in again.
// Before the window is there to take the request (a refused production file holds the
// start in its message box), a signal ends the program at once.
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "tests/app/approadtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

const QString unitMac = QStringLiteral("02:AB:00:00:00:7C");

struct SignalCase
{
    int number;
    const char *name;
};

class ExitSignalsTest : public TarnProcessTest
{
protected:

    // Only to a running Tarn: a process id of 0 would signal the test's own process group.
    bool sendSignal(int number)
    {
        const qint64 pid = tarn.processId();
        return tarn.state() == QProcess::Running && pid > 0 && ::kill(pid_t(pid), number) == 0;
    }

    QString logText() const
    {
        QFile file(home + "/data/Velkor/Tarn/Tarn_log.txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

};

TEST_F(ExitSignalsTest, EachSignalLogsOutOfTheUnitOnceAndTheNextStartLogsInAgain)
{
    SimUnitProcess *unit = startUnit(124, {"--serial", "KL0000124", "--mac", unitMac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);

    const SignalCase cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    int run = 0;
    for (const SignalCase &signalCase : cases) {
        SCOPED_TRACE(signalCase.name);
        ++run;
        unit->clearFrames();
        tarn.start(tarnProgram(), {"-mac_to_select", unitMac, "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();

        // Logged in and editing: the unit took the claim and is asked for its status.
        ASSERT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_START_CONFIG, 20000)) << "no login in run " << run;
        ASSERT_TRUE(unit->waitForPoll(20000)) << "no editing in run " << run << ":\n"
                                                                  << logText().right(3000).toStdString();
        EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG), 0);

        // The second signal falls while the program ends: it neither ends it at once nor
        // starts the exit again.
        ASSERT_TRUE(sendSignal(signalCase.number));
        QTest::qWait(50);
        sendSignal(signalCase.number);

        ASSERT_TRUE(QTest::qWaitFor([&] { return tarn.state() == QProcess::NotRunning; }, 15000))
            << "Tarn still runs after " << signalCase.name;
        EXPECT_EQ(tarn.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tarn.exitCode(), 0);
        EXPECT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000)) << "the unit was not logged out";
        EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG), 1);

        const QString log = logText();
        EXPECT_EQ(log.count(QStringLiteral("evt=Logout")), 1) << log.right(3000).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("signal %1, exit").arg(signalCase.number)));
        EXPECT_TRUE(log.contains(QStringLiteral("signal %1 while the program ends, ignored").arg(signalCase.number)));
        EXPECT_FALSE(log.contains(QStringLiteral("Other user logged in")));
    }
}

TEST_F(ExitSignalsTest, SigtermDuringTheRefusedProductionFileBoxEndsTheProgram)
{
    // Its standard error tells when the box is up.
    tarn.setProcessChannelMode(QProcess::SeparateChannels);
    const QString badIni = home + "/run/bad.ini";
    {
        QFile file(badIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("prod_mac_address=02:00:11:ff:d0:0a\n");
    }
    tarn.start(tarnProgram(), {"-production_ini", badIni});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();

    // The argument line is logged right before the file is read and the box shown.
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains("args=") && clock.elapsed() < 10000 && tarn.state() == QProcess::Running) {
        tarn.waitForReadyRead(50);
        err += tarn.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("args=")) << err.toStdString();
    QTest::qWait(300);
    ASSERT_EQ(tarn.state(), QProcess::Running) << "the box must hold the start";

    ASSERT_TRUE(sendSignal(SIGTERM));
    EXPECT_TRUE(tarn.waitForFinished(5000)) << "SIGTERM did not end Tarn in its message box";
    EXPECT_EQ(tarn.exitStatus(), QProcess::CrashExit) << "ended by the signal's own action";
}

} // namespace
