// The editing session against the weather of a LAN, through the REST interface alone: a unit
// that answers every frame 100 ms after it got it loses one answer (to a status request, to
// the identity check before a command, to the counters asked before a command, or to the
// command), or falls silent for 5 s. The
// session stays with the unit, the change staged before is programmed and held by the unit,
// and every command answered 200 reached the unit.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/onefault.h"
#include "tests/app/restroad.h"
#include "tests/support/logcapture.h"
#include "tests/support/simunitprocess.h"

#include <QRegularExpression>
#include <QStateMachine>
#include <QTest>

#include <ostream>

namespace {

using restroad::Rest;

enum class Fault { StatusAnswer, CheckAnswer, CountersAnswer, CommandAnswer, Silence };

struct LostAnswerCase
{
    const char *name;
    int version;
    Fault fault;
    int host;
};

void PrintTo(const LostAnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

// The unit's own value of a text setting, from its image.
QString unitText(SimUnitProcess &unit, quint16 key)
{
    const int before = unit.unparsedLines().size();
    if (!unit.command("dump"))
        return {};
    for (const QString &line : unit.unparsedLines().mid(before)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 3 && words.at(0) == QLatin1String("setting") && words.at(1).toUInt() == key) {
            const QByteArray bytes = QByteArray::fromHex(words.at(2).toLatin1());
            return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
        }
    }
    return {};
}

// The CLI lines the unit received, in order.
QStringList cliLines(SimUnitProcess &unit)
{
    QStringList lines;
    for (const SimUnitProcess::Frame &frame : unit.frames()) {
        if (frame.type == TP_COMMAND && frame.subtype == CMD_CLI_COMMAND) {
            const QByteArray text = frame.bytes.mid(KLCP_HEADER_SIZE);
            lines << QString::fromUtf8(text.left(text.indexOf('\r') < 0 ? text.indexOf('\0') : text.indexOf('\r')));
        }
    }
    return lines;
}

QByteArray cliBody(const QString &text)
{
    return QStringLiteral(R"({"cliCommand": "%1"})").arg(text).toUtf8();
}

class LostAnswerRoadTest : public RestToolTest, public ::testing::WithParamInterface<LostAnswerCase>
{
protected:
    LostAnswerRoadTest() { timerScale = 0.25; }

    tarntest::LogCapture log;
};

TEST_P(LostAnswerRoadTest, TheSessionSurvivesAndEveryCommandAnswered200ReachesTheUnit)
{
    const LostAnswerCase &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(c.host, 2, 16, QLatin1Char('0')).toUpper();
    QStringList arguments{"--serial", QStringLiteral("KL%1").arg(c.host, 7, 10, QLatin1Char('0')), "--mac", mac,
                          "--settings-version", QString::number(c.version)};
    // Version 1 with the older firmware, polled by ALLSTAT_GET; version 5 by the four
    // key/value requests.
    if (c.version == 1)
        arguments << "--swversion" << "1.1.9";
    const int statusKind = c.version == 1 ? ALLSTAT_GET : ALLSTAT_IOCHANNEL_GET;
    SimUnitProcess *unit = startUnit(c.host, arguments);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 300"));
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    auto *edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_TRUE(unit->command("delay 100"));
    // A cycle of the poll at the slow pace first.
    QTest::qWait(TarnConfig::scaledMs(KL_EditSettings::statusPollMs) * 2);
    ASSERT_TRUE(rest->ready());
    const QString pukcode = QStringLiteral("2%1").arg(c.host, 7, 10, QLatin1Char('0'));
    ASSERT_EQ(rest->put("/settings/gsm", QStringLiteral(R"({"pukcode": "%1"})").arg(pukcode).toUtf8()).status, 200);

    switch (c.fault) {
    case Fault::StatusAnswer:
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(TP_ALL_STATUS).arg(statusKind)));
        break;
    case Fault::CheckAnswer:
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(TP_SETTINGS).arg(GET_FIXED)));
        break;
    case Fault::CountersAnswer:
        // The poll asks the counters too: it stops, so that the one lost is the command's.
        app->session->ioStatusPolling = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->waitingForReply() && edit->queuedFrames() == 0; }, 10000));
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(TP_ALL_STATUS).arg(ALLSTAT_COUNTERS_GET)));
        break;
    case Fault::CommandAnswer:
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(TP_COMMAND).arg(CMD_CLI_COMMAND)));
        break;
    case Fault::Silence:
        ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2 %3")
                                      .arg(TarnConfig::scaledMs(5000))
                                      .arg(TP_ALL_STATUS)
                                      .arg(statusKind)));
        break;
    }
    if (c.fault == Fault::StatusAnswer || c.fault == Fault::Silence) {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return unit->unparsedLines().filter(QRegularExpression("^(lost|silent) ")).size() == 1;
        }, 5000));
    }
    // Commands while the answer is missing: each waits its turn, and says whether it got
    // through.
    QStringList answered;
    for (const QString &line : {QStringLiteral("first"), QStringLiteral("second")}) {
        const int status = rest->post("/debug/cliCommand", cliBody(line)).status;
        EXPECT_TRUE(status == 200 || status == 453) << line.toStdString() << ": " << status;
        if (status == 200)
            answered << line;
    }
    EXPECT_EQ(answered.size(), 2) << "the unit answers: nothing to refuse";
    // Each write went right behind the comparison that let it through.
    EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a command met the gate without a permit";
    const int outputStatus = rest->post("/setOutput", R"({"chNr": 2, "set": 1})").status;
    EXPECT_EQ(outputStatus, 200);

    // The session stays with the unit.
    const bool lost = QTest::qWaitFor([&] { return !rest->ready(); }, TarnConfig::scaledMs(25000));
    EXPECT_FALSE(lost) << "the session ended";
    ASSERT_TRUE(rest->ready());
    EXPECT_EQ(approad::activeState(*app->session), "KL_EditSettings");

    // Every command answered 200 reached the unit, in the order asked.
    QStringList reached = cliLines(*unit);
    reached.removeDuplicates(); // a command whose answer was lost is asked again
    EXPECT_EQ(reached, answered);
    if (outputStatus == 200) {
        EXPECT_GE(unit->countFrames(TP_COMMAND, CMD_SET_OUTPUT), 1);
    }

    // The staged change is programmed, and the unit holds it.
    ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, c.version, *edit));
    EXPECT_EQ(rest->getObject("/program/result").value("programResult").toBool(), true);
    EXPECT_EQ(unitText(*unit, 9006), pukcode);
}

const LostAnswerCase lostAnswerCases[] = {
    {"v5_status_answer_lost", 5, Fault::StatusAnswer, 200},
    {"v5_check_answer_lost", 5, Fault::CheckAnswer, 201},
    {"v5_counters_answer_lost", 5, Fault::CountersAnswer, 208},
    {"v5_command_answer_lost", 5, Fault::CommandAnswer, 202},
    {"v5_silent_5s", 5, Fault::Silence, 203},
    {"v1_status_answer_lost", 1, Fault::StatusAnswer, 204},
    {"v1_check_answer_lost", 1, Fault::CheckAnswer, 205},
    {"v1_command_answer_lost", 1, Fault::CommandAnswer, 206},
    {"v1_silent_5s", 1, Fault::Silence, 207},
};

INSTANTIATE_TEST_SUITE_P(Faults, LostAnswerRoadTest, ::testing::ValuesIn(lostAnswerCases),
                         [](const ::testing::TestParamInfo<LostAnswerCase> &info) { return info.param.name; });

} // namespace
