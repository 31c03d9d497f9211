// The end of a programming. As a production line meets it: Tarn runs as a process of its
// own on a production run, and the line reads its exit code; a run that is ended before its
// unit took the programming and its restart (by a signal, as a line's time-out does it)
// programmed no unit, and its exit code must say so. As a web application meets it: once
// the unit took the programming of the unit list and was told to restart, there is no unit
// to program, also in the moments before Tarn is back at the unit list. The session of a
// programmed unit ends whatever else the unit list holds meanwhile.
#include "app/tarnapp.h"
#include "endpoint/klnbp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/support/networkisolation.h"
#include "web/replies.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUdpSocket>
#include <QTest>

#include <csignal>

namespace {

struct EndedRunRow
{
    const char *name;
    bool unitThere; // else the run still waits for its unit
    int host;
};

class ProductionRunEndedTest : public TarnProcessTest, public ::testing::WithParamInterface<EndedRunRow>
{
};

TEST_P(ProductionRunEndedTest, ARunEndedBeforeItsUnitWasProgrammedEndsWithExitCodeOne)
{
    const EndedRunRow row = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:06:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = nullptr;
    if (row.unitThere) {
        unit = startUnit(row.host, {"--empty", "fixed", "--mac", mac, "--serial", "EMPTY", "--settings-version", "5"});
        ASSERT_NE(unit, nullptr);
        // The programming stalls halfway: the signal falls while it runs.
        ASSERT_TRUE(unit->command(QStringLiteral("silenceat %1 %2").arg(TP_SETTINGS).arg(PUT_GSM)));
    }
    const QString ini = home + "/run/prod.ini";
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(approad::productionFile);
    }
    tarn.start(tarnProgram(),
               {"-production_ini", ini, "-production_mac", mac, "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    if (unit) {
        ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, PUT_GSM, 20000));
    } else {
        ASSERT_FALSE(tarn.waitForFinished(1000)) << "the run did not wait for its unit";
    }
    // Its signals are taken from the start of its event loop on, which a busy machine may
    // reach only later.
    const auto started = [&] {
        QFile log(home + "/data/Velkor/Tarn/Tarn_log.txt");
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("START Tarn");
    };
    ASSERT_TRUE(QTest::qWaitFor(started, 20000)) << "Tarn never started its event loop";

    ASSERT_EQ(tarn.state(), QProcess::Running);
    ASSERT_EQ(::kill(pid_t(tarn.processId()), SIGTERM), 0);
    ASSERT_TRUE(tarn.waitForFinished(10000)) << "SIGTERM did not end the run";
    EXPECT_EQ(tarn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarn.exitCode(), 1) << "a run that programmed no unit ended as a successful one";
    if (unit) {
        EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_REBOOT), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SignalMeanwhile, ProductionRunEndedTest,
                         ::testing::Values(EndedRunRow{"WhileWaitingForTheUnit", false, 60},
                                           EndedRunRow{"WhileProgramming", true, 61}),
                         [](const ::testing::TestParamInfo<EndedRunRow> &info) { return info.param.name; });

class FactoryEndRestTest : public RestToolTest
{
protected:
    // The program's own pace: the restarting unit's moments before the unit list last 2 s.
    FactoryEndRestTest() { timerScale = 1.0; }
};

TEST_F(FactoryEndRestTest, OnceTheUnitWasToldToRestartThereIsNoUnitToProgram)
{
    const int host = 62;
    const QString mac = QStringLiteral("02:AB:00:00:06:%1").arg(host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnit(host, {"--empty", "settings", "--mac", mac, "--serial", "KL0000062",
                                            "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<restroad::Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_EQ(rest->post(restroad::selectTarget(mac)).status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_REBOOT, 20000)) << approad::activeState(*app->session).toStdString();
    EXPECT_EQ(rest->post("/program/settings").status, emptyReplyWireStatus(424));
    EXPECT_EQ(rest->put("/settings/gsm", "{}").status, emptyReplyWireStatus(501));
    EXPECT_EQ(rest->post("/settings/import", R"({"file":"none.kls"})").status, emptyReplyWireStatus(424));
    // True once the unit's counters show the restart.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->getObject("/program/result").value("programResult").toBool(); },
                                20000));
}

TEST_F(FactoryEndRestTest, AProgrammedUnitsSessionEndsWhileAnotherUnitIsListed)
{
    const QString mac = QStringLiteral("02:AB:00:00:06:3F");
    const QString otherMac = QStringLiteral("02:AB:00:00:06:40");
    SimUnitProcess *unit = startUnitAs(63, mac, 5);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(startUnitAs(64, otherMac, 5), nullptr);
    app = startTool();
    rest = std::make_unique<restroad::Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilAllListed({mac, otherMac}));
    ASSERT_EQ(rest->post(restroad::selectTarget(mac)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    ASSERT_EQ(rest->put("/settings/gsm", R"({"pukcode": "12345678"})").status, 200);
    ASSERT_NE(app->session->editSettingsState, nullptr);
    ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, 5, *app->session->editSettingsState));

    // The other unit answers a search made elsewhere on the network, to Tarn's address, and
    // is listed again while the programmed unit restarts.
    uint8_t discover[KLCP_MAX_PACKET_SIZE] = {};
    const uint16_t length = klcpBuildDiscover(discover, QHostAddress(QStringLiteral("127.0.0.1")).toIPv4Address());
    QUdpSocket search;
    ASSERT_EQ(search.writeDatagram(reinterpret_cast<const char *>(discover), length,
                                   QHostAddress(loopbackAddress(64)), quint16(KLCP_SEND_PORT + offset)),
              length);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->dialerList.contains(otherMac); }, 5000));
    EXPECT_TRUE(rest->ready()) << "the session must still be there when the other unit is listed";

    EXPECT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, restroad::sessionEndAfterProgrammingMs()))
        << "the programmed unit's session goes on, in " << approad::activeState(*app->session).toStdString();
}

} // namespace
