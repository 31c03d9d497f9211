// The web stretch of the user's road: the web view shows a page of the tool's own server
// whose script reads a REST route; with a simulated unit logged in every GET route
// answers; and closing the window logs out of the unit before the program ends.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/approadtest.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"
#include "ui_tarnmainwindow.h"
#include "web/tarnhttpsrv.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSettings>
#include <QState>
#include <QStateMachine>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebView>

#include <memory>

namespace {

using approad::activeState;

// Runs the whole program inside the test against its own HTTP server. SetUp puts the page under
// app/ and writes a free port into TarnConfig before a test constructs TarnApp, so server, web
// view and test client meet on the same port. One test reads the outcome of the page's script from
// the view's title; the other brings a session with a simulated unit as far as editing settings,
// asks the routes through get(), then closes the window and checks the order of logout and program
// end.
class WebRoadTest : public AppRoadTest
{
protected:
    // Scaled, but with room for a slow machine: the unit's answers must beat the timers.
    WebRoadTest() { timerScale = 0.25; }

    void SetUp() override
    {
        AppRoadTest::SetUp();
        // The web application lies in the working folder.
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("app")));
        // QFile::copy does not overwrite, so app/index.html must not exist yet or the set-up fails
        // here.
        const QString page = QStringLiteral(TARN_TEST_WEBPAGE_DIR "/index.html");
        ASSERT_TRUE(QFile::copy(page, QStringLiteral("app/index.html"))) << page.toStdString();
        httpPort = approad::freeHttpPort();
        ASSERT_NE(httpPort, 0);
        TarnConfig::setHttpPort(httpPort);
    }

    // Answers are matched to requests by position on one connection: with 3 answers already read,
    // this waits for a fourth and returns index 3. Send one request at a time. If none comes, a
    // default-constructed answer is returned and the caller's checks must catch it.
    tarntest::HttpAnswer get(httptest::Client &client, const QByteArray &target)
    {
        const int before = client.reader.answers.size();
        client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(httpPort) + "\r\n\r\n");
        return client.waitAnswers(before + 1) ? client.answer(before) : tarntest::HttpAnswer();
    }

    quint16 httpPort = 0;
};

TEST_F(WebRoadTest, TheWebViewShowsAPageOfTheToolsServerWhoseScriptReadsARestRoute)
{
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed()) << "only the exit action ends the program";
    QWebView *view = app.window->ui->webView;
    // httpSrv may still be null when the constructor returns, so it is waited for before it is
    // used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.window->httpSrv != nullptr; }, 5000));
    EXPECT_EQ(app.window->httpSrv->port(), httpPort);
    // The title is how the script reports back; a prefix is enough to see that it has run, and the
    // exact text is checked below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->title().startsWith("status"); }, 20000))
        << "title: " << view->title().toStdString();
    EXPECT_EQ(view->url().toString(), QStringLiteral("http://127.0.0.1:%1/").arg(httpPort));
    // No unit was started here, so the route answers 200 but with a false result.
    EXPECT_EQ(view->title(), "status 200 result false");
    EXPECT_TRUE(view->isVisible());
}

TEST_F(WebRoadTest, WithAUnitLoggedInEveryGetRouteAnswersAndClosingTheWindowLogsOutFirst)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:5A");
    SimUnitProcess *unit = startUnit(90, {"--serial", "KL0000090", "--mac", mac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);

    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(mac); }, 15000));
    // A modifiable copy, as mac is const.
    QString selected = mac;
    session.macAddressSelected(selected);
    // The pointer turning non-null marks that the session can edit settings; the routes are asked
    // only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.editSettingsState != nullptr; }, 30000))
        << "stuck in " << activeState(session).toStdString();

    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());
    // The settings groups are the documents of the unit's settings image.
    const struct
    {
        const char *target;
        // The expected body comes from the program's own writer, not from a stored text, so a new
        // settings field needs no change here.
        QByteArray (SettingsToFromJson::*writer)();
    } groups[] = {
        {"/settings/fixed", &SettingsToFromJson::setFixedToJsonKeyVal},
        {"/settings/systemInputs", &SettingsToFromJson::setSysInputsToJsonKeyVal},
        {"/settings/system", &SettingsToFromJson::setSystemToJsonKeyVal},
        {"/settings/ethernet", &SettingsToFromJson::setEthernetToJsonKeyVal},
        {"/settings/server", &SettingsToFromJson::setServerToJsonKeyVal},
        {"/settings/gprs", &SettingsToFromJson::setGprsToJsonKeyVal},
        {"/settings/gsm", &SettingsToFromJson::setGsmToJsonKeyVal},
        {"/settings/channels/names", &SettingsToFromJson::setIoNamesToJsonKeyVal},
        {"/settings/modem", &SettingsToFromJson::setModemToJsonKeyVal},
    };
    for (const auto &group : groups) {
        SCOPED_TRACE(group.target);
        const tarntest::HttpAnswer answer = get(client, group.target);
        EXPECT_EQ(answer.status, 200);
        SettingsToFromJson json;
        // Compared byte for byte, so key order and white space count too.
        EXPECT_EQ(answer.body, (json.*group.writer)());
    }
    // Every other document route answers with a JSON object.
    for (const char *target : {"/dialers", "/location/ready", "/settings/channel?k=0", "/settings/channel?k=7",
                               "/settings/tempUnits", "/settings/callList", "/settings/callList?n=1",
                               "/status/systemInputs", "/status/ioChannels", "/status/gsm", "/status/counters",
                               "/program/result", "/debug/tracedata"}) {
        SCOPED_TRACE(target);
        const tarntest::HttpAnswer answer = get(client, target);
        EXPECT_EQ(answer.status, 200);
        // Text that does not parse gives a null document, so an empty body fails here as well as
        // an array.
        EXPECT_TRUE(QJsonDocument::fromJson(answer.body).isObject()) << answer.body.toStdString();
    }
    EXPECT_EQ(get(client, "/location/ready").body, "{\n    \"result\": true\n}\n");
    // Channels 0 and 7 answered above; 8 is refused with the same status as an unknown path.
    EXPECT_EQ(get(client, "/settings/channel?k=8").status, 451);
    EXPECT_EQ(get(client, "/unknown").status, 451);

    // Closing the window: the exit action logs out of the unit, then the program ends.
    QState *editState = qobject_cast<QState *>(session.activeState);
    // The cast gives null if the active state is not a QState.
    ASSERT_NE(editState, nullptr);
    ASSERT_EQ(editState->objectName(), "KL_EditSettings");
    bool loggedOut = false;
    QObject::connect(editState, &QState::exited, [&] { loggedOut = true; });
    // Frames from the login are dropped, so a stop command found at the end can only come from the
    // closing.
    unit->clearFrames();
    app.window->close();
    EXPECT_TRUE(app.window->isVisible()) << "the window stays until the program ends";
    QEventLoop programLoop;
    bool ended = false;
    // Turns a hang into a failure. A single-shot timer is inactive once it has fired, so if it is
    // still active after the loop, the program's quit ended the loop and not the 10 seconds.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &programLoop, &QEventLoop::quit);
    guard.start(10000);
    // Checks the order: ended turns true only after the loop returns, so leaving the state later
    // than that fails.
    QObject::connect(editState, &QState::exited, [&] { EXPECT_FALSE(ended); });
    programLoop.exec(); // QCoreApplication::quit() ends it
    ended = true;
    ASSERT_TRUE(guard.isActive()) << "the program did not end";
    EXPECT_TRUE(loggedOut) << "the unit was not logged out before the program ended";
    // The frame may reach the unit a little after the loop has ended, hence a wait and not a plain
    // look.
    EXPECT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000));
}

} // namespace
