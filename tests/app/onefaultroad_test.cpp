// Every road a user takes through the REST interface, walked with one fault at one step: the
// answer to one request lost on its way back (the unit took the request), the request itself
// lost on its way in, or the answer doubled; for a request asked again until answered (the
// read-back), also its answer late or the unit silent past the response time-out, and for the
// login's system settings, whose answer past the login's time-out still leads to the claim,
// that answer late. One row per road step's request and fault, for settings versions 1 and 5
// (and 2 where the claim and the release differ from version 5's).
// What each road promises whatever the one fault was:
// - a login (with or without a password, or with a temporary code) reaches ready, after a
//   late answer without waiting out a time-out more than that answer's;
// - a page or a change is answered, and the session stays ready;
// - a command answered 200 reached the unit;
// - a programming answered true: the unit holds every staged value (and got its restart,
//   for version 1);
// - after a logout or a new search the unit's login flag is clear;
// - every route is answered, and nothing waits without end.
// The program's own waits run at the test's timer scale.
//
// TARN_ONEFAULT_TRACE=1 prints the requests the unit got during each row's step.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/onefault.h"
#include "tests/app/restroad.h"
#include "tests/support/logcapture.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStateMachine>
#include <QTest>

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyPukCode = 9006;

enum class Road { Login, PasswordLogin, TempCode, Editing, Command, Programming, Logout, NewSearch };
using onefault::Fault;

const char *roadName(Road road)
{
    switch (road) {
    case Road::Login:
        return "Login";
    case Road::PasswordLogin:
        return "PasswordLogin";
    case Road::TempCode:
        return "TempCode";
    case Road::Editing:
        return "Editing";
    case Road::Command:
        return "Command";
    case Road::Programming:
        return "Programming";
    case Road::Logout:
        return "Logout";
    case Road::NewSearch:
        return "NewSearch";
    }
    return "";
}

// One request of a road's step: the nth of its type and subtype from the step's start on.
struct Step
{
    Road road;
    QList<int> versions;
    int type;
    int subtype;
    int nth;
    const char *what;
    // Asked again until answered: also its answer late, or the unit silent, past the
    // response time-out.
    bool askedUntilAnswered = false;
    // An answer late past the road's time-out still leads on: also its answer late.
    bool takenLate = false;
};

struct Row
{
    Step step;
    int version;
    Fault fault;
    int host;
    std::string name;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

const QList<int> both{1, 5};
const QList<int> v1v2{1, 2};
const QList<int> v5{5};

// The subtype of the search's broadcast.
constexpr int discoverSubtype = 127;

// The requests each road's step sends, as the unit gets them.
std::vector<Step> steps()
{
    std::vector<Step> table{
        {Road::Login, both, TP_DISCOVER, discoverSubtype, 1, "Search"},
        {Road::Login, both, TP_SETTINGS, GET_FIXED, 1, "Identity"},
        {Road::Login, both, TP_SETTINGS, GET_SYSTEM, 1, "System", false, true},
        {Road::Login, v1v2, TP_SETTINGS, PUT_SYSTEM, 1, "Claim"},
        {Road::Login, v5, TP_COMMAND, CMD_START_CONFIG, 1, "Claim"},
        {Road::Login, both, TP_SETTINGS, GET_FIXED, 2, "FirmwareCheck"},
        {Road::PasswordLogin, both, TP_SETTINGS, GET_SYSTEM, 1, "System"},
        {Road::PasswordLogin, both, TP_SETTINGS, GET_FIXED, 2, "CompareIdentity"},
        {Road::PasswordLogin, both, TP_SETTINGS, GET_SYSTEM, 2, "CompareRead"},
        // A password's claim is PUT_SYSTEM whatever the version.
        {Road::PasswordLogin, both, TP_SETTINGS, PUT_SYSTEM, 1, "Claim"},
        {Road::TempCode, both, TP_COMMAND, CMD_SEND_TEMPPWD, 1, "Code"},
        {Road::Command, both, TP_SETTINGS, GET_FIXED, 1, "Check"},
        {Road::Command, both, TP_COMMAND, CMD_CLI_COMMAND, 1, "Cli"},
        {Road::Command, both, TP_COMMAND, CMD_SET_OUTPUT, 1, "SetOutput"},
        {Road::Programming, both, TP_SETTINGS, GET_FIXED, 1, "Check"},
        {Road::Programming, both, TP_SETTINGS, GET_SYSTEM, 1, "CheckSystem"},
        {Road::Programming, v5, TP_COMMAND, CMD_START_SETTINGS, 1, "Open"},
        {Road::Programming, both, TP_SETTINGS, PUT_GSM, 1, "PutGsm"},
        {Road::Programming, both, TP_SETTINGS, PUT_SYSTEM, 1, "PutSystem"},
        {Road::Programming, {1}, TP_COMMAND, CMD_PROG_SETTINGS, 1, "Store"},
        {Road::Programming, v5, TP_COMMAND, CMD_STOP_SETTINGS, 1, "Close"},
        {Road::Programming, both, TP_SETTINGS, GET_GSM, 1, "ReadBack", true},
        {Road::Programming, {1}, TP_COMMAND, CMD_REBOOT, 1, "Restart"},
        {Road::Logout, both, TP_SETTINGS, GET_FIXED, 1, "Compare"},
        {Road::Logout, v1v2, TP_SETTINGS, PUT_SYSTEM, 1, "Release"},
        {Road::Logout, v5, TP_COMMAND, CMD_STOP_CONFIG, 1, "Release"},
        {Road::NewSearch, both, TP_SETTINGS, GET_FIXED, 1, "Compare"},
        {Road::NewSearch, v1v2, TP_SETTINGS, PUT_SYSTEM, 1, "Release"},
        {Road::NewSearch, v5, TP_COMMAND, CMD_STOP_CONFIG, 1, "Release"},
        {Road::NewSearch, both, TP_DISCOVER, discoverSubtype, 1, "Search"},
    };
    // The editing session's reads after the login, one by one.
    const QList<QPair<int, const char *>> reads{{GET_ETHERNET, "ReadEthernet"}, {GET_SERVER, "ReadServer"},
                                                {GET_GPRS, "ReadGprs"},         {GET_GSM, "ReadGsm"},
                                                {GET_IO_CHANNEL, "ReadChannel"}, {GET_CALLLISTS, "ReadCallList"},
                                                {GET_SYS_INPUTS, "ReadInputs"}, {GET_MODEM, "ReadModem"}};
    for (const auto &read : reads)
        table.push_back({Road::Login, both, TP_SETTINGS, read.first, read.first == GET_IO_CHANNEL ? 3 : 1, read.second});
    // The status poll of the editing session.
    const QList<QPair<int, const char *>> polls{{ALLSTAT_IOCHANNEL_GET, "StatusChannels"},
                                                {ALLSTAT_SYSERRORS_GET, "StatusErrors"},
                                                {ALLSTAT_GSMINFO_GET, "StatusGsm"},
                                                {ALLSTAT_COUNTERS_GET, "StatusCounters"}};
    for (const auto &poll : polls)
        table.push_back({Road::Editing, both, TP_ALL_STATUS, poll.first, 1, poll.second});
    return table;
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    for (const Step &step : steps()) {
        QList<Fault> faults = onefault::faultsFor(step.askedUntilAnswered, step.nth);
        if (step.takenLate && !faults.contains(Fault::Late))
            faults << Fault::Late;
        for (const int version : step.versions) {
            for (const Fault fault : faults) {
                table.push_back({step, version, fault, int(0x20 + table.size() % 200),
                                 QStringLiteral("V%1_%2_%3_%4")
                                     .arg(version)
                                     .arg(roadName(step.road), step.what, onefault::faultName(fault))
                                     .toStdString()});
            }
        }
    }
    return table;
}

QString text(const QByteArray &field)
{
    const int end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

class OneFaultRoadTest : public RestToolTest, public ::testing::WithParamInterface<Row>
{
protected:
    OneFaultRoadTest() { timerScale = 0.2; }

    void TearDown() override
    {
        if (HasFailure()) {
            log.printTail(200);
            if (unit) {
                std::cerr << "the unit:\n"
                          << unit->unparsedLines()
                                 .filter(QRegularExpression("^(rx|lost|dropped|doubled|silent|temppwd)"))
                                 .join('\n')
                                 .toStdString()
                          << std::endl;
            }
        }
        RestToolTest::TearDown();
    }

    const Row &row() const { return GetParam(); }
    bool withPassword() const { return row().step.road == Road::PasswordLogin || row().step.road == Road::TempCode; }
    QString mac() const { return QStringLiteral("02:AB:00:00:0F:%1").arg(row().host, 2, 16, QLatin1Char('0')).toUpper(); }
    QString password() const { return withPassword() ? QStringLiteral("Walk-%1").arg(row().host) : QString(); }

    void start()
    {
        QStringList options{"--serial",           QStringLiteral("KL%1").arg(row().host, 7, 10, QLatin1Char('0')),
                            "--mac",              mac(),
                            "--settings-version", QString::number(row().version),
                            "--stoprestarts",     row().version > 2 ? "on" : "off"};
        if (withPassword())
            options << "--login-password" << password();
        unit = startUnit(row().host, options);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->command("reboottime 300"));
        // A login's requests are counted from the program's start on, its first search's too.
        if (row().step.road == Road::Login || row().step.road == Road::PasswordLogin)
            arm();
        app = startTool();
        rest = std::make_unique<Rest>(httpPort);
        rest->answerWithinMs = TarnConfig::scaledMs(60000) + 5000;
    }

    // The fault, armed for the step's request; the step's requests are counted from here.
    void arm()
    {
        const Step &step = row().step;
        stepStart = unit->frames().size();
        const QString line = onefault::armLine(row().fault, step.type, step.subtype, step.nth);
        ASSERT_TRUE(unit->command(line)) << line.toStdString();
        qInfo().noquote() << "one fault test: armed" << line;
    }

    bool fired()
    {
        const Step &step = row().step;
        return unit->unparsedLines().contains(onefault::firedLine(row().fault, step.type, step.subtype));
    }

    // After the step: the fault met its request; the requests of the step when asked.
    void stepDone()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fired(); }, 2000))
            << "the fault met no request of the step: the table names a request the road does not send";
        if (qEnvironmentVariableIsSet("TARN_ONEFAULT_TRACE")) {
            QStringList kinds;
            for (const SimUnitProcess::Frame &frame : unit->frames().mid(stepStart))
                kinds << QStringLiteral("%1(%2 %3)").arg(frame.kind).arg(frame.type).arg(frame.subtype);
            std::cerr << row().name << " step: " << kinds.join(' ').toStdString() << std::endl;
        }
    }

    // A route answered within the bound; a failure when it was not.
    tarntest::HttpAnswer call(const QByteArray &method, const QByteArray &target, const QByteArray &body = {})
    {
        return restroad::loggedCall(*rest, "one fault test:", method, target, body);
    }

    int unitFlag() { return unitLoginFlag(*unit); }

    std::string whereTarnIs()
    {
        return QStringLiteral("state %1, the unit's login flag %2")
            .arg(approad::activeState(*app->session))
            .arg(unitFlag())
            .toStdString();
    }

    // Chosen as the web application chooses it (searched while not listed, chosen again
    // while answered "try again"), with body, until ready; false when not within a minute
    // of the program's time.
    bool select(const QByteArray &body)
    {
        QElapsedTimer took;
        took.start();
        const int bound = TarnConfig::scaledMs(60000) + 10000;
        QStringList seen;
        if (restroad::chooseUntilReady(*rest, "one fault test:", mac(), body, bound, &seen))
            return true;
        ADD_FAILURE() << "not ready within " << took.elapsed() << " ms; answers " << seen.join(' ').toStdString()
                      << "; " << whereTarnIs();
        return false;
    }

    QByteArray loginBody() const { return password().isEmpty() ? QByteArray("{}") : passwordBody(password()); }

    // The temporary code's road: chosen without the password (asked for it), the code asked
    // for, and given; ready.
    void tempCodeLogin()
    {
        ASSERT_TRUE(rest->searchUntilListed(mac()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->post(selectTarget(mac())).status == 362; }, 15000));
        arm();
        ASSERT_TRUE(QTest::qWaitFor([&] { return call("POST", "/login/forgotpasswd").status == 200; }, 15000));
        QString code;
        ASSERT_TRUE(unit->waitForTempCode(TarnConfig::scaledMs(30000) + 5000, &code)) << "the code never reached the unit";
        // A code sent again is the same code.
        const int status = call("POST", "/login/tempPasswd", passwordBody(unit->tempCodes().last())).status;
        EXPECT_EQ(status, 200) << whereTarnIs();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, TarnConfig::scaledMs(60000) + 5000))
            << "not ready; " << whereTarnIs();
        stepDone();
    }

    // Pages read and a change staged; the session stays ready.
    void editing()
    {
        arm();
        for (const char *page : {"/settings/system", "/settings/gsm", "/status/ioChannels", "/status/gsm",
                                       "/status/systemInputs", "/status/counters", "/program/result"}) {
            EXPECT_EQ(call("GET", page).status, 200) << page;
        }
        QJsonObject system = rest->getObject("/settings/system");
        system.insert("locationName", "One fault edit");
        EXPECT_EQ(call("PUT", "/settings/system", QJsonDocument(system).toJson(QJsonDocument::Compact)).status, 200);
        EXPECT_EQ(rest->getObject("/settings/system").value("locationName").toString(), "One fault edit");
        // The status poll meets the fault by itself; the session outlives it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fired(); }, TarnConfig::scaledMs(30000) + 5000));
        QTest::qWait(TarnConfig::scaledMs(15000));
        EXPECT_TRUE(rest->ready()) << "the session ended; " << whereTarnIs();
        EXPECT_EQ(call("GET", "/status/ioChannels").status, 200);
        stepDone();
    }

    // Each command answered 200 reached the unit.
    void command(const QByteArray &target, const QByteArray &body, int subtype)
    {
        EXPECT_EQ(restroad::postCommand(*rest, "one fault test:", *unit, target, body, subtype), 200)
            << target.toStdString() << "; " << whereTarnIs();
    }

    // Two changes staged and programmed: true, and the unit holds them.
    void programming()
    {
        const QString pukcode = QStringLiteral("7%1").arg(row().host, 7, 10, QLatin1Char('0'));
        const QString locationName = QStringLiteral("One fault %1").arg(row().host);
        QJsonObject gsm = rest->getObject("/settings/gsm");
        gsm.insert("pukcode", pukcode);
        ASSERT_EQ(call("PUT", "/settings/gsm", QJsonDocument(gsm).toJson(QJsonDocument::Compact)).status, 200);
        QJsonObject system = rest->getObject("/settings/system");
        system.insert("locationName", locationName);
        ASSERT_EQ(call("PUT", "/settings/system", QJsonDocument(system).toJson(QJsonDocument::Compact)).status, 200);
        auto *edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        ASSERT_NE(edit, nullptr);
        arm();
        ASSERT_EQ(call("POST", "/program/settings").status, 200);
        bool result = false;
        const bool ended = QTest::qWaitFor(
            [&] {
                result = rest->getObject("/program/result").value("programResult").toBool();
                return result || !edit->programmingUnderWay();
            },
            TarnConfig::scaledMs(4 * 30000 + 20000) + 5000);
        ASSERT_TRUE(ended) << "the programming did not end; " << whereTarnIs();
        result = result || rest->getObject("/program/result").value("programResult").toBool();
        const QMap<quint16, QByteArray> dump = unitDump(*unit);
        const QString holds = QStringLiteral("pukcode \"%1\", locationName \"%2\"")
                                  .arg(text(dump.value(keyPukCode)), text(dump.value(keyLocationName)));
        const bool held = text(dump.value(keyPukCode)) == pukcode && text(dump.value(keyLocationName)) == locationName;
        EXPECT_TRUE(result) << "the programming failed; the unit holds " << holds.toStdString() << "; " << whereTarnIs();
        if (result) {
            EXPECT_TRUE(held) << "answered true, but the unit holds " << holds.toStdString();
            // Versions 1 and 2 run what they stored only once told to restart.
            if (row().version <= 2) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(TP_COMMAND, CMD_REBOOT) >= 1; }, 3000))
                    << "answered true, but the unit never got its restart";
            }
        }
        stepDone();
    }

    // The release at a logout or a new search: the unit's flag clear.
    void release(const QByteArray &target)
    {
        ASSERT_EQ(unitFlag(), 1) << "the unit was not claimed";
        arm();
        const tarntest::HttpAnswer answer = call("POST", target);
        EXPECT_EQ(answer.status, 200) << target.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return unitFlag() == 0; }, TarnConfig::scaledMs(15000) + 3000))
            << "the unit keeps the login flag; " << whereTarnIs();
        stepDone();
        if (target == "/searchLocations") {
            EXPECT_TRUE(QTest::qWaitFor([&] { return rest->listed(mac()); }, TarnConfig::scaledMs(15000) + 3000))
                << "not listed again after the new search";
        }
    }

    SimUnitProcess *unit = nullptr;
    tarntest::LogCapture log;
    int stepStart = 0;
};

TEST_P(OneFaultRoadTest, TheRoadKeepsItsPromise)
{
    start();
    if (HasFatalFailure())
        return;
    switch (row().step.road) {
    case Road::Login:
    case Road::PasswordLogin:
        EXPECT_TRUE(select(loginBody()));
        EXPECT_FALSE(app->session->otherUserLoggedIn);
        stepDone();
        EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a write met the gate without a permit";
        // A late answer costs the login its own time-out, never a further one of what it led to.
        if (row().fault == Fault::Late) {
            EXPECT_LE(log.count(QStringLiteral("CheckLogin::klResponseTimeout")), 1)
                << "the login waited out a time-out more";
        }
        return;
    case Road::TempCode:
        tempCodeLogin();
        EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a write met the gate without a permit";
        return;
    default:
        break;
    }
    ASSERT_TRUE(select(loginBody()));
    switch (row().step.road) {
    case Road::Editing:
        editing();
        break;
    case Road::Command:
        arm();
        command("/debug/cliCommand", R"({"cliCommand": "status"})", CMD_CLI_COMMAND);
        command("/setOutput", R"({"chNr": 2, "set": 1})", CMD_SET_OUTPUT);
        EXPECT_TRUE(rest->ready()) << whereTarnIs();
        stepDone();
        break;
    case Road::Programming:
        programming();
        break;
    case Road::Logout:
        release("/login/logoutUser");
        break;
    case Road::NewSearch:
        release("/searchLocations");
        break;
    default:
        break;
    }
    EXPECT_FALSE(log.contains(QtCriticalMsg, onefault::gateRefusal())) << "a write met the gate without a permit";
}

INSTANTIATE_TEST_SUITE_P(Walk, OneFaultRoadTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

} // namespace
