// The restart after a programming of a unit of settings version 1 or 2, which stores what it
// took on CMD_PROG_SETTINGS and runs it only once told to restart (CMD_REBOOT). The read-back
// that shows what the unit holds may wait past a response time-out (an answer 12 s late, or
// a unit silent for 11 s right after it stored); that wait renews the sockets and ends the
// permit to write the unit. Whatever the road (the editing session's programming, the factory
// reset, a production run), the unit that took the programming gets its restart, compared
// again first; where that comparison goes unanswered, the road says the unit holds the new
// settings and was not restarted: the result is not true, and a production run ends with
// exit code 1 and says so. The restart is one datagram that the unit does not answer: one
// lost on the LAN, or sent while the unit is silent, is seen by the unit's counters and sent
// again; a unit that takes neither is said, and a login the road holds is let go.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/onefault.h"
#include "tests/app/restroad.h"
#include "tests/support/logcapture.h"
#include "tests/support/statusline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStateMachine>
#include <QStatusBar>
#include <QTest>

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using approad::activeState;

enum class Road { Editing, FactoryReset, Production };
enum class Fault {
    LateReadBack,
    SilentReadBack,
    ComparisonUnanswered,
    RestartLost,
    RestartLostTwice,
    SilentAtTheEnd,
    // The restart lost, and the unit silent for longer than Tarn looks for its restart: the
    // link dropped right then (the editing road alone, which holds a login).
    SilentFromTheRestart,
    // A copy of the counters' answer before the restart reaches Tarn as it reads them after
    // it: the copy cannot tell, and the unit restarts once.
    StaleCountersCopy,
    // A unit of settings version 5 that restarts on its closing command takes 70 s to answer
    // again: whether it restarted is not known, never said as not restarted.
    SlowRestartOnClosing,
    // Firmware below 1.2.0 gives no counters: none are asked, and the restart goes at once.
    OldFirmware,
    // The unit takes 100 s to answer after the restart, longer than Tarn looks for it: whether
    // it restarted is not known until it answers, restarted as told (the editing road alone,
    // which holds a login).
    SlowRestart
};

struct Row
{
    Road road;
    int version;
    Fault fault;
    int host;
    std::string name;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    const std::pair<Road, const char *> roads[] = {
        {Road::Editing, "Editing"}, {Road::FactoryReset, "FactoryReset"}, {Road::Production, "Production"}};
    const std::pair<Fault, const char *> faults[] = {{Fault::LateReadBack, "ReadBackAnswered12sLate"},
                                                     {Fault::SilentReadBack, "UnitSilent11sInTheReadBack"},
                                                     {Fault::ComparisonUnanswered, "ComparisonUnanswered"},
                                                     {Fault::RestartLost, "RestartLost"},
                                                     {Fault::RestartLostTwice, "RestartLostTwice"},
                                                     {Fault::SilentAtTheEnd, "UnitSilent12sFromTheClosingRequest"},
                                                     {Fault::SilentFromTheRestart, "UnitSilent80sFromTheRestart"}};
    for (const auto &road : roads) {
        for (const int version : {1, 2}) {
            for (const auto &fault : faults) {
                if (fault.first == Fault::SilentFromTheRestart && road.first != Road::Editing)
                    continue;
                table.push_back({road.first, version, fault.first, int(0x90 + table.size()),
                                 QStringLiteral("V%1_%2_%3").arg(version).arg(road.second, fault.second).toStdString()});
            }
        }
    }
    const Row more[] = {{Road::Production, 1, Fault::StaleCountersCopy, 0, "V1_Production_StaleCountersCopy"},
                        {Road::Production, 2, Fault::StaleCountersCopy, 0, "V2_Production_StaleCountersCopy"},
                        {Road::Production, 5, Fault::SlowRestartOnClosing, 0, "V5_Production_Silent70sFromTheClosing"},
                        {Road::Editing, 1, Fault::OldFirmware, 0, "V1_Editing_Firmware119"},
                        {Road::Editing, 2, Fault::SlowRestart, 0, "V2_Editing_Restarting100s"},
                        {Road::FactoryReset, 1, Fault::OldFirmware, 0, "V1_FactoryReset_Firmware119"},
                        {Road::FactoryReset, 5, Fault::OldFirmware, 0, "V5_FactoryReset_Firmware119"},
                        {Road::Production, 1, Fault::OldFirmware, 0, "V1_Production_Firmware119"}};
    for (Row row : more) {
        row.host = int(0x90 + table.size());
        table.push_back(row);
    }
    return table;
}

constexpr quint16 keyPukCode = 9006;

// The words of a road that could not restart its unit.
const QString notRestarted = QStringLiteral("was not restarted");

class RestartRoadTest : public RestToolTest, public ::testing::WithParamInterface<Row>
{
protected:
    void TearDown() override
    {
        if (tarn.state() != QProcess::NotRunning) {
            tarn.kill();
            tarn.waitForFinished(5000);
        }
        if (HasFailure()) {
            log.printTail(150);
            if (!output.isEmpty())
                std::cerr << "Tarn's output ends with:\n" << output.right(6000).constData() << std::endl;
            if (unit) {
                std::cerr << "the unit:\n"
                          << unit->unparsedLines()
                                 .filter(QRegularExpression("^(rx|late|silent|rebooted|stored)"))
                                 .join('\n')
                                 .toStdString()
                          << std::endl;
            }
        }
        RestToolTest::TearDown();
    }

    const Row &row() const { return GetParam(); }
    QString mac() const { return QStringLiteral("02:AB:00:00:09:%1").arg(row().host, 2, 16, QLatin1Char('0')).toUpper(); }

    // The faults for the read-back of the GSM group, and for the comparison before the
    // restart: the nth request for the fixed settings from here on; or for the restart
    // itself, and for the unit from the closing request (the nth request for the system
    // settings from here on) on.
    void arm(int comparison, int closingRequest = 1)
    {
        const QString gsm = QStringLiteral("%1 %2").arg(int(TP_SETTINGS)).arg(int(GET_GSM));
        const QString fixed = QStringLiteral("%1 %2").arg(int(TP_SETTINGS)).arg(int(GET_FIXED));
        const QString restart = QStringLiteral("%1 %2").arg(int(TP_COMMAND)).arg(int(CMD_REBOOT));
        const QString system = QStringLiteral("%1 %2").arg(int(TP_SETTINGS)).arg(int(GET_SYSTEM));
        QStringList commands;
        const QString counters = QStringLiteral("%1 %2").arg(int(TP_ALL_STATUS)).arg(int(ALLSTAT_COUNTERS_GET));
        if (row().fault == Fault::SilentFromTheRestart)
            commands << QStringLiteral("silencefor %1 %2").arg(TarnConfig::scaledMs(80000)).arg(restart);
        else if (row().fault == Fault::StaleCountersCopy)
            commands << QStringLiteral("doubleat %1 1 again").arg(counters);
        else if (row().fault == Fault::SlowRestartOnClosing)
            commands << QStringLiteral("stoprestarts on")
                     << QStringLiteral("reboottime %1").arg(TarnConfig::scaledMs(70000));
        else if (row().fault == Fault::SlowRestart)
            commands << QStringLiteral("reboottime %1").arg(TarnConfig::scaledMs(100000));
        else if (row().fault == Fault::OldFirmware)
            return;
        else if (row().fault == Fault::RestartLost || row().fault == Fault::RestartLostTwice)
            commands << QStringLiteral("dropat %1 1 %2").arg(restart).arg(row().fault == Fault::RestartLost ? 1 : 2);
        else if (row().fault == Fault::SilentAtTheEnd)
            commands << QStringLiteral("silencefor %1 %2 %3").arg(TarnConfig::scaledMs(12000)).arg(system).arg(closingRequest);
        else if (row().fault == Fault::SilentReadBack)
            commands << QStringLiteral("silencefor %1 %2").arg(TarnConfig::scaledMs(11000)).arg(gsm);
        else
            commands << QStringLiteral("late %1 %2").arg(TarnConfig::scaledMs(12000)).arg(gsm);
        if (row().fault == Fault::ComparisonUnanswered)
            commands << QStringLiteral("silencefor %1 %2 %3").arg(TarnConfig::scaledMs(300000)).arg(fixed).arg(comparison);
        for (const QString &command : commands)
            ASSERT_TRUE(unit->command(command)) << command.toStdString();
    }

    // The unit's firmware, as its fixed settings name it.
    QStringList firmware() const
    {
        return row().fault == Fault::OldFirmware ? QStringList{"--swversion", "1.1.9"} : QStringList();
    }

    bool restartExpected() const
    {
        return row().fault != Fault::ComparisonUnanswered && row().fault != Fault::RestartLostTwice
            && row().fault != Fault::SilentFromTheRestart;
    }

    // How often the unit restarted.
    int rebooted() const { return unit->unparsedLines().filter(QRegularExpression("^rebooted")).size(); }

    // The programming of the unit list's factory programmings and of production, as the
    // one-fault walks allow it: every pass of both.
    static int programmingBoundMs() { return TarnConfig::scaledMs(2 * 4 * 4 * responseTimeout()) + 20000; }

    int restarts() { return unit->countFrames(TP_COMMAND, CMD_REBOOT); }

    // The unit restarted, with the road's result true; or the road said it was not, with a
    // result that is not true.
    void expectRestartOrSaid(bool result, const QString &said)
    {
        if (row().fault == Fault::SilentAtTheEnd) {
            const QStringList lines = unit->unparsedLines();
            const int stored = lines.indexOf(QRegularExpression("^stored.*"));
            const int silent = lines.indexOf(QRegularExpression("^silent.*"));
            EXPECT_TRUE(stored >= 0 && silent > stored) << "the unit was not silent from the closing request on";
        }
        if (restartExpected()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return rebooted() >= 1; }, 3000)) << "the unit never restarted";
            EXPECT_TRUE(result) << "the unit took the programming, but the result is not true";
            EXPECT_FALSE(said.contains(notRestarted)) << said.toStdString();
            if (row().fault == Fault::StaleCountersCopy) {
                EXPECT_EQ(rebooted(), 1) << "a late copy of the counters was taken for the unit unrestarted";
            }
            if (row().fault == Fault::OldFirmware) {
                EXPECT_EQ(unit->countFrames(TP_ALL_STATUS, ALLSTAT_COUNTERS_GET), 0)
                    << "counters were asked of firmware that gives none";
            }
            return;
        }
        EXPECT_EQ(rebooted(), 0);
        if (row().fault == Fault::ComparisonUnanswered) {
            EXPECT_EQ(restarts(), 0);
        }
        EXPECT_FALSE(result) << "true, although the unit was not restarted";
        EXPECT_TRUE(said.contains(notRestarted)) << "nothing says the unit was not restarted";
    }

    QString criticalLines() const { return log.lines(QtCriticalMsg).join('\n'); }

    // The unit did not restart, and Tarn could not see whether it did: it says so, and the
    // logout is not answered 200 while the unit may keep this Tarn's login, which is let go
    // once the unit answers again.
    void expectLetGoOnceTheUnitAnswers()
    {
        EXPECT_EQ(rebooted(), 0);
        EXPECT_TRUE(log.contains(QtWarningMsg, "was not seen")) << "nobody was told the restart was not seen";
        rest->answerWithinMs = 40000;
        EXPECT_EQ(rest->post("/login/logoutUser").status, 504) << "the unit may keep this Tarn's login";
        ASSERT_EQ(unitLoginFlag(*unit), 1);
        QElapsedTimer sinceSearch;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (!sinceSearch.isValid() || sinceSearch.hasExpired(2000)) {
                    rest->post("/searchLocations");
                    sinceSearch.start();
                }
                return unitLoginFlag(*unit) == 0;
            },
            TarnConfig::scaledMs(80000) + 20000))
            << "the unit answers again, and keeps this Tarn's login";
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    }

    QStatusBar *bar() const { return app->window->findChild<QStatusBar *>(); }
    QString notices() const { return tarntest::statusNoticeText(bar()); }

    // The restart went, and the unit answered only after Tarn stopped looking for it: that
    // nobody knows whether it restarted stays a notice until the user acts, the notices are
    // dated by the programming (between programmedFrom and programmedTo), and once the unit
    // answers restarted, the restart this Tarn ordered is said as such.
    void expectOrderedRestartSaidOnceItCame(const QTime &programmedFrom, const QTime &programmedTo)
    {
        const QString notKnown = QStringLiteral("whether it restarted is not known");
        EXPECT_TRUE(notices().contains(notKnown)) << notices().toStdString();
        const QRegularExpression dated(QStringLiteral("after the programming at (\\d\\d:\\d\\d:\\d\\d)"));
        const QRegularExpressionMatch date = dated.match(notices());
        ASSERT_TRUE(date.hasMatch()) << notices().toStdString();
        const QTime went = QTime::fromString(date.captured(1), QStringLiteral("HH:mm:ss"));
        EXPECT_TRUE(went >= programmedFrom.addMSecs(-programmedFrom.msec()) && went <= programmedTo)
            << "dated " << date.captured(1).toStdString() << ", not by the programming";
        // Back at the unit list, whose own text comes beside the notice.
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "WaitSelectKLN"; }, 20000));
        EXPECT_TRUE(notices().contains(notKnown)) << notices().toStdString();

        const QString came = QStringLiteral("restarted as this Tarn told it after the programming at %1: it runs the "
                                            "new settings")
                                 .arg(date.captured(1));
        QElapsedTimer sinceSearch;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (notices().contains(came))
                    return true;
                if (!sinceSearch.isValid() || sinceSearch.hasExpired(2000)) {
                    rest->post("/searchLocations");
                    sinceSearch.start();
                }
                return false;
            },
            TarnConfig::scaledMs(80000) + 20000))
            << notices().toStdString();
        EXPECT_FALSE(notices().contains(QStringLiteral("another tool's"))) << notices().toStdString();
        EXPECT_FALSE(notices().contains(notKnown)) << notices().toStdString();
        EXPECT_EQ(rebooted(), 1);
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    }

    // Every write after a permit's end went once the unit was compared again.
    void expectNoWriteRefused() const
    {
        EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a write met the gate without a permit";
    }

    // A unit that restarts in 0.3 s, chosen through the REST interface and read.
    void logIn()
    {
        unit = startUnit(row().host, QStringList{"--serial", QStringLiteral("KL%1").arg(row().host, 7, 10, QLatin1Char('0')),
                                                 "--mac", mac(), "--settings-version", QString::number(row().version)}
                                         + firmware());
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->command("reboottime 300"));
        app = startTool();
        rest = std::make_unique<restroad::Rest>(httpPort);
        ASSERT_TRUE(rest->logIn(mac()));
    }

    void editingRoad()
    {
        logIn();
        if (HasFatalFailure())
            return;
        auto *edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        ASSERT_NE(edit, nullptr);
        const QString pukcode = QStringLiteral("8%1").arg(row().host, 7, 10, QLatin1Char('0'));
        QJsonObject gsm = rest->getObject("/settings/gsm");
        gsm.insert("pukcode", pukcode);
        ASSERT_EQ(rest->put("/settings/gsm", QJsonDocument(gsm).toJson(QJsonDocument::Compact)).status, 200);
        // The programming's first request for the fixed settings opens its pass.
        arm(2);
        const QTime programmedFrom = QTime::currentTime();
        ASSERT_EQ(rest->post("/program/settings").status, 200);
        // What the status line said while the programming ran, and when it began to say the
        // restart's check.
        const QString checking = QStringLiteral("Restarting the dialer: waiting for it to answer ...");
        QStringList said;
        QTime checkSaidAt;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString now = tarntest::statusMessageText(bar());
                if (said.isEmpty() || said.last() != now)
                    said << now;
                if (now == checking && !checkSaidAt.isValid())
                    checkSaidAt = QTime::currentTime();
                return !edit->programmingUnderWay();
            },
            programmingBoundMs()))
            << "the programming does not end; in " << activeState(*app->session).toStdString();
        EXPECT_TRUE(checkSaidAt.isValid()) << "the restart's check was not said: " << said.join(" | ").toStdString();
        const bool result = edit->programResultFlag() == 1;
        if (row().fault == Fault::SilentFromTheRestart) {
            expectLetGoOnceTheUnitAnswers();
            return;
        }
        if (row().fault == Fault::SlowRestart) {
            expectOrderedRestartSaidOnceItCame(programmedFrom, checkSaidAt.addSecs(2));
            return;
        }
        expectRestartOrSaid(result, criticalLines());
        EXPECT_EQ(unitDump(*unit).value(keyPukCode).left(pukcode.size()), pukcode.toLatin1())
            << "the unit does not hold the programming";
        expectNoWriteRefused();
        if (row().fault == Fault::RestartLostTwice) {
            // Not restarted, the unit still holds this Tarn's login: the session lets it go.
            EXPECT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0; }, 10000))
                << "the unit keeps the login of this Tarn";
            EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
        }
    }

    void factoryResetRoad()
    {
        logIn();
        if (HasFatalFailure())
            return;
        // The read-back of the factory settings' system settings comes before the closing
        // request.
        arm(2, 2);
        ASSERT_EQ(rest->post("/resetToFactory").status, 200);
        bool programming = false;
        const bool ended = QTest::qWaitFor(
            [&] {
                const QString state = activeState(*app->session);
                programming = programming || state == "KL_ProgSettings";
                return programming && state == "WaitSelectKLN";
            },
            programmingBoundMs());
        ASSERT_TRUE(ended) << "the factory programming does not end; in " << activeState(*app->session).toStdString();
        expectRestartOrSaid(app->session->lastProgrammingSucceeded, criticalLines());
        expectNoWriteRefused();
    }

    void productionRoad()
    {
        unit = startUnit(row().host, QStringList{"--empty", "fixed", "--mac", mac(), "--serial", "EMPTY",
                                                 "--settings-version", QString::number(row().version)}
                                         + firmware());
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->command("reboottime 300"));
        // The run reads the fixed settings, and compares them before the identity and
        // before the programming. The complete settings' read-back of the system settings
        // comes before the closing request.
        arm(4, 2);
        if (HasFatalFailure())
            return;
        const QString home = QDir(work.path()).filePath("home");
        tarn.setProcessEnvironment(tarnProcessEnvironment(home));
        tarn.setWorkingDirectory(home + "/run");
        tarn.setProcessChannelMode(QProcess::MergedChannels);
        const QString ini = QDir(work.path()).filePath("prod.ini");
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(approad::productionFile);
        file.close();
        tarn.start(tarnProgram(), {"-production_ini", ini, "-production_mac", mac(), "-udp_broadcast_nr",
                                   QString::number(offset)});
        ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
        const bool ended = QTest::qWaitFor(
            [&] {
                output += tarn.readAll();
                return tarn.state() == QProcess::NotRunning;
            },
            programmingBoundMs());
        output += tarn.readAll();
        ASSERT_TRUE(ended) << "the run does not end";
        EXPECT_EQ(tarn.exitStatus(), QProcess::NormalExit);
        expectRestartOrSaid(tarn.exitCode() == 0, QString::fromLocal8Bit(output));
        EXPECT_EQ(tarn.exitCode(), restartExpected() ? 0 : 1);
        // Either way the unit holds its identity.
        EXPECT_EQ(unitDump(*unit).value(KEY_MAC).toHex(), "020011ffd00a");
    }

    SimUnitProcess *unit = nullptr;
    tarntest::LogCapture log;
    QProcess tarn;
    QByteArray output;
};

TEST_P(RestartRoadTest, TheUnitThatTookTheProgrammingRestartsOrTheRoadSaysItDidNot)
{
    switch (row().road) {
    case Road::Editing:
        editingRoad();
        break;
    case Road::FactoryReset:
        factoryResetRoad();
        break;
    case Road::Production:
        productionRoad();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(AfterALateReadBack, RestartRoadTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

} // namespace
