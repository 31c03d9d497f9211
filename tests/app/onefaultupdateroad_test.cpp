// The firmware update, the production run and the factory programming from the unit list,
// walked with one fault at one step: the answer to one request lost on its way back (the
// unit took the request), the request itself lost on its way in, or the answer doubled (the
// copy right behind it, or later); for a request asked again until answered (the read-back),
// also its answer late or the unit silent past the response time-out. One row per step's
// request and fault, for settings versions 1 and 5. What each road promises whatever the one fault was:
// - the firmware update ends with the unit running the new firmware (its image activated
//   and confirmed, its login flag clear after its restart) and listed again; no failure box;
// - a production run ends, and ends as done only with the unit holding its identity and the
//   factory settings, its restart sent; a failed run says so by its exit code;
// - the factory programming from the unit list ends back at the list with the unit holding
//   the factory settings, and the unit's login flag clear.
// The program's own waits run at the test's timer scale.
//
// TARN_ONEFAULT_TRACE=1 prints the requests the unit got.
#include "app/tarnapp.h"
#include "desktop/messagebox.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "tests/app/onefault.h"
#include "tests/app/restroad.h"
#include "tests/app/swupdateroad.h"
#include "tests/support/logcapture.h"
#include "update/firmwareimage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStateMachine>
#include <QTest>

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using approad::activeState;

using onefault::Fault;

// One request of a road: the nth of its type and subtype from the road's start on.
struct Step
{
    QList<int> versions;
    int type;
    int subtype;
    int nth;
    const char *what;
    // The request is answered: a lost or doubled answer is a fault of its own.
    bool answered = true;
    // Asked again until answered: also its answer late, or the unit silent, past the
    // response time-out.
    bool askedUntilAnswered = false;
};

struct Row
{
    Step step;
    int version;
    Fault fault;
    std::string name;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

const QList<int> both{1, 5};

std::vector<Row> rowsOf(const std::vector<Step> &steps)
{
    std::vector<Row> table;
    for (const Step &step : steps) {
        for (const int version : step.versions) {
            for (const Fault fault : onefault::faultsFor(step.askedUntilAnswered, step.nth)) {
                if (!step.answered && fault != Fault::Dropped)
                    continue;
                table.push_back({step, version, fault,
                                 QStringLiteral("V%1_%2_%3").arg(version).arg(step.what, onefault::faultName(fault)).toStdString()});
            }
        }
    }
    return table;
}

// The image of the update: 16 blocks.
constexpr int imageBlocks = 16;

// The update's requests from the unit's selection on.
std::vector<Row> updateRows()
{
    return rowsOf({
        {both, TP_SETTINGS, GET_FIXED, 2, "FirmwareCheck"},
        {both, TP_SETTINGS, GET_FIXED, 3, "CompareBeforeErase"},
        {both, TP_SW_UPDATE, UPD_ERASE_IMG, 1, "Erase"},
        {both, TP_SW_UPDATE, UPD_WRITE_BLK, 1, "FirstBlock"},
        {both, TP_SW_UPDATE, UPD_WRITE_BLK, imageBlocks / 2, "MiddleBlock"},
        {both, TP_SW_UPDATE, UPD_WRITE_BLK, imageBlocks, "LastBlock"},
        {both, TP_SW_UPDATE, UPD_VERIFY_CRC, 1, "Verify"},
        {both, TP_SETTINGS, GET_FIXED, 4, "CompareBeforeActivation"},
        {both, TP_SW_UPDATE, UPD_ACTIVATE_IMG, 1, "Activation", false},
        // Whether the restarted unit runs the image.
        {both, TP_SETTINGS, GET_FIXED, 5, "AfterRestart"},
    });
}

// Shared by both roads: the fault armed for the row's request, and whether it met it.
class OneFault
{
public:
    void arm(SimUnitProcess &unit, const Row &row)
    {
        const QString line = onefault::armLine(row.fault, row.step.type, row.step.subtype, row.step.nth);
        ASSERT_TRUE(unit.command(line)) << line.toStdString();
    }

    static bool fired(SimUnitProcess &unit, const Row &row)
    {
        return unit.unparsedLines().contains(onefault::firedLine(row.fault, row.step.type, row.step.subtype));
    }

    static void trace(SimUnitProcess &unit, const Row &row)
    {
        if (qEnvironmentVariableIsSet("TARN_ONEFAULT_TRACE"))
            std::cerr << row.name << ": " << got(unit) << std::endl;
    }

    // The requests the unit got, one after the other.
    static std::string got(SimUnitProcess &unit)
    {
        QStringList kinds;
        for (const SimUnitProcess::Frame &frame : unit.frames())
            kinds << QStringLiteral("%1(%2 %3)").arg(frame.kind).arg(frame.type).arg(frame.subtype);
        return kinds.join(' ').toStdString();
    }

    // Tarn's log (the adapter's polls, the unit list's searches and the HTTP traffic aside)
    // and what the unit got and said.
    static void printFailure(const tarntest::LogCapture &log, SimUnitProcess *unit)
    {
        const QRegularExpression noise("SelectNetworkDlg|ipAddress ip=|TP_DISCOVER|TP_OFFER|handleOffer|"
                                       "dialerDiscovered|processReceiveData|messageHandler|checkReceivedData|"
                                       "startDiscovery|CheckDialers|checkDialers|KlResponder|http_d");
        log.printTail(300, noise);
        printUnit(unit);
    }

    static void printUnit(SimUnitProcess *unit)
    {
        if (!unit)
            return;
        std::cerr << "the unit got: " << got(*unit) << "\nthe unit said:\n"
                  << unit->unparsedLines()
                         .filter(QRegularExpression("^(lost|dropped|doubled|silent|upd|rebooted)"))
                         .join('\n')
                         .toStdString()
                  << std::endl;
    }

    static std::string where(const UnitSession &session, int loginFlag)
    {
        return QStringLiteral("state %1, the unit's login flag %2").arg(activeState(session)).arg(loginFlag).toStdString();
    }
};

class OneFaultUpdateRoadTest : public SwUpdateRoadTest, public ::testing::WithParamInterface<Row>
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            OneFault::printFailure(log, unit);
        SwUpdateRoadTest::TearDown();
    }

    std::string whereTarnIs() { return OneFault::where(*app->session, unitLoginFlag(*unit)); }

    tarntest::LogCapture log;
};

TEST_P(OneFaultUpdateRoadTest, TheUpdateEndsWithTheNewFirmwareRunning)
{
    const Row &row = GetParam();
    const QByteArray image = firmware(imageBlocks * 256 - 100);
    ASSERT_TRUE(startRoad(image, {"--settings-version", QString::number(row.version)}));
    UnitSession &session = *app->session;
    OneFault fault;
    unit->clearFrames();
    fault.arm(*unit, row);
    if (HasFatalFailure())
        return;

    QString mac = unitMac;
    session.macAddressSelected(mac);
    // The update's longest end: every step asked three times, a bounded wait each.
    const int updateBoundMs = TarnConfig::scaledMs(120000) + 10000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, updateBoundMs))
        << "the unit never restarted into its new firmware; " << whereTarnIs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return OneFault::fired(*unit, row); }, 5000))
        << "the fault met no request of the road: the table names a request the road does not send";
    EXPECT_EQ(unitLoginFlag(*unit), 0) << "the restarted unit keeps the login flag";
    ASSERT_TRUE(unit->command("upd image"));
    EXPECT_TRUE(unit->unparsedLines().contains(QStringLiteral("updimage %1 %2 1.6.5").arg(image.size()).arg(md5Hex(image))))
        << "the unit does not run the image sent";
    QStringList titles;
    for (const auto &request : boxes->requests)
        titles << request.title;
    EXPECT_EQ(titles, QStringList({"Software update !", "CRC OK"}));

    // The activation is confirmed, and the unit is listed again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("runs its new firmware"); }, TarnConfig::scaledMs(60000) + 5000))
        << "the activation was never confirmed; " << whereTarnIs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 10000)) << whereTarnIs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
    EXPECT_EQ(updates, 1);
    OneFault::trace(*unit, row);
    EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a write met the gate without a permit";
}

INSTANTIATE_TEST_SUITE_P(Walk, OneFaultUpdateRoadTest, ::testing::ValuesIn(updateRows()),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

// The activation offered at a login: the image was programmed and checked, but the user
// declined its activation; once the unit is selected again, the activation is offered and
// taken. Its requests from that selection on.
std::vector<Row> offeredRows()
{
    std::vector<Row> table = rowsOf({
        {both, TP_SETTINGS, GET_FIXED, 2, "FirmwareCheck"},
        {both, TP_SETTINGS, GET_FIXED, 3, "CompareBeforeActivation"},
        {both, TP_SW_UPDATE, UPD_ACTIVATE_IMG, 1, "Activation", false},
        {both, TP_SETTINGS, GET_FIXED, 4, "AfterRestart"},
    });
    for (Row &row : table)
        row.name = "Offered_" + row.name;
    return table;
}

class OneFaultOfferedActivationTest : public OneFaultUpdateRoadTest
{
};

TEST_P(OneFaultOfferedActivationTest, TheOfferedActivationEndsWithTheNewFirmwareRunning)
{
    const Row &row = GetParam();
    const QByteArray image = firmware(imageBlocks * 256 - 100);
    ASSERT_TRUE(startRoad(image, {"--settings-version", QString::number(row.version)}));
    UnitSession &session = *app->session;
    // The first activation is declined; every other box is answered yes.
    QStringList titles;
    TarnMessageBox::setHook([&titles](const TarnMessageBox::Request &request) {
        titles << request.title;
        return request.title == "CRC OK" && titles.count("CRC OK") == 1 ? QMessageBox::No : QMessageBox::Yes;
    });
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.contains("CRC OK"); }, TarnConfig::scaledMs(60000) + 5000))
        << whereTarnIs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "KL_EditSettings"; }, 10000)) << whereTarnIs();
    session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 10000)) << whereTarnIs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0; }, 10000)) << whereTarnIs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));

    unit->clearFrames();
    OneFault fault;
    fault.arm(*unit, row);
    if (HasFatalFailure())
        return;
    mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, TarnConfig::scaledMs(60000) + 5000))
        << "the unit never restarted into its new firmware; " << whereTarnIs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return OneFault::fired(*unit, row); }, 5000))
        << "the fault met no request of the road: the table names a request the road does not send";
    EXPECT_EQ(titles, QStringList({"Software update !", "CRC OK", "Software update !"}));
    EXPECT_EQ(unitLoginFlag(*unit), 0) << "the restarted unit keeps the login flag";
    ASSERT_TRUE(unit->command("upd image"));
    EXPECT_TRUE(unit->unparsedLines().contains(QStringLiteral("updimage %1 %2 1.6.5").arg(image.size()).arg(md5Hex(image))))
        << "the unit does not run the image sent";
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("runs its new firmware"); }, TarnConfig::scaledMs(60000) + 5000))
        << "the activation was never confirmed; " << whereTarnIs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 10000)) << whereTarnIs();
    EXPECT_EQ(updates, 1);
    OneFault::trace(*unit, row);
    EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a write met the gate without a permit";
}

INSTANTIATE_TEST_SUITE_P(Walk, OneFaultOfferedActivationTest, ::testing::ValuesIn(offeredRows()),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

// The production run's requests from the program's start on.
std::vector<Row> productionRows()
{
    // The programming's middle frames are walked in the editing session's programming.
    return rowsOf({
        {both, TP_SETTINGS, GET_FIXED, 1, "ReadFixed"},
        {both, TP_SETTINGS, GET_FIXED, 2, "CompareBeforeIdentity"},
        {both, TP_SETTINGS, PUT_FIXED, 1, "Identity"},
        {both, TP_SETTINGS, GET_FIXED, 3, "CompareBeforeProgramming"},
        {{5}, TP_COMMAND, CMD_START_SETTINGS, 1, "Open"},
        {both, TP_SETTINGS, PUT_MODEM, 1, "LastWrite"},
        {both, TP_COMMAND, CMD_PROG_SETTINGS, 1, "Store"},
        {{5}, TP_COMMAND, CMD_STOP_SETTINGS, 1, "Close"},
        {both, TP_SETTINGS, GET_GSM, 1, "ReadBack", true, true},
        // A unit of version 5 restarts once it closed: no check is answered.
        {{1}, TP_SETTINGS, GET_SYSTEM, 2, "ClosingCheck"},
        {both, TP_COMMAND, CMD_REBOOT, 1, "Restart", false},
    });
}

class OneFaultProductionTest : public AppRoadTest, public ::testing::WithParamInterface<Row>
{
protected:
    void TearDown() override
    {
        if (tarn.state() != QProcess::NotRunning) {
            tarn.kill();
            tarn.waitForFinished(5000);
        }
        if (HasFailure()) {
            std::cerr << "Tarn's output ends with:\n" << output.right(6000).constData() << std::endl;
            OneFault::printUnit(unit);
        }
        AppRoadTest::TearDown();
    }

    // The log Tarn wrote under its home (its backups aside).
    static QString tarnLog(const QString &home)
    {
        QString all;
        QDirIterator files(home, {"Tarn_log.txt"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
        return all;
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(work.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QProcess tarn;
    QByteArray output;
    SimUnitProcess *unit = nullptr;
};

TEST_P(OneFaultProductionTest, TheRunEndsAndIsDoneOnlyWithTheUnitProgrammed)
{
    const Row &row = GetParam();
    const QString unitMac = QStringLiteral("02:AB:00:00:07:%1").arg(row.version, 2, 16, QLatin1Char('0'));
    unit = startUnit(0x70 + row.version, {"--empty", "fixed", "--mac", unitMac, "--serial", "EMPTY",
                                          "--settings-version", QString::number(row.version),
                                          "--stoprestarts", row.version > 2 ? "on" : "off"});
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 300"));
    OneFault fault;
    fault.arm(*unit, row);
    if (HasFatalFailure())
        return;

    const QString home = QDir(work.path()).filePath("home");
    tarn.setProcessEnvironment(tarnProcessEnvironment(home));
    tarn.setWorkingDirectory(home + "/run");
    tarn.setProcessChannelMode(QProcess::MergedChannels);
    tarn.start(tarnProgram(), {"-production_ini", writeFile("prod.ini", approad::productionFile), "-production_mac",
                               unitMac, "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    // Every pass of both programmings spent, and the program's start.
    const int runBoundMs = TarnConfig::scaledMs(2 * 4 * 4 * responseTimeout()) + 20000;
    const bool ended = QTest::qWaitFor(
        [&] {
            output += tarn.readAll();
            return tarn.state() == QProcess::NotRunning;
        },
        runBoundMs);
    output += tarn.readAll();
    ASSERT_TRUE(ended) << "the run does not end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return OneFault::fired(*unit, row); }, 2000))
        << "the fault met no request of the road: the table names a request the road does not send";
    EXPECT_EQ(tarn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarn.exitCode(), 0) << "one fault failed the run";
    // Done says the unit holds its identity and its factory settings; its restart, which it
    // does not answer, went out.
    if (tarn.exitCode() == 0) {
        const QMap<quint16, QByteArray> held = unitDump(*unit);
        EXPECT_EQ(held.value(KEY_MAC).toHex(), "020011ffd00a");
        EXPECT_EQ(held.value(KEY_SERIAL).left(10), QByteArray("KL1540002\0", 10));
        EXPECT_EQ(held.value(KEY_FIXED_HWTYPE).left(9), QByteArray("KLR7500Q\0", 9));
        EXPECT_EQ(held.value(KEY_SETTINGS_VERSION).toHex(), QByteArray::number(row.version).rightJustified(2, '0'));
        EXPECT_GT(held.size(), 100) << "the factory settings are missing";
        EXPECT_GE(unit->countFrames(TP_COMMAND, CMD_REBOOT), 1) << "done, but the unit never got its restart";
    }
    EXPECT_EQ(unitLoginFlag(*unit), 0);
    OneFault::trace(*unit, row);
    const QString told = tarnLog(QDir(work.path()).filePath("home"));
    EXPECT_TRUE(told.contains("ProgrammingEngine")) << "the run's log was not found";
    EXPECT_FALSE(told.contains(onefault::gateRefusal())) << "a write met the gate without a permit";
}

INSTANTIATE_TEST_SUITE_P(Walk, OneFaultProductionTest, ::testing::ValuesIn(productionRows()),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

// The factory programming from the unit list: a unit with empty settings, or one without
// fixed settings whose fixed settings the user writes (PUT "/settings/fixed"), chosen through
// the REST interface; its requests from its selection on.
enum class FromList { EmptySettings, EmptyFixed };

struct ListRow
{
    FromList road;
    Row row;
};

void PrintTo(const ListRow &row, std::ostream *out)
{
    *out << row.row.name;
}

std::vector<ListRow> fromListRows()
{
    std::vector<ListRow> table;
    // What follows is the production run's programming.
    const std::vector<Step> emptySettings{{both, TP_SETTINGS, GET_FIXED, 1, "ReadFixed"},
                                          {both, TP_SETTINGS, GET_FIXED, 2, "CompareBeforeProgramming"},
                                          {both, TP_SETTINGS, GET_GSM, 1, "ReadBack", true, true},
                                          {{1}, TP_COMMAND, CMD_REBOOT, 1, "Restart", false}};
    const std::vector<Step> emptyFixed{{both, TP_SETTINGS, GET_FIXED, 1, "ReadFixed"},
                                       {both, TP_SETTINGS, GET_FIXED, 2, "CompareBeforeFixed"},
                                       {both, TP_SETTINGS, PUT_FIXED, 1, "Fixed"},
                                       {both, TP_SETTINGS, GET_FIXED, 3, "CompareBeforeProgramming"},
                                       {{1}, TP_COMMAND, CMD_REBOOT, 1, "Restart", false}};
    for (Row &row : rowsOf(emptySettings)) {
        row.name = "EmptySettings_" + row.name;
        table.push_back({FromList::EmptySettings, row});
    }
    for (Row &row : rowsOf(emptyFixed)) {
        row.name = "EmptyFixed_" + row.name;
        table.push_back({FromList::EmptyFixed, row});
    }
    return table;
}

class OneFaultFromListTest : public RestToolTest, public ::testing::WithParamInterface<ListRow>
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            OneFault::printFailure(log, unit);
        RestToolTest::TearDown();
    }

    std::string whereTarnIs() { return OneFault::where(*app->session, unitLoginFlag(*unit)); }

    SimUnitProcess *unit = nullptr;
    tarntest::LogCapture log;
};

TEST_P(OneFaultFromListTest, TheProgrammingEndsBackAtTheUnitListWithTheUnitProgrammed)
{
    const ListRow &listRow = GetParam();
    const Row &row = listRow.row;
    const bool emptyFixed = listRow.road == FromList::EmptyFixed;
    const QString mac = QStringLiteral("02:AB:00:00:08:%1").arg(row.version, 2, 16, QLatin1Char('0'));
    const int host = 0x80 + row.version;
    BoxRecorder boxes;
    unit = startUnit(host, {"--empty", emptyFixed ? "fixed" : "settings", "--mac", mac, "--serial",
                            QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')), "--settings-version",
                            QString::number(row.version), "--stoprestarts", row.version > 2 ? "on" : "off"});
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 300"));
    app = startTool();
    rest = std::make_unique<restroad::Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    unit->clearFrames();
    OneFault fault;
    fault.arm(*unit, row);
    if (HasFatalFailure())
        return;
    bool left = false; // the unit list was left for the unit
    ASSERT_EQ(rest->post(restroad::selectTarget(mac)).status, 200);
    const int programmingBoundMs = TarnConfig::scaledMs(2 * 4 * 4 * responseTimeout()) + 20000;
    if (emptyFixed) {
        // The unit's own fixed settings read, the user writes them as they are.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.requests.isEmpty(); }, TarnConfig::scaledMs(60000) + 5000))
            << "the fixed settings were never asked for; " << whereTarnIs();
        // Written with the access code given.
        app->session->allowEditFixedSettings = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->put("/settings/fixed", QByteArray()).status == 200; }, 10000))
            << whereTarnIs();
    }
    // Back at the unit list once the unit took the programming, or once it failed.
    const bool ended = QTest::qWaitFor(
        [&] {
            const bool listing = activeState(*app->session) == "WaitSelectKLN";
            left = left || !listing;
            return left && listing;
        },
        programmingBoundMs);
    ASSERT_TRUE(ended) << "the programming does not end; " << whereTarnIs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return OneFault::fired(*unit, row); }, 2000))
        << "the fault met no request of the road: the table names a request the road does not send";
    EXPECT_TRUE(app->session->lastProgrammingSucceeded) << "one fault failed the programming";
    EXPECT_GE(unit->countFrames(TP_COMMAND, CMD_REBOOT), 1) << "the unit never got its restart";
    const QMap<quint16, QByteArray> held = unitDump(*unit);
    // Its own identity stays: the fixed settings the user wrote are those it held.
    if (!emptyFixed) {
        EXPECT_EQ(held.value(KEY_MAC).toHex(), QString(mac).remove(':').toLower().toLatin1());
    }
    EXPECT_EQ(held.value(KEY_SETTINGS_VERSION).toHex(), QByteArray::number(row.version).rightJustified(2, '0'));
    EXPECT_GT(held.size(), 100) << "the factory settings are missing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0; }, TarnConfig::scaledMs(15000) + 3000))
        << "the unit keeps the login flag; " << whereTarnIs();
    OneFault::trace(*unit, row);
    EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a write met the gate without a permit";
}

INSTANTIATE_TEST_SUITE_P(Walk, OneFaultFromListTest, ::testing::ValuesIn(fromListRows()),
                         [](const ::testing::TestParamInfo<ListRow> &info) { return info.param.row.name; });

} // namespace
