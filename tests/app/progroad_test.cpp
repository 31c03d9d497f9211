// Units with an empty flash on the whole program's road: a production run that programs a
// unit fresh from the factory and then ends the program (run as a process of its own), a
// production file with unusable values, and a unit with empty settings programmed from the
// unit list back to the unit list.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "tests/app/approadtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

namespace {

using approad::activeState;
using approad::productionFile;

class ProgRoadTest : public AppRoadTest
{
protected:
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(work.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Starts Tarn as a process of its own on a production run for the unit of unitMac.
    // A unit of this settings version without fixed settings, which restarts in 300 ms.
    SimUnitProcess *startUnitWithoutFixedSettings(int host, const QString &mac, int version)
    {
        SimUnitProcess *unit = startUnit(host, {"--empty", "fixed", "--mac", mac, "--serial", "EMPTY",
                                                "--settings-version", QString::number(version)});
        return unit && unit->command("reboottime 300") ? unit : nullptr;
    }

    void startProductionRun(QProcess &tarn, const QString &unitMac)
    {
        const QString home = QDir(work.path()).filePath("home");
        tarn.setProcessEnvironment(tarnProcessEnvironment(home));
        tarn.setWorkingDirectory(home + "/run");
        tarn.setProcessChannelMode(QProcess::MergedChannels);
        tarn.start(tarnProgram(),
                   {"-production_ini", writeFile("prod.ini", productionFile), "-production_mac", unitMac,
                    "-udp_broadcast_nr", QString::number(offset)});
    }

    // True when the program ends within timeoutMs; one that still runs then is killed.
    static bool endsWithin(QProcess &tarn, int timeoutMs)
    {
        const bool ended = QTest::qWaitFor([&] { return tarn.state() == QProcess::NotRunning; }, timeoutMs);
        if (!ended) {
            tarn.kill();
            tarn.waitForFinished(5000);
        }
        return ended;
    }
};

// A production run programs a unit fresh from the factory and ends the program once the
// unit was told to restart. Also when the closing check goes unanswered (its answer lost):
// the unit took every frame, so the run succeeds, but exit code 0 only once the restart left;
// a run that ended 100 ms after "done", the restart held back behind the lost answer, left a
// unit that never restarted. And when the answer to the read-back of the system settings
// (the request for them before the closing check) is lost: it is asked again.
enum class Lost {
    Nothing,
    ReadBack, // the first request for the system settings
    Check,    // the second: the closing check
};

struct ProductionRow
{
    const char *name;
    int version;
    Lost lost;
    int host;
};

class ProductionRunTest : public ProgRoadTest, public ::testing::WithParamInterface<ProductionRow>
{
protected:
    // A lost answer at the program's own pace: the hold-back of 1.5 s against the run's end
    // less than a second after "done".
    ProductionRunTest() { timerScale = GetParam().lost != Lost::Nothing ? 1.0 : timerScale; }
};

TEST_P(ProductionRunTest, ProductionRunProgramsTheUnitAndEndsTheProgram)
{
    const ProductionRow row = GetParam();
    const QString unitMac = QStringLiteral("02:AB:00:00:00:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnitWithoutFixedSettings(row.host, unitMac, row.version);
    ASSERT_NE(unit, nullptr);
    const QString getSystem = QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(GET_SYSTEM);
    if (row.lost != Lost::Nothing) {
        // The pass opens with a read of the login flag: the read-back is the second request
        // for the system settings, the closing check the third.
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(getSystem).arg(row.lost == Lost::Check ? 3 : 2)));
    }

    QProcess tarn;
    startProductionRun(tarn, unitMac);
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    const bool ended = endsWithin(tarn, 40000);
    const QByteArray output = tarn.readAll();
    ASSERT_TRUE(ended) << "Tarn still runs; its output ends with:\n" << output.right(3000).constData();
    EXPECT_EQ(tarn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarn.exitCode(), 0) << output.right(2000).constData();

    // The program ended after the unit was told to restart with its new settings.
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, PUT_FIXED), 1);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 1);
    // The read-back of the system settings (asked again until answered), then the closing check.
    EXPECT_GE(unit->countFrames(TP_SETTINGS, GET_SYSTEM), 2) << "the read-back and the closing check";
    if (row.lost != Lost::Nothing) {
        EXPECT_TRUE(unit->unparsedLines().contains(QStringLiteral("lost ") + getSystem)) << "nothing was lost";
        // A lost closing check is not asked again; a lost read-back is, before the check. The
        // run holds no login of the unit: its flag is read at the pass's opening and once
        // more, right before the restart.
        EXPECT_EQ(unit->countFrames(TP_SETTINGS, GET_SYSTEM), (row.lost == Lost::Check ? 2 : 3) + 2);
    }
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_REBOOT), 1) << "the run ended, the unit never got its restart";
    const QMap<quint16, QByteArray> held = unitDump(*unit);
    EXPECT_EQ(held.value(KEY_MAC).toHex(), "020011ffd00a");
    EXPECT_EQ(held.value(KEY_SERIAL).left(10), QByteArray("KL1540002\0", 10));
    EXPECT_EQ(held.value(KEY_FIXED_HWTYPE).left(9), QByteArray("KLR7500Q\0", 9));
    EXPECT_EQ(held.value(KEY_SETTINGS_VERSION).toHex(), QByteArray::number(row.version).rightJustified(2, '0'));
    EXPECT_GT(held.size(), 100) << "the factory defaults are missing";
}

INSTANTIATE_TEST_SUITE_P(AnsweredAndLost, ProductionRunTest,
                         ::testing::Values(ProductionRow{"V3", 3, Lost::Nothing, 120},
                                           ProductionRow{"V2CheckLost", 2, Lost::Check, 126},
                                           ProductionRow{"V3CheckLost", 3, Lost::Check, 127},
                                           ProductionRow{"V2ReadBackLost", 2, Lost::ReadBack, 128},
                                           ProductionRow{"V3ReadBackLost", 3, Lost::ReadBack, 129}),
                         [](const ::testing::TestParamInfo<ProductionRow> &info) { return info.param.name; });

// A production run whose unit falls silent for good in the middle of its factory programming
// (after its fixed settings were taken). The programming gives the unit up; the program, its
// window hidden, must then end, and not as a run that succeeded: a production line waits for
// the program's end and reads its exit code.
TEST_F(ProgRoadTest, ProductionRunWhoseUnitFallsSilentEndsAsFailed)
{
    const QString unitMac = QStringLiteral("02:AB:00:00:00:7A");
    SimUnitProcess *unit = startUnitWithoutFixedSettings(122, unitMac, 5);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command(QStringLiteral("silenceat %1 %2").arg(TP_SETTINGS).arg(PUT_MODEM)));

    QProcess tarn;
    startProductionRun(tarn, unitMac);
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, PUT_MODEM, 20000));
    // Far longer than the programming's give-up of a silent unit.
    ASSERT_TRUE(endsWithin(tarn, 15000)) << "Tarn still runs, its window hidden, long after its unit fell silent";
    EXPECT_NE(tarn.exitCode(), 0) << "a failed production run ended as a successful one";
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_REBOOT), 0);
}

// A production run whose unit's fixed settings cannot be read or written (the first step
// for a unit without them): the unit is given up, and the run ends as a failed one.
struct FixedFailureRow
{
    const char *name;
    const char *command; // to the simulated unit, before the run
    int host;
};

class ProdFixedFailureTest : public ProgRoadTest, public ::testing::WithParamInterface<FixedFailureRow>
{
};

TEST_P(ProdFixedFailureTest, ProductionRunWhoseFixedSettingsFailEndsWithExitCodeOne)
{
    const FixedFailureRow row = GetParam();
    const QString unitMac = QStringLiteral("02:AB:00:00:04:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnitWithoutFixedSettings(row.host, unitMac, 5);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command(QString::fromLatin1(row.command)));
    QProcess tarn;
    startProductionRun(tarn, unitMac);
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, GET_FIXED, 20000));
    const bool ended = endsWithin(tarn, 15000);
    const QByteArray output = tarn.readAll();
    ASSERT_TRUE(ended) << "Tarn still runs; its output ends with:\n" << output.right(2000).constData();
    EXPECT_EQ(tarn.exitCode(), 1) << output.right(2000).constData();
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ProdFixedFailureTest,
                         ::testing::Values(FixedFailureRow{"GetSilent", "silenceat 5 1", 48},
                                           FixedFailureRow{"PutSilent", "silenceat 5 11", 49},
                                           FixedFailureRow{"PutRefused", "nackat 5 11 20", 50}),
                         [](const ::testing::TestParamInfo<FixedFailureRow> &info) { return info.param.name; });

// A production run whose unit took the identity (PUT_FIXED) and lost power before its
// acknowledgement, or whose acknowledgement was lost: the identity is sent again only to a
// unit that is the run's, never to a second new unit that came up at the address within
// the retry time, and such a run does not end with exit code 0. A unit that took the
// identity and answered late, or that lost the frame and offers itself as the run's unit,
// is the run's: the run goes on.
enum class Resend { SecondUnit, TookIt, LostIt };

struct ResendRow
{
    const char *name;
    Resend what;
    int host;
};

class ProductionResendTest : public ProgRoadTest, public ::testing::WithParamInterface<ResendRow>
{
protected:
    // Time enough for the second unit to come up before the resend.
    ProductionResendTest() { timerScale = 0.5; }
};

TEST_P(ProductionResendTest, TheIdentityIsNeverSentAgainToASecondUnit)
{
    const ResendRow row = GetParam();
    const QString unitMac = QStringLiteral("02:AB:00:00:05:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *first = startUnitWithoutFixedSettings(row.host, unitMac, 5);
    ASSERT_NE(first, nullptr);
    // Gone before its answer; taken, and answered only after the run's time-out; or lost,
    // the unit answering nothing for a while.
    const int afterTheTimeOut = TarnConfig::scaledMs(responseTimeout()) + 1000;
    const QString frame = QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_FIXED);
    ASSERT_TRUE(first->command(row.what == Resend::SecondUnit ? "silenceat " + frame
                                   : row.what == Resend::TookIt
                                   ? QStringLiteral("late %1 ").arg(afterTheTimeOut) + frame
                                   : QStringLiteral("silencefor %1 ").arg(afterTheTimeOut) + frame));
    const bool secondUnit = row.what == Resend::SecondUnit;
    QProcess tarn;
    startProductionRun(tarn, unitMac);
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    ASSERT_TRUE(first->waitForFrame(TP_SETTINGS, PUT_FIXED, 20000));
    SimUnitProcess *second = nullptr;
    if (secondUnit) {
        first->stop();
        second = startUnitWithoutFixedSettings(row.host, QStringLiteral("02:AB:00:00:06:%1").arg(row.host, 2, 16,
                                                                                                 QLatin1Char('0')),
                                               5);
        ASSERT_NE(second, nullptr);
    }
    const bool ended = endsWithin(tarn, 60000);
    const QByteArray output = tarn.readAll();
    ASSERT_TRUE(ended) << "Tarn still runs; its output ends with:\n" << output.right(3000).constData();
    if (secondUnit) {
        EXPECT_NE(tarn.exitCode(), 0) << output.right(2000).constData();
        EXPECT_EQ(second->countFrames(TP_SETTINGS, PUT_FIXED), 0) << "a second unit got the identity";
        EXPECT_EQ(second->countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 0);
        EXPECT_NE(unitDump(*second).value(KEY_MAC).toHex(), "020011ffd00a");
    } else {
        EXPECT_EQ(tarn.exitCode(), 0) << output.right(2000).constData();
        EXPECT_EQ(first->countFrames(TP_COMMAND, CMD_REBOOT), 1);
        EXPECT_EQ(unitDump(*first).value(KEY_MAC).toHex(), "020011ffd00a");
    }
}

INSTANTIATE_TEST_SUITE_P(LostAcknowledgement, ProductionResendTest,
                         ::testing::Values(ResendRow{"ASecondNewUnitComesUp", Resend::SecondUnit, 53},
                                           ResendRow{"TheFirstUnitTookTheIdentity", Resend::TookIt, 54},
                                           ResendRow{"TheFirstUnitLostTheIdentity", Resend::LostIt, 55}),
                         [](const ::testing::TestParamInfo<ResendRow> &info) { return info.param.name; });

TEST_F(ProgRoadTest, ProductionFileWithUnusableValuesIsRefusedWithAMessage)
{
    QByteArray content = productionFile;
    content.replace("02:00:11:ff:d0:0a", "02:00:11:ff:d0");
    BoxRecorder boxes;
    TarnApp app({"Tarn", "-production_ini", writeFile("bad.ini", content)});
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, TarnMessageBox::Kind::Warning);
    EXPECT_TRUE(boxes.requests[0].text.contains("prod_mac_address=02:00:11:ff:d0")) << boxes.requests[0].text.toStdString();
    EXPECT_FALSE(app.session->productionMode);
    EXPECT_TRUE(app.session->prodSerial.isEmpty());
}

TEST_F(ProgRoadTest, UnitWithEmptySettingsIsProgrammedFromTheUnitListBackToIt)
{
    const QString unitMac = QStringLiteral("02:AB:00:00:00:79");
    SimUnitProcess *unit =
        startUnit(121, {"--empty", "settings", "--mac", unitMac, "--serial", "KL0000121", "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 300"));
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(TP_COMMAND, CMD_REBOOT) == 1; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000))
        << "stuck in " << activeState(session).toStdString();
    const QMap<quint16, QByteArray> held = unitDump(*unit);
    EXPECT_EQ(held.value(KEY_MAC).toHex(), "02ab00000079"); // its own identity stays
    EXPECT_GT(held.size(), 100) << "the factory defaults are missing";
}

} // namespace
