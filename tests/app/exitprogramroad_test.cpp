// Ending Tarn while it programs the changes of the editing session into a unit, by a signal
// or GET "/quit": the exit breaks the programming off, and the log and the terminal say so
// and what the unit may hold, judged by how far the programming got: its old values while
// only the opening command was out, else the new values, the old or part of the changes,
// also while the closing check after the last frame waits for its answer. The unit is let
// go all the same. Tarn runs as a process of its own, so that its terminal can be read.
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "tests/app/approadtest.h"
#include "tests/app/exitroads.h"
#include "tests/app/restroad.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

// The frame the unit leaves unanswered, from then on silent: the exit falls while it waits.
enum class Moment { OpeningCommand, SettingsFrame, ClosingCheck };
using Row = ExitRow<Moment>;

const char *const oldValues = "The dialer holds its old values.";
const char *const eitherOrPart = "The dialer holds the new values, the old, or part of the changes.";

class ExitProgrammingRoadTest : public TarnProcessTest
{
protected:
    // Unscaled enough that the exit falls before the silent frame's time-out.
    ExitProgrammingRoadTest() { timerScale = 0.5; }

    // Tarn edits a unit of the settings version, with changes of two groups staged.
    SimUnitProcess *editingWithChanges(int host, const QString &mac, int version)
    {
        SimUnitProcess *unit =
            startUnit(host, {"--serial", "KL0000140", "--mac", mac, "--settings-version", QString::number(version)});
        if (!unit)
            return nullptr;
        tarn.setProcessChannelMode(QProcess::SeparateChannels);
        tarn.start(tarnProgram(), {"-mac_to_select", mac, "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        if (!tarn.waitForStarted(10000) || !unit->waitForPoll(30000))
            return nullptr;
        restroad::Rest rest(8888);
        QJsonObject gsm = rest.getObject("/settings/gsm");
        gsm.insert("pukcode", "14014014");
        QJsonObject modem = rest.getObject("/settings/modem");
        modem.insert("connectString", "ATDT0140");
        if (rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status != 200
            || rest.put("/settings/modem", QJsonDocument(modem).toJson()).status != 200)
            return nullptr;
        return unit;
    }

    // Once the exit has ended Tarn: the unit was let go (one that the exit found silent is
    // not known as the unit of the session, and is not), and the terminal and the log said
    // once that the exit broke the programming off, and what the unit may hold.
    void expectEndedSaying(SimUnitProcess &unit, int version, const QString &mac, const QString &held,
                           bool silent = false)
    {
        ASSERT_TRUE(tarn.waitForFinished(20000)) << "Tarn still runs";
        EXPECT_EQ(tarn.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tarn.exitCode(), 0);
        if (silent) {
            EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG) + unit.countFrames(TP_SETTINGS, PUT_SYSTEM), 0)
                << "a unit that did not answer was let go";
            EXPECT_TRUE(logText().contains(QStringLiteral("is not let go: it does not answer")))
                << programmingLines();
        } else {
            EXPECT_TRUE(version > 2 ? unit.waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000)
                                    : unit.waitForFrame(TP_SETTINGS, PUT_SYSTEM, 5000))
                << "the unit was not let go";
        }
        const QString said = QStringLiteral("The exit broke off the programming of the dialer %1. %2").arg(mac, held);
        const QString terminal = QString::fromLocal8Bit(tarn.readAllStandardError());
        EXPECT_TRUE(terminal.contains(said)) << "terminal:\n" << terminal.right(2000).toStdString();
        if (silent) {
            // The window goes with Tarn: the terminal keeps that the unit may keep the login.
            EXPECT_TRUE(terminal.contains(QStringLiteral("The dialer %1 may keep the login of this Tarn").arg(mac)))
                << "terminal:\n" << terminal.right(2000).toStdString();
        }
        EXPECT_EQ(logText().count(said), 1) << programmingLines();
    }

    static void silentFrame(Moment moment, int *type, int *kind)
    {
        switch (moment) {
        case Moment::OpeningCommand:
            *type = TP_COMMAND, *kind = CMD_START_SETTINGS;
            return;
        case Moment::SettingsFrame:
            *type = TP_SETTINGS, *kind = PUT_MODEM;
            return;
        case Moment::ClosingCheck:
            *type = TP_SETTINGS, *kind = GET_SYSTEM;
            return;
        }
    }

    bool take(ExitRoad road)
    {
        const qint64 pid = tarn.processId();
        if (tarn.state() != QProcess::Running || pid <= 0)
            return false;
        switch (road) {
        case ExitRoad::Sigterm:
            return ::kill(pid_t(pid), SIGTERM) == 0;
        case ExitRoad::Sigint:
            return ::kill(pid_t(pid), SIGINT) == 0;
        case ExitRoad::Sighup:
            return ::kill(pid_t(pid), SIGHUP) == 0;
        case ExitRoad::Quit:
            return restroad::Rest(8888).get("/quit").status == 200;
        case ExitRoad::WindowClosed:
        case ExitRoad::WindowClosedThenSigterm:
            break;
        }
        return false;
    }

    QString logText() const
    {
        QFile file(home + "/data/Velkor/Tarn/Tarn_log.txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The log's lines of the programming and the exit, for a failure's message.
    std::string programmingLines() const
    {
        const QStringList lines = logText().split(QLatin1Char('\n'));
        QStringList kept;
        for (const QString &line : lines) {
            if (line.contains(QLatin1String("ProgrammingEngine")) || line.contains(QLatin1String("programming"))
                || line.contains(QLatin1String("signal")) || line.contains(QLatin1String("unitrelease")))
                kept << line.trimmed();
        }
        return kept.join(QLatin1Char('\n')).toStdString();
    }
};

class ExitDuringProgrammingTest : public ExitProgrammingRoadTest, public ::testing::WithParamInterface<Row>
{
};

TEST_P(ExitDuringProgrammingTest, TheLogAndTheTerminalSayWhatTheUnitMayHold)
{
    const Row row = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:07:%1").arg(0x10 + int(row.moment), 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = editingWithChanges(140 + int(row.moment), mac, 5);
    ASSERT_NE(unit, nullptr) << "no editing";

    int type = 0;
    int kind = 0;
    silentFrame(row.moment, &type, &kind);
    // The pass reads the unit's system settings first as well (its flag tells whose the login
    // is): the closing check is the second such request.
    const int nth = row.moment == Moment::ClosingCheck ? 2 : 1;
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor 600000 %1 %2 %3").arg(type).arg(kind).arg(nth)));
    unit->clearFrames();
    restroad::Rest rest(8888);
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(type, kind) >= nth; }, 10000)) << programmingLines();
    ASSERT_TRUE(take(row.road));
    // Once the closing command went, the unit may have restarted by it: its counters must show
    // it did not before the release goes, and the unit silent since shows nothing.
    expectEndedSaying(*unit, 5, mac, QLatin1String(row.moment == Moment::OpeningCommand ? oldValues : eitherOrPart),
                      row.moment == Moment::ClosingCheck);
}

using R = ExitRoad;
using M = Moment;

INSTANTIATE_TEST_SUITE_P(Exit, ExitDuringProgrammingTest,
                         ::testing::Values(Row{"SigtermAtTheOpeningCommand", R::Sigterm, M::OpeningCommand},
                                           Row{"SigtermAtASettingsFrame", R::Sigterm, M::SettingsFrame},
                                           Row{"SigtermDuringTheClosingCheck", R::Sigterm, M::ClosingCheck},
                                           Row{"QuitAtASettingsFrame", R::Quit, M::SettingsFrame},
                                           Row{"SighupDuringTheClosingCheck", R::Sighup, M::ClosingCheck},
                                           Row{"SigintAtTheOpeningCommand", R::Sigint, M::OpeningCommand}),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

// A first programming whose settings frames the unit took fails on its closing frame; the
// user programs again, and the exit falls while the retry's first request is out: what the
// first one left may be in the unit, so it is never said to hold its old values.
using RetryRow = ExitRow<int>; // the moment: the unit's settings version

class ExitDuringARetriedProgrammingTest : public ExitProgrammingRoadTest, public ::testing::WithParamInterface<RetryRow>
{
};

TEST_P(ExitDuringARetriedProgrammingTest, NeverSaysTheUnitHoldsItsOldValues)
{
    const RetryRow row = GetParam();
    const int version = row.moment;
    const QString mac = QStringLiteral("02:AB:00:00:07:%1").arg(0x20 + int(row.road), 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = editingWithChanges(150 + int(row.road), mac, version);
    ASSERT_NE(unit, nullptr) << "no editing";

    const int closing = version > 2 ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS;
    ASSERT_TRUE(unit->command(QStringLiteral("nackat %1 %2 %3").arg(TP_COMMAND).arg(closing).arg(5)));
    restroad::Rest rest(8888);
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logText().contains("Programming failed: the dialer refused"); }, 20000))
        << programmingLines();
    EXPECT_GT(unit->countFrames(TP_SETTINGS, PUT_MODEM), 0) << "the first programming sent no settings";

    ASSERT_TRUE(unit->command(QStringLiteral("silenceat %1 %2").arg(TP_SETTINGS).arg(GET_FIXED)));
    unit->clearFrames();
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, GET_FIXED, 10000)) << programmingLines();
    ASSERT_TRUE(take(row.road));
    // The unit, silent since, is not compared: it is not let go.
    expectEndedSaying(*unit, version, mac, QLatin1String(eitherOrPart), true);
    EXPECT_FALSE(logText().contains(QLatin1String(oldValues))) << programmingLines();
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitDuringARetriedProgrammingTest,
                         ::testing::Values(RetryRow{"SigtermVersion5", R::Sigterm, 5},
                                           RetryRow{"QuitVersion1", R::Quit, 1},
                                           RetryRow{"SigintVersion1", R::Sigint, 1}),
                         [](const ::testing::TestParamInfo<RetryRow> &info) { return info.param.name; });

} // namespace
