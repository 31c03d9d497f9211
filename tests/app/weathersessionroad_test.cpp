// Whole sessions through the REST interface alone in the weather of a busy LAN: every
// datagram between Tarn and the simulated unit, each way, is lost 5 % (or 2 %) of the time, delayed
// by 0 to 300 ms (so answers overtake each other) and doubled 2 % of the time, drawn from a
// fixed seed. A session as a script or the web application runs it: search, select (with
// the unit's password where it has one), read every page, stage two changes and program
// them, select again, a CLI line, an output set, the pulse counters reset, a second
// programming, select again and log out. What must hold whatever the weather did:
// - every selection reaches ready within 150 s;
// - a programming answered true only when the unit holds every value staged for it, and
//   once it restarted with them;
// - a staged change is never lost without a word: a programming that fails keeps it staged
//   or says why;
// - every route is answered within 60 s;
// - no unit is left with Tarn's login flag without the user told (the logout's answer, the
//   status line or the log), and one whose release went unconfirmed is let go once it
//   answers again (a search).
// The times are the user's, at the test's timer scale: the program's own waits shrink with
// it while the weather's delays stay real.
//
// More seeds by hand: TARN_WEATHER_SEEDS=1,2,3,4,5 runs those seeds for every settings
// version (an odd seed: a unit with a password), e.g.
//   TARN_WEATHER_SEEDS=$(seq -s, 1 20) QT_QPA_PLATFORM=offscreen
//     scripts/run-isolated.sh build/bin/tarn_test_app --gtest_filter='Weather/*'
// (one line).
// TARN_WEATHER_LOG_DIR=<folder> keeps Tarn's whole log of each case there.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitlogins.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/restroad.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStateMachine>
#include <QStatusBar>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <iostream>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

constexpr int maxDelayMs = 300;
constexpr double doublePercent = 2;

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyPukCode = 9006;

// The user's bounds, at the test's timer scale.
constexpr int selectionBoundMs = 150000;
constexpr int routeBoundMs = 60000;
// The weather's delays are real at any timer scale: a selection's some 70 requests and
// answers spend up to about 20 s of its 150 s on them, which its scaled bound keeps whole.
constexpr int selectionDelaysMs = 20000;
// A release confirmed by the unit, once the logout was answered.
constexpr int releaseBoundMs = 15000;
// How long a logout's answer may be held: the release's bound, with the claim's while it is
// out, and the route's margin, as the README gives them.
int logoutBoundMs()
{
    return 22000 + unitrelease::boundMs() + 2000;
}
// Tries of one programming, as a user presses the button again after a failure.
constexpr int programmingTries = 3;

// What else befalls the session beside the weather.
enum class Disturbance {
    None,
    // The laptop's link drops once for a while (5 to 30 s at the program's time), at a
    // moment drawn from the seed: nothing reaches the unit meanwhile.
    LinkDrop,
    // A second tool on the LAN tries to log in to the unit every 2 s, and logs out 4 s after
    // each login it got.
    SecondTool,
};

struct LinkDrop
{
    int type = 0;    // the drop starts with the nth request of this kind
    int subtype = 0;
    int nth = 1;
    int ms = 0;      // at the program's time
    const char *at = "";
};

struct WeatherCase
{
    int version;
    double lossPercent;
    quint32 seed;
    bool password;
    int host;
    std::string name;
    Disturbance disturbance = Disturbance::None;
    LinkDrop drop;
};

void PrintTo(const WeatherCase &c, std::ostream *out)
{
    *out << c.name;
}

// Two seeds for each settings version at 5 % loss and one at 2 %, or those of
// TARN_WEATHER_SEEDS for every version at 5 %.
// The seeds a variable of the environment names, comma-separated.
QList<quint32> seedsFrom(const char *variable)
{
    QList<quint32> seeds;
    for (const QString &text : qEnvironmentVariable(variable).split(QLatin1Char(','), Qt::SkipEmptyParts))
        seeds << text.trimmed().toUInt();
    return seeds;
}

std::vector<WeatherCase> weatherCases()
{
    const QList<quint32> askedSeeds = seedsFrom("TARN_WEATHER_SEEDS");
    const QList<QPair<int, QList<quint32>>> table{{1, {1, 2}}, {2, {3, 4}}, {5, {5, 6}}};
    const QList<QPair<int, quint32>> lighter{{1, 7}, {2, 8}, {5, 9}};
    std::vector<WeatherCase> cases;
    const auto add = [&cases](int version, double loss, quint32 seed) {
        const bool password = seed % 2 == 1;
        cases.push_back({version, loss, seed, password, int(0x40 + cases.size() % 160),
                         QStringLiteral("v%1_seed%2_%3%4")
                             .arg(version)
                             .arg(seed)
                             .arg(password ? "password" : "open")
                             .arg(loss == 5 ? QString() : QStringLiteral("_loss%1").arg(loss))
                             .toStdString(),
                         Disturbance::None,
                         {}});
    };
    for (const auto &row : table) {
        for (const quint32 seed : askedSeeds.isEmpty() ? row.second : askedSeeds)
            add(row.first, 5, seed);
    }
    if (askedSeeds.isEmpty()) {
        for (const auto &row : lighter)
            add(row.first, 2, row.second);
    }
    return cases;
}

// The moments a link drop falls on: the first minute of a session (its settings read, its
// first status poll), a programming before its closing command, a command, the next
// selection's start.
const LinkDrop dropMoments[] = {
    {TP_SETTINGS, GET_GSM, 1, 0, "settings read"},
    {TP_ALL_STATUS, ALLSTAT_COUNTERS_GET, 2, 0, "first status poll"},
    {TP_SETTINGS, PUT_GSM, 1, 0, "programming"},
    {TP_SETTINGS, PUT_SYSTEM, 1, 0, "programming's system settings"},
    {TP_COMMAND, CMD_CLI_COMMAND, 1, 0, "command"},
    {TP_SETTINGS, GET_FIXED, 3, 0, "a later selection"},
};

// Ten sessions at 5 % loss whose link drops once (seeds 11 to 20, TARN_WEATHER_DROP_SEEDS for
// others), or six with a second tool on the LAN (2 % and 5 % loss, settings versions 1, 2, 5;
// TARN_WEATHER_TOOL_SEEDS for others: an even seed at 5 %, an odd one at 2 %).
std::vector<WeatherCase> disturbedCases(Disturbance disturbance)
{
    std::vector<WeatherCase> cases;
    const int hostBase = disturbance == Disturbance::LinkDrop ? 0x80 : 0xA0;
    const auto add = [&](int version, double loss, quint32 seed) {
        WeatherCase c{version, loss, seed, seed % 2 == 1, int(hostBase + cases.size() % 32), {}, disturbance, {}};
        QString name = QStringLiteral("v%1_seed%2_loss%3").arg(version).arg(seed).arg(loss);
        if (disturbance == Disturbance::LinkDrop) {
            c.drop = dropMoments[seed % std::size(dropMoments)];
            c.drop.ms = 5000 + int(seed * 7919 % 25001);
            name += QStringLiteral("_drop%1s").arg(c.drop.ms / 1000);
        }
        c.name = name.toStdString();
        cases.push_back(c);
    };
    const int versions[] = {1, 2, 5};
    if (disturbance == Disturbance::LinkDrop) {
        QList<quint32> seeds = seedsFrom("TARN_WEATHER_DROP_SEEDS");
        if (seeds.isEmpty()) {
            for (quint32 seed = 11; seed <= 20; ++seed)
                seeds << seed;
        }
        for (const quint32 seed : seeds)
            add(versions[seed % 3], 5, seed);
    } else {
        const QList<quint32> seeds = seedsFrom("TARN_WEATHER_TOOL_SEEDS");
        for (const quint32 seed : seeds)
            add(versions[seed % 3], seed % 2 == 0 ? 5 : 2, seed);
        if (seeds.isEmpty()) {
            for (const double loss : {2.0, 5.0}) {
                add(1, loss, loss == 2 ? 21 : 22);
                add(2, loss, loss == 2 ? 23 : 24);
                add(5, loss, loss == 2 ? 25 : 26);
            }
        }
    }
    return cases;
}

QString text(const QByteArray &field)
{
    const int end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

// The weather itself: every datagram to the unit comes through or is lost as drawn, the
// copies come on top, and the same seed draws the same again.
class SimUnitWeatherTest : public AppRoadTest
{
protected:
    // Sends 100 numbered datagrams to the unit in this weather; the weather's reports.
    QStringList weatherMet(SimUnitProcess &unit, int host, const QString &weather)
    {
        const int before = unit.unparsedLines().size();
        EXPECT_TRUE(unit.command("weather " + weather));
        QUdpSocket tool;
        for (int i = 0; i < 100; ++i) {
            tool.writeDatagram(QByteArray::number(i).rightJustified(9, '0'), QHostAddress(loopbackAddress(host)),
                               quint16(KLCP_SEND_PORT + offset));
        }
        QStringList lines;
        const auto arrived = [&] {
            lines = unit.unparsedLines().mid(before);
            const int received = lines.filter(QRegularExpression("^dgram ")).size();
            const int lost = lines.filter(QRegularExpression("^weather in \\d+ lost ")).size();
            const int doubled = lines.filter(QRegularExpression("^weather in \\d+ doubled ")).size();
            return received == 100 - lost + doubled;
        };
        EXPECT_TRUE(QTest::qWaitFor(arrived, 10000)) << lines.join('\n').toStdString();
        return lines.filter(QRegularExpression("^weather in "));
    }
};

TEST_F(SimUnitWeatherTest, TheSameSeedLosesAndDoublesTheSameDatagrams)
{
    const int host = 0x3f;
    SimUnitProcess *unit = startUnit(host);
    ASSERT_NE(unit, nullptr);
    const QStringList first = weatherMet(*unit, host, "30 20 10 7");
    const int lost = first.filter(" lost ").size();
    EXPECT_GT(lost, 10);
    EXPECT_LT(lost, 50);
    EXPECT_GT(first.filter(" doubled ").size(), 0);
    EXPECT_EQ(weatherMet(*unit, host, "30 20 10 7"), first);
    EXPECT_NE(weatherMet(*unit, host, "30 20 10 8"), first);
    EXPECT_TRUE(weatherMet(*unit, host, "off").isEmpty());
}

class WeatherSessionRoadTest : public RestToolTest, public ::testing::WithParamInterface<WeatherCase>
{
protected:
    WeatherSessionRoadTest() { timerScale = 0.25; }

    void TearDown() override
    {
        const WeatherCase &c = GetParam();
        QStringList weatherLines;
        if (unit) {
            weatherLines = unit->unparsedLines().filter(QRegularExpression("^weather (in|out) "));
            note(QStringLiteral("weather: %1 lost to the unit, %2 lost from it, %3 doubled; %4 s")
                     .arg(weatherLines.filter(QRegularExpression("^weather in .* lost")).size())
                     .arg(weatherLines.filter(QRegularExpression("^weather out .* lost")).size())
                     .arg(weatherLines.filter(QRegularExpression(" doubled ")).size())
                     .arg(clock.elapsed() / 1000.0));
        }
        const QString folder = qEnvironmentVariable("TARN_WEATHER_LOG_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder)) {
            QFile file(QDir(folder).filePath(QString::fromStdString(c.name) + ".log"));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                for (const tarntest::LogCapture::Message &message : log.messages())
                    file.write(QStringLiteral("%1 %2\n").arg(message.atMs, 7).arg(message.line()).toUtf8());
                file.write("--- the weather at the unit, in the order met\n" + weatherLines.join('\n').toUtf8() + '\n');
            }
        }
        if (HasFailure()) {
            // Tarn's warnings and errors tell why; the whole log with TARN_WEATHER_LOG_DIR.
            QStringList told;
            for (const tarntest::LogCapture::Message &message : log.messages()) {
                if (message.type == QtWarningMsg || message.type == QtCriticalMsg)
                    told << QStringLiteral("%1 %2").arg(message.atMs, 7).arg(message.line());
            }
            std::cerr << "Tarn's warnings and errors (" << told.size() << "):\n"
                      << told.mid(std::max(0, int(told.size()) - 150)).join('\n').toStdString() << std::endl;
        }
        RestToolTest::TearDown();
    }

    // A step of the session, in the test's output and in Tarn's log beside its own lines.
    void note(const QString &line)
    {
        std::cerr << GetParam().name << ": " << line.toStdString() << std::endl;
        qInfo().noquote() << "weather test:" << line;
    }

    // A session that a link drop or another tool disturbs may not get as far as the weather
    // alone lets it: what it missed is noted, and only the promises that hold whatever
    // befell it are checked.
    bool disturbed() const { return GetParam().disturbance != Disturbance::None; }
    void miss(const std::string &what)
    {
        if (disturbed())
            note(QString::fromStdString("missed: " + what));
        else
            ADD_FAILURE() << what;
    }

    QString mac() const
    {
        return QStringLiteral("02:AB:00:00:0E:%1").arg(GetParam().host, 2, 16, QLatin1Char('0')).toUpper();
    }
    QString password() const
    {
        return GetParam().password ? QStringLiteral("Pw-%1").arg(GetParam().seed) : QString();
    }

    // A route answered within the bound; a failure when it was not.
    tarntest::HttpAnswer call(const QByteArray &method, const QByteArray &target, const QByteArray &body = {})
    {
        return restroad::loggedCall(*rest, "weather test:", method, target, body);
    }

    // The unit's login flag; -1 when it did not answer its dump.
    int unitFlag() { return unitLoginFlag(*unit); }
    int restarts() const { return unit->unparsedLines().count("rebooted"); }

    QString statusLine() const { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()); }

    // What the user sees when a selection does not come through.
    std::string whereTarnIs()
    {
        return QStringLiteral("state %1, status line \"%2\", the unit's login flag %3")
            .arg(approad::activeState(*app->session), statusLine())
            .arg(unitFlag())
            .toStdString();
    }

    // Chosen as the web application chooses it: searched for while not listed, selected
    // again while answered "try again" or while the session it was handed to does not get
    // ready; true once /location/ready says true within the bound.
    bool select(const char *which)
    {
        note(QStringLiteral("%1 starts").arg(which));
        QElapsedTimer took;
        took.start();
        const int bound = TarnConfig::scaledMs(selectionBoundMs - selectionDelaysMs) + selectionDelaysMs;
        const QByteArray body = password().isEmpty() ? QByteArray("{}") : passwordBody(password());
        QStringList seen;
        if (restroad::chooseUntilReady(*rest, "weather test:", mac(), body, bound, &seen)) {
            note(QStringLiteral("%1: ready after %2 ms (%3)").arg(which).arg(took.elapsed()).arg(seen.join(' ')));
            return true;
        }
        std::ostringstream what;
        what << which << ": not ready within " << took.elapsed() << " ms; answers " << seen.join(' ').toStdString()
             << "; " << whereTarnIs();
        miss(what.str());
        return false;
    }

    // Every page the web application reads.
    void readEveryPage()
    {
        QList<QByteArray> pages{"/dialers",          "/location/ready",       "/settings/fixed",
                                "/settings/system",   "/settings/systemInputs", "/settings/ethernet",
                                "/settings/server",   "/settings/gprs",        "/settings/gsm",
                                "/settings/modem",    "/settings/channels/names", "/settings/callList",
                                "/settings/tempUnits", "/text/ioTypes?ch=0",    "/status/ioChannels",
                                "/status/gsm",        "/status/systemInputs",  "/status/counters",
                                "/program/result",    "/debug/tracedata"};
        for (int channel = 0; channel < 8; ++channel)
            pages << "/settings/channel?ch=" + QByteArray::number(channel);
        for (const QByteArray &page : pages) {
            const int status = call("GET", page).status;
            if (status != 200)
                miss(page.toStdString() + " answered " + std::to_string(status));
        }
    }

    struct Staged
    {
        QString pukcode;
        QString locationName;
    };

    // Two changes staged, as the pages stage them.
    Staged stage(const QString &round)
    {
        const WeatherCase &c = GetParam();
        const Staged staged{QStringLiteral("%1%2").arg(round == "first" ? 3 : 4).arg(c.seed % 10000000, 7, 10, QLatin1Char('0')),
                            QStringLiteral("Weather %1 %2").arg(c.seed).arg(round)};
        if (call("PUT", "/settings/gsm", QStringLiteral(R"({"pukcode": "%1"})").arg(staged.pukcode).toUtf8()).status
            != 200)
            miss("the PUK code was not staged");
        if (call("PUT", "/settings/system",
                 QStringLiteral(R"({"locationName": "%1"})").arg(staged.locationName).toUtf8())
                .status
            != 200)
            miss("the location name was not staged");
        return staged;
    }

    bool unitHolds(const Staged &staged, QString *holds)
    {
        const QMap<quint16, QByteArray> dump = unitDump(*unit);
        *holds = QStringLiteral("pukcode \"%1\", locationName \"%2\"")
                     .arg(text(dump.value(keyPukCode)), text(dump.value(keyLocationName)));
        return text(dump.value(keyPukCode)) == staged.pukcode && text(dump.value(keyLocationName)) == staged.locationName;
    }

    bool stillStaged(const Staged &staged)
    {
        return rest->getObject("/settings/gsm").value("pukcode").toString() == staged.pukcode
            && rest->getObject("/settings/system").value("locationName").toString() == staged.locationName;
    }

    // Programs what is staged, again after a failure as a user would; true once the result
    // is true. Checks that true is only said of values the unit holds, and that a failure
    // keeps the values staged or says why.
    bool program(const char *which, const Staged &staged)
    {
        auto *edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        if (!edit) {
            ADD_FAILURE() << "no editing state";
            return false;
        }
        QElapsedTimer took;
        took.start();
        for (int attempt = 1; attempt <= programmingTries; ++attempt) {
            const int restartsBefore = restarts();
            const int status = call("POST", "/program/settings").status;
            if (status != 200) {
                std::ostringstream what;
                what << which << " try " << attempt << ": POST /program/settings answered " << status << "; "
                     << whereTarnIs();
                miss(what.str());
                return false;
            }
            // Until the result is true, or the programming ended without it.
            bool result = false;
            const bool ended = QTest::qWaitFor(
                [&] {
                    result = rest->getObject("/program/result").value("programResult").toBool();
                    return result || !edit->programmingUnderWay();
                },
                TarnConfig::scaledMs(4 * 30000 + 20000) + selectionDelaysMs);
            if (!ended) {
                std::ostringstream what;
                what << which << " try " << attempt << ": no end within " << took.elapsed() << " ms; " << whereTarnIs();
                miss(what.str());
                return false;
            }
            result = result || rest->getObject("/program/result").value("programResult").toBool();
            if (result) {
                QString holds;
                EXPECT_TRUE(unitHolds(staged, &holds))
                    << which << ": the programming was answered true, but the unit holds " << holds.toStdString()
                    << " where \"" << staged.pukcode.toStdString() << "\", \"" << staged.locationName.toStdString()
                    << "\" were staged";
                EXPECT_TRUE(QTest::qWaitFor([&] { return restarts() > restartsBefore; }, 10000))
                    << which << ": the programming was answered true, and the unit never restarted; status line \""
                    << statusLine().toStdString() << "\"";
                note(QStringLiteral("%1: true after %2 ms, try %3").arg(which).arg(took.elapsed()).arg(attempt));
                return true;
            }
            const QString said = statusLine();
            const bool kept = rest->ready() && stillStaged(staged);
            QString holds;
            const bool held = unitHolds(staged, &holds);
            note(QStringLiteral("%1 try %2: failed after %3 ms, status line \"%4\", still staged %5, the unit holds %6")
                     .arg(which)
                     .arg(attempt)
                     .arg(took.elapsed())
                     .arg(said)
                     .arg(kept)
                     .arg(holds));
            if (!kept) {
                const bool told = said.contains("Programming") || said.contains("Other user logged in")
                    || log.contains("Programming failed") || log.contains("Programming refused");
                EXPECT_TRUE(held || told)
                    << which << ": the staged changes are gone without a word; status line \"" << said.toStdString()
                    << "\", the unit holds " << holds.toStdString();
                return false;
            }
        }
        std::ostringstream what;
        what << which << ": not true in " << programmingTries << " tries; " << whereTarnIs();
        miss(what.str());
        return false;
    }

    // After a programming taken: the session ends with the unit's restart.
    void sessionEnds(const char *which)
    {
        if (!QTest::qWaitFor([&] { return !rest->ready(); }, restroad::sessionEndAfterProgrammingMs()))
            miss(std::string(which) + ": the session did not end after the programming; " + whereTarnIs());
    }

    // Each command is answered; one answered 200 reached the unit.
    void command(const QByteArray &target, const QByteArray &body, int subtype)
    {
        if (disturbed()) {
            const int status = call("POST", target, body).status;
            if (status != 200)
                miss(target.toStdString() + " answered " + std::to_string(status));
            return;
        }
        EXPECT_EQ(restroad::postCommand(*rest, "weather test:", *unit, target, body, subtype), 200)
            << target.toStdString() << "; " << whereTarnIs();
    }

    // The unit in the weather, and the program with its REST client.
    void startSession()
    {
        clock.start();
        const WeatherCase &c = GetParam();
        QStringList options{"--serial",           QStringLiteral("KL%1").arg(c.host, 7, 10, QLatin1Char('0')),
                            "--mac",              mac(),
                            "--settings-version", QString::number(c.version),
                            "--stoprestarts",     c.version > 2 ? "on" : "off"};
        if (c.password)
            options << "--login-password" << password();
        unit = startUnit(c.host, options);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->command("reboottime 300"));
        ASSERT_TRUE(unit->command(
            QStringLiteral("weather %1 %2 %3 %4").arg(c.lossPercent).arg(maxDelayMs).arg(doublePercent).arg(c.seed)));
        app = startTool();
        rest = std::make_unique<Rest>(httpPort);
        // Answers that take longer than the bound count as none.
        rest->answerWithinMs = TarnConfig::scaledMs(routeBoundMs);
    }

    // First session: every page, two changes programmed.
    void firstSession()
    {
        readEveryPage();
        const Staged first = stage("first");
        if (program("first programming", first))
            sessionEnds("first programming");
    }

    // Second session: the commands, and a second programming.
    void secondSession()
    {
        command("/debug/cliCommand", R"({"cliCommand": "status"})", CMD_CLI_COMMAND);
        command("/setOutput", R"({"chNr": 2, "set": 1})", CMD_SET_OUTPUT);
        command("/resetPulseCounters", "{}", CMD_RESET_PULSE_COUNTERS);
        const Staged second = stage("second");
        if (program("second programming", second))
            sessionEnds("second programming");
    }

    // Logged out once Tarn read the unit's counters (a few seconds of work), and the unit
    // let go, or the user told and the unit let go once it answers again.
    void logOutAndLetGo()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const UnitLogins::Login *login = app->session->logins().find(mac());
                return login && login->countersKnown;
            },
            TarnConfig::scaledMs(routeBoundMs)))
            << "the session never read the unit's counters; " << whereTarnIs();
        // The logout's answer is held as long as the release may take, in real time at any
        // timer scale (about 22 s, 22 s more while the login's claim is still out): longer
        // than the other routes' scaled bound.
        rest->answerWithinMs = std::max(rest->answerWithinMs, logoutBoundMs());
        const tarntest::HttpAnswer logout = call("POST", "/login/logoutUser");
        rest->answerWithinMs = TarnConfig::scaledMs(routeBoundMs);
        const bool released = QTest::qWaitFor([&] { return unitFlag() == 0; }, TarnConfig::scaledMs(releaseBoundMs));
        note(QStringLiteral("logout answered %1; the unit's login flag %2").arg(logout.status).arg(unitFlag()));
        if (released)
            return;
        const bool told = logout.status != 200 || log.contains("not let go") || statusLine().contains("let go");
        EXPECT_TRUE(told) << "the unit keeps Tarn's login flag after the logout answered " << logout.status
                          << ", and nobody was told; " << whereTarnIs();
        // The unit answers again: a search lists it, and Tarn lets its own login go.
        QElapsedTimer sinceSearch;
        const bool letGo = QTest::qWaitFor(
            [&] {
                if ((!sinceSearch.isValid() || sinceSearch.hasExpired(5000)) && !rest->listed(mac())) {
                    call("POST", "/searchLocations");
                    sinceSearch.start();
                }
                return unitFlag() == 0;
            },
            TarnConfig::scaledMs(routeBoundMs) + selectionDelaysMs);
        note(QStringLiteral("after a search, the unit's login flag %1").arg(unitFlag()));
        EXPECT_TRUE(letGo) << "the unit keeps Tarn's login flag though it answers again; " << whereTarnIs();
    }

    SimUnitProcess *unit = nullptr;
    tarntest::LogCapture log;
    QElapsedTimer clock;
};

TEST_P(WeatherSessionRoadTest, AWholeSessionHoldsItsPromises)
{
    ASSERT_NO_FATAL_FAILURE(startSession());

    ASSERT_TRUE(select("first selection"));
    firstSession();
    ASSERT_TRUE(select("second selection"));
    secondSession();

    // Third session: logged out once Tarn read the unit's counters (a few seconds of work),
    // and the unit let go, or the user told and the unit let go once it answers again.
    ASSERT_TRUE(select("third selection"));
    logOutAndLetGo();
}

INSTANTIATE_TEST_SUITE_P(Weather, WeatherSessionRoadTest, ::testing::ValuesIn(weatherCases()),
                         [](const ::testing::TestParamInfo<WeatherCase> &info) { return info.param.name; });

// The same sessions, disturbed: the laptop's link drops once, or a second tool on the LAN
// tries to log in at every quiet moment. Whatever the session then missed, no frame of
// Tarn's that writes reaches the unit while the other tool's login stands, and once the link
// is back and the other tool gone, the unit is Tarn's to select and is let go at the logout.
class WeatherDisturbedRoadTest : public WeatherSessionRoadTest
{
};

TEST_P(WeatherDisturbedRoadTest, NothingIsWrittenBesideAnotherLoginAndTheUnitIsNotLeftLocked)
{
    const WeatherCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startSession());
    if (c.disturbance == Disturbance::LinkDrop) {
        note(QStringLiteral("the link drops for %1 ms at the %2").arg(TarnConfig::scaledMs(c.drop.ms)).arg(c.drop.at));
        ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2 %3 %4")
                                      .arg(TarnConfig::scaledMs(c.drop.ms))
                                      .arg(c.drop.type)
                                      .arg(c.drop.subtype)
                                      .arg(c.drop.nth)));
    } else {
        ASSERT_TRUE(unit->command("otheruser tries 2000 4000 1000"));
    }

    if (select("first selection"))
        firstSession();
    if (select("second selection"))
        secondSession();

    // The link is back, or the other tool has logged out and gone.
    if (c.disturbance == Disturbance::SecondTool) {
        ASSERT_TRUE(unit->command("otheruser tries 0"));
        note(QStringLiteral("the other tool logged in %1 times")
                 .arg(unit->unparsedLines().filter(QRegularExpression("^otheruser claimed")).size()));
    } else {
        const QStringList dropped = unit->unparsedLines().filter(QRegularExpression("^silent "));
        note(dropped.isEmpty() ? QStringLiteral("the link never dropped") : QStringLiteral("the link dropped"));
    }
    EXPECT_TRUE(unit->unparsedLines().filter(QRegularExpression("^beside otheruser ")).isEmpty())
        << "frames of Tarn's that write reached the unit while the other tool's login stood: "
        << unit->unparsedLines().filter(QRegularExpression("^beside otheruser ")).join(", ").toStdString();

    // The script's end: the unit selected and logged out of, and let go. One case leaves the
    // unit locked and says so: a claim of this Tarn's whose answers were all lost (the unit
    // may hold it, or another tool's taken since, and nothing tells them apart).
    const bool ready = select("last selection");
    const bool claimUnanswered = log.contains("was not answered)");
    if (!ready && claimUnanswered && unitFlag() == 1) {
        note("the unit is locked by a claim of Tarn's that was never answered, as Tarn said");
        return;
    }
    EXPECT_TRUE(ready) << "the unit cannot be selected again once the disturbance is over; " << whereTarnIs();
    if (ready)
        logOutAndLetGo();
    else
        EXPECT_EQ(unitFlag(), 0) << "the unit is left locked; " << whereTarnIs();
}

INSTANTIATE_TEST_SUITE_P(LinkDrop, WeatherDisturbedRoadTest, ::testing::ValuesIn(disturbedCases(Disturbance::LinkDrop)),
                         [](const ::testing::TestParamInfo<WeatherCase> &info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(SecondTool, WeatherDisturbedRoadTest,
                         ::testing::ValuesIn(disturbedCases(Disturbance::SecondTool)),
                         [](const ::testing::TestParamInfo<WeatherCase> &info) { return info.param.name; });

} // namespace
