/*
 * Sends the tests' HTTP requests to the running program and builds the longer test steps from
 * them. Requests pass through Rest::call, which opens a new connection each time, and the steps
 * poll routes with QTest::qWaitFor until a status or JSON value appears. Where a step must prove
 * that something reached the simulated unit, it counts the unit's frames or output lines before
 * acting and looks for a higher count afterwards. The fixtures set the HTTP port before the
 * program is built and tear down the client, then the program, then the rest.
 */
#include "tests/app/restroad.h"

#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/platform/http/httptestclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace restroad {

tarntest::HttpAnswer Rest::call(const QByteArray &method, const QByteArray &target, const QByteArray &body)
{
    httptest::Client client(port);
    if (!client.connected())
        return tarntest::HttpAnswer();
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    // Requests other than GET carry a Content-Length, even for an empty body (0).
    if (method != "GET")
        head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    client.send(head + "\r\n" + body);
    return client.waitAnswers(1, answerWithinMs) ? client.answer(0) : tarntest::HttpAnswer();
}

QJsonObject Rest::getObject(const QByteArray &target)
{
    const tarntest::HttpAnswer answer = get(target);
    // A body that is no JSON object also gives an empty object, so a caller cannot tell it from a
    // failed request.
    return answer.status == 200 ? QJsonDocument::fromJson(answer.body).object() : QJsonObject();
}

namespace {

// Case is ignored in the comparison. A failed request arrives as an empty object and lists
// nothing, so it gives false unless macs is empty.
bool allListed(const QJsonObject &dialers, const QStringList &macs)
{
    QStringList listedMacs;
    for (const QJsonValue &unit : dialers.value("dialers").toArray())
        listedMacs << unit.toObject().value("mac").toString();
    for (const QString &mac : macs) {
        if (!listedMacs.contains(mac, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

bool Rest::listed(const QString &mac)
{
    return allListed(getObject("/dialers"), {mac});
}

bool Rest::searchUntilListed(const QString &mac)
{
    return QTest::qWaitFor([&] { return post("/searchLocations").status == 200 && listed(mac); }, 20000);
}

bool Rest::searchUntilAllListed(const QStringList &macs)
{
    // The list fills again by the discovery's own broadcasts, whether or not this search
    // may start one now.
    return post("/searchLocations").status == 200
        && QTest::qWaitFor([&] { return allListed(getObject("/dialers"), macs); }, 20000);
}

bool Rest::ready()
{
    // A failed request or a missing "result" reads as false, so waiting for !ready() also ends on
    // an unanswered call.
    return getObject("/location/ready").value("result").toBool();
}

bool Rest::logIn(const QString &mac)
{
    return searchUntilListed(mac) && chooseListed(mac);
}

bool Rest::chooseListed(const QString &mac)
{
    return QTest::qWaitFor([&] { return post(selectTarget(mac)).status == 200; }, 15000)
        && QTest::qWaitFor([&] { return ready(); }, 20000);
}

int sessionEndAfterProgrammingMs()
{
    // The margin is added outside the scaling, so it stays 5 s at any timer scale.
    return TarnConfig::scaledMs(10000 + 2000) + 5000;
}

bool programAndRestart(Rest &rest, SimUnitProcess &unit, int settingsVersion, KL_EditSettings &edit)
{
    // Both counts are taken before the POST, so an earlier restart or frame cannot pass for this
    // one: with one "rebooted" line present, only a second one ends the wait.
    const int restarts = unit.unparsedLines().count("rebooted");
    // The frame that closes a programming depends on the version: 5 waits for CMD_STOP_SETTINGS, 2
    // for CMD_REBOOT.
    const int closings = unit.countFrames(TP_COMMAND, settingsVersion > 2 ? CMD_STOP_SETTINGS : CMD_REBOOT);
    if (rest.post("/program/settings").status != 200)
        return false;
    if (settingsVersion > 2) {
        if (!QTest::qWaitFor([&] { return unit.countFrames(TP_COMMAND, CMD_STOP_SETTINGS) > closings; }, 10000)
            || !QTest::qWaitFor([&] { return edit.programResultFlag() == 1; }, 5000) || !unit.command("reboot"))
            return false;
    } else if (!QTest::qWaitFor([&] { return unit.countFrames(TP_COMMAND, CMD_REBOOT) > closings; }, 10000)) {
        return false;
    }
    if (!QTest::qWaitFor([&] { return unit.unparsedLines().count("rebooted") > restarts; }, 5000))
        return false;
    // The result is true once Tarn saw the restart in the unit's counters.
    return QTest::qWaitFor([&] { return edit.programResultFlag() == 1; }, 10000);
}

bool askTempCode(Rest &rest, SimUnitProcess &unit, const QString &mac, QString *code)
{
    // The order matters: 362 shows that the login wants a password, and only then is the forgotten
    // password reported, repeated until it is accepted.
    return rest.searchUntilListed(mac)
        && QTest::qWaitFor([&] { return rest.post(selectTarget(mac)).status == 362; }, 15000)
        && QTest::qWaitFor([&] { return rest.post("/login/forgotpasswd").status == 200; }, 15000)
        && unit.waitForTempCode(15000, code);
}

tarntest::HttpAnswer loggedCall(Rest &rest, const char *who, const QByteArray &method, const QByteArray &target,
                                const QByteArray &body)
{
    QElapsedTimer took;
    took.start();
    const tarntest::HttpAnswer answer = rest.call(method, target, body);
    if (target != "/location/ready" && target != "/dialers")
        qInfo().noquote() << who << method << target << "answered" << answer.status << "in" << took.elapsed() << "ms";
    // Does not end the call: the caller still gets status 0, and each unanswered poll adds a
    // failure of its own.
    EXPECT_NE(answer.status, 0) << method.toStdString() << " " << target.toStdString() << " unanswered for "
                                << took.elapsed() << " ms";
    return answer;
}

int postCommand(Rest &rest, const char *who, SimUnitProcess &unit, const QByteArray &target, const QByteArray &body,
                int subtype)
{
    const int before = unit.countFrames(TP_COMMAND, subtype);
    const int status = loggedCall(rest, who, "POST", target, body).status;
    if (status == 200) {
        // Checked without waiting, so the frame must already be counted when the answer arrives.
        EXPECT_GT(unit.countFrames(TP_COMMAND, subtype), before)
            << target.toStdString() << " answered 200, but the unit never got it";
    }
    return status;
}

bool chooseUntilReady(Rest &rest, const char *who, const QString &mac, const QByteArray &body, int boundMs,
                      QStringList *seen)
{
    QElapsedTimer took;
    took.start();
    // Negative means not searched yet, so the first pass searches at once if the unit is not
    // listed.
    qint64 lastSearch = -1;
    while (took.elapsed() < boundMs) {
        if (!rest.listed(mac)) {
            if (lastSearch < 0 || took.elapsed() - lastSearch > TarnConfig::scaledMs(10000)) {
                loggedCall(rest, who, "POST", "/searchLocations");
                lastSearch = took.elapsed();
            }
            // The result is ignored because the loop asks for the list again; this wait only paces
            // it.
            [[maybe_unused]] const bool listed =
                QTest::qWaitFor([&] { return rest.listed(mac); }, TarnConfig::scaledMs(5000));
            continue;
        }
        const int status = loggedCall(rest, who, "POST", selectTarget(mac), body).status;
        *seen << QString::number(status);
        if (status != 200) {
            QTest::qWait(TarnConfig::scaledMs(1000));
            continue;
        }
        int readyStatus = 0;
        // Waits for the time left, at most the scaled 60 s. With boundMs 90000 and 89000 elapsed
        // that is 1000 ms if the scaled limit is longer; once the bound has passed, the negative
        // rest becomes 1.
        const bool ready = QTest::qWaitFor(
            [&] {
                const tarntest::HttpAnswer answer = loggedCall(rest, who, "GET", "/location/ready");
                readyStatus = answer.status;
                return answer.status == 200 && QJsonDocument::fromJson(answer.body).object().value("result").toBool();
            },
            int(std::max<qint64>(1, std::min<qint64>(boundMs - took.elapsed(), TarnConfig::scaledMs(60000)))));
        if (ready)
            return true;
        *seen << QStringLiteral("ready:%1").arg(readyStatus);
    }
    return false;
}

QByteArray selectTarget(const QString &mac)
{
    // Works on a copy, as replace() changes its string: 02:AB:00:00:00:5B becomes
    // 02_AB_00_00_00_5B.
    return "/selectLocation?mac=" + QString(mac).replace(':', '_').toLatin1();
}

QByteArray passwordBody(const QString &text)
{
    return QJsonDocument(QJsonObject{{"loginPasswd", text}}).toJson(QJsonDocument::Compact);
}

} // namespace restroad

void RestAppTest::SetUp()
{
    AppRoadTest::SetUp();
    httpPort = approad::freeHttpPort();
    ASSERT_NE(httpPort, 0);
    TarnConfig::setHttpPort(httpPort);
}

std::unique_ptr<TarnApp> RestAppTest::startTool(bool waitForSelection)
{
    auto app = std::make_unique<TarnApp>(QStringList{"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    // Set before the first wait below runs the event loop.
    app->session->applDataDir = QDir(work.path()).filePath("appdata");
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->window->httpSrv != nullptr; }, 10000));
    // Watched, not driven: the web application's first requests come once the tool
    // waits for a choice.
    if (waitForSelection) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return approad::activeState(*app->session) == "WaitSelectKLN"; }, 20000));
    }
    return app;
}

SimUnitProcess *RestAppTest::startUnitAs(int host, const QString &mac, int settingsVersion, const QString &password)
{
    // Pads the host with zeros to seven digits: 91 gives KL0000091.
    QStringList arguments{"--serial", QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')), "--mac", mac,
                          "--settings-version", QString::number(settingsVersion)};
    if (!password.isEmpty())
        arguments << "--login-password" << password;
    return startUnit(host, arguments);
}

void RestToolTest::TearDown()
{
    // The client goes first, then the program, while the base fixture's units still exist; left to
    // the destructors, both would outlive the base TearDown.
    rest.reset();
    app.reset();
    RestAppTest::TearDown();
}
