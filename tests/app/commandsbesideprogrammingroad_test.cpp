// Commands beside a programming, through the REST interface alone: two CLI lines and an
// output asked for right before POST /program/settings, or while the programming runs. Each
// is answered 200 only once it reached the unit, before the unit stored the programming and
// restarted, in the order asked; otherwise it is refused (503, 453 on the wire) and never
// sent. The programming itself still ends true.
#include "app/tarnapp.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/restroad.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/logcapture.h"
#include "tests/support/simunitprocess.h"

#include <QStateMachine>
#include <QTest>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using restroad::Rest;

struct BesideCase
{
    const char *name;
    int version;
    bool duringProgramming; // else asked right before it
    int host;
};

void PrintTo(const BesideCase &c, std::ostream *out)
{
    *out << c.name;
}

struct Command
{
    QByteArray target;
    QByteArray body;
    int subtype;
    QByteArray payload; // the frame's bytes after its header that name it
};

const Command commands[] = {
    {"/debug/cliCommand", R"({"cliCommand": "one"})", CMD_CLI_COMMAND, "one"},
    {"/debug/cliCommand", R"({"cliCommand": "two"})", CMD_CLI_COMMAND, "two"},
    {"/setOutput", R"({"chNr": 3, "set": 1})", CMD_SET_OUTPUT, QByteArray("\x03\x01", 2)},
};

QByteArray request(quint16 port, const QByteArray &target, const QByteArray &body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
        + body;
}

// Where the unit received the command first among its frames; -1 never.
int receivedAt(const QList<SimUnitProcess::Frame> &frames, const Command &command)
{
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].type == TP_COMMAND && frames[i].subtype == command.subtype
            && frames[i].bytes.mid(KLCP_HEADER_SIZE, command.payload.size()) == command.payload)
            return i;
    }
    return -1;
}

int firstOf(const QList<SimUnitProcess::Frame> &frames, int type, int subtype)
{
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].type == type && frames[i].subtype == subtype)
            return i;
    }
    return -1;
}

class CommandsBesideProgrammingRoadTest : public RestToolTest, public ::testing::WithParamInterface<BesideCase>
{
protected:
    CommandsBesideProgrammingRoadTest() { timerScale = 0.25; }
};

TEST_P(CommandsBesideProgrammingRoadTest, ACommandAnswered200ReachesTheUnitBeforeItsRestartOrIsRefused)
{
    const BesideCase &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(c.host, 2, 16, QLatin1Char('0')).toUpper();
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    // The unit restarts once it stored the programming: CMD_STOP_SETTINGS above version 2,
    // CMD_REBOOT below.
    ASSERT_TRUE(unit->command("reboottime 1000"));
    ASSERT_TRUE(unit->command("stoprestarts on"));
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_EQ(rest->put("/settings/gsm", R"({"pukcode": "13572468"})").status, 200);
    // Slow enough that the commands still wait in the queue when the programming is asked for.
    ASSERT_TRUE(unit->command("delay 100"));
    unit->clearFrames();
    const int restartKind = c.version > 2 ? CMD_STOP_SETTINGS : CMD_REBOOT;

    std::vector<std::unique_ptr<httptest::Client>> clients;
    tarntest::LogCapture log;
    const auto ask = [&](const QByteArray &target, const QByteArray &body) {
        const int taken = log.count(QStringLiteral("meth POST url="));
        clients.push_back(std::make_unique<httptest::Client>(httpPort));
        ASSERT_TRUE(clients.back()->connected());
        clients.back()->send(request(httpPort, target, body));
        // Tarn takes it before the next one is asked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(QStringLiteral("meth POST url=")) > taken; }, 10000))
            << "Tarn did not take " << target.toStdString();
    };
    if (c.duringProgramming) {
        ask("/program/settings", "{}");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return unit->countFrames(TP_SETTINGS, GET_FIXED) > 0 || unit->countFrames(TP_COMMAND, CMD_START_SETTINGS) > 0;
        }, 5000));
        for (const Command &command : commands)
            ask(command.target, command.body);
    } else {
        for (const Command &command : commands)
            ask(command.target, command.body);
        ask("/program/settings", "{}");
    }
    for (const auto &client : clients)
        ASSERT_TRUE(client->waitAnswers(1, 20000));
    const int programAt = c.duringProgramming ? 0 : int(clients.size()) - 1;
    EXPECT_EQ(clients[size_t(programAt)]->answer(0).status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_COMMAND, restartKind, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 5000));
    // A unit that restarts on CMD_STOP_SETTINGS leaves the closing request unanswered: the
    // result is true once it has been quiet for the response time-out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->getObject("/program/result").value("programResult").toBool(); },
                                10000));

    const QList<SimUnitProcess::Frame> frames = unit->frames();
    const int restartAt = firstOf(frames, TP_COMMAND, restartKind);
    int previous = -1;
    for (size_t i = 0; i < std::size(commands); ++i) {
        const Command &command = commands[i];
        SCOPED_TRACE(command.body.toStdString());
        const int status = clients[c.duringProgramming ? i + 1 : i]->answer(0).status;
        const int at = receivedAt(frames, command);
        if (status == 200) {
            EXPECT_GE(at, 0) << "answered 200, never sent";
            EXPECT_LT(at, restartAt) << "answered 200, sent after the unit's restart";
            EXPECT_GT(at, previous) << "out of the order asked";
            previous = at;
        } else {
            EXPECT_EQ(status, 453);
            EXPECT_EQ(at, -1) << "refused, yet sent";
        }
        // Asked before, each goes ahead of the programming; asked while it runs, each is
        // refused.
        EXPECT_EQ(status, c.duringProgramming ? 453 : 200);
    }
}

const BesideCase besideCases[] = {
    {"v5_before", 5, false, 208},
    {"v5_during", 5, true, 209},
    {"v1_before", 1, false, 210},
    {"v1_during", 1, true, 211},
};

INSTANTIATE_TEST_SUITE_P(Programming, CommandsBesideProgrammingRoadTest, ::testing::ValuesIn(besideCases),
                         [](const ::testing::TestParamInfo<BesideCase> &info) { return info.param.name; });

} // namespace
