// Ending Tarn while the firmware update holds the unit: while the update sends its blocks,
// while its question box ("Software update !") is open and while the box that offers the
// activation ("CRC OK") is open, by each road the program can be ended. The update is
// broken off (the unit keeps the firmware it runs: no activation), the unit is let go with
// CMD_STOP_CONFIG before the program ends, and a new Tarn logs in to it. Each case ends the
// program's event loop, so each runs as a case of its own.
#include "app/tarnapp.h"
#include "desktop/messagebox.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/exitroads.h"
#include "tests/app/swupdateroad.h"
#include "tests/support/logcapture.h"

#include <QEventLoop>
#include <QTest>

namespace {

using approad::activeState;

// Where the update is when the program is ended: the boxes are held open meanwhile.
// QuestionBoxFullTime: the question box at the program's own time-outs, by which an answer
// left unread while the box is open outlasts the release's comparison.
enum class Moment { Blocks, QuestionBox, ActivationBox, QuestionBoxFullTime };
using Row = ExitRow<Moment>;

class ExitDuringUpdateTest : public SwUpdateRoadTest, public ::testing::WithParamInterface<Row>
{
protected:
    ExitDuringUpdateTest()
    {
        if (GetParam().moment == Moment::QuestionBoxFullTime)
            timerScale = 1.0;
    }

    void SetUp() override
    {
        SwUpdateRoadTest::SetUp();
        ASSERT_TRUE(takeHttpPort());
    }

    // The title of the box held open at the moment, empty for none.
    static QString heldBox(Moment moment)
    {
        switch (moment) {
        case Moment::QuestionBox:
        case Moment::QuestionBoxFullTime:
            return QStringLiteral("Software update !");
        case Moment::ActivationBox:
            return QStringLiteral("CRC OK");
        case Moment::Blocks:
            break;
        }
        return QString();
    }
};

TEST_P(ExitDuringUpdateTest, TheUpdateIsBrokenOffAndTheUnitLetGoBeforeTheProgramEnds)
{
    const Row row = GetParam();
    ASSERT_TRUE(startRoad(firmware(128 * 1024)));
    UnitSession &session = *app->session;
    ExitRoads roads(*app, httpPort);

    bool boxOpen = false;
    tarntest::LogCapture log;
    // The login's request and the firmware check's.
    const int fixedBeforeExit = 2;
    const QString held = heldBox(row.moment);
    if (!held.isEmpty()) {
        // The box holds the program in an event loop of its own, as the real one does.
        TarnMessageBox::setHook([&](const TarnMessageBox::Request &request) {
            if (request.title != held)
                return QMessageBox::Yes;
            boxOpen = true;
            roads.take(row.road);
            QEventLoop box;
            box.exec();
            return QMessageBox::No;
        });
    } else {
        // Slow blocks, so that the update is still sending them when the program is ended.
        ASSERT_TRUE(unit->command("delay 20"));
    }

    QString mac = unitMac;
    session.macAddressSelected(mac);
    if (row.moment == Moment::Blocks) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK) >= 8; }, 20000))
            << "stuck in " << activeState(session).toStdString();
        ASSERT_EQ(activeState(session), "DoSwUpdate");
        roads.take(row.road);
    }
    ASSERT_TRUE(ExitRoads::runUntilTheProgramEnds(30000))
        << "the program did not end, in " << activeState(session).toStdString();
    if (!held.isEmpty()) {
        EXPECT_TRUE(boxOpen);
    }
    // Gone at once, as the program's main() ends after its loop: what the unit gets now was
    // sent before the end.
    app.reset();
    EXPECT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000)) << "the unit was not let go";
    // The unit answered the release's comparison at once: it was asked once, and the log
    // never says it is silent.
    EXPECT_FALSE(log.contains("does not answer"));
    if (row.moment == Moment::QuestionBox || row.moment == Moment::QuestionBoxFullTime) {
        EXPECT_EQ(unit->countFrames(TP_SETTINGS, GET_FIXED), fixedBeforeExit + 1);
    }

    // The update was broken off: no further block, no activation.
    const int blocks = unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK);
    QTest::qWait(300);
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK), blocks);
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_ACTIVATE_IMG), 0);

    // A new Tarn logs in and edits the unit, which still runs its own firmware.
    ASSERT_TRUE(unit->command("delay 0"));
    app = std::make_unique<TarnApp>(QStringList{"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &next = *app->session;
    ASSERT_TRUE(approad::selectWhenFound(next, unitMac)) << "stuck in " << activeState(next).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(next) == "KL_EditSettings"; }, 15000))
        << "stuck in " << activeState(next).toStdString();
    EXPECT_FALSE(next.otherUserLoggedIn);
    EXPECT_EQ(next.klSwVersion, 10603);
}

using R = ExitRoad;
using M = Moment;

INSTANTIATE_TEST_SUITE_P(Exit, ExitDuringUpdateTest,
                         ::testing::Values(Row{"WindowClosedDuringTheBlocks", R::WindowClosed, M::Blocks},
                                           Row{"SigtermDuringTheBlocks", R::Sigterm, M::Blocks},
                                           Row{"CtrlCDuringTheBlocks", R::Sigint, M::Blocks},
                                           Row{"QuitDuringTheBlocks", R::Quit, M::Blocks},
                                           Row{"SigtermAtTheQuestionBox", R::Sigterm, M::QuestionBox},
                                           Row{"CtrlCAtTheQuestionBox", R::Sigint, M::QuestionBox},
                                           Row{"SighupAtTheQuestionBox", R::Sighup, M::QuestionBox},
                                           Row{"QuitAtTheQuestionBox", R::Quit, M::QuestionBox},
                                           Row{"SigtermAtTheQuestionBoxFullTime", R::Sigterm, M::QuestionBoxFullTime},
                                           Row{"WindowClosedThenSigtermAtTheQuestionBox", R::WindowClosedThenSigterm,
                                               M::QuestionBoxFullTime},
                                           Row{"SigtermAtTheActivationBox", R::Sigterm, M::ActivationBox},
                                           Row{"CtrlCAtTheActivationBox", R::Sigint, M::ActivationBox},
                                           Row{"QuitAtTheActivationBox", R::Quit, M::ActivationBox}),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

} // namespace
