// A socket-level fuzz run over the request responder: random methods, paths, headers and
// bodies from a client on loopback, against the running tool with a simulated unit logged
// in, for TARN_RESPONDER_FUZZ_SECONDS (default 30) seconds. Nothing may crash, every
// request is answered or its connection closed, and no file appears outside the export
// folder. The seed is printed; TARN_RESPONDER_FUZZ_SEED repeats a run.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "session/unitsession.h"
#include "tests/app/approadtest.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/simunitprocess.h"
#include "web/settingsfiles.h"
#include "web/tarnhttpsrv.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>

namespace {

// Names of files the fuzz asks to write carry this mark, so any that lands is found.
const QString mark = QStringLiteral("fzmark");

// Every route of the responder, besides the two that end the program, the one that opens a
// viewer on the desktop and those below.
const char *const paths[] = {
    "/dialers", "/text/translations", "/text/languageIds", "/text/currentLanguage", "/text/contactTypes",
    "/text/tempUnitTypes", "/text/systemInputsHelp", "/text/systemInputs", "/text/connectionTypes",
    "/location/ready", "/text/baudrates", "/text/parameters", "/text/pulseModes", "/text/ioTypes",
    "/program/result", "/settings/fixed", "/settings/systemInputs", "/settings/system", "/settings/ethernet",
    "/settings/server", "/settings/gprs", "/settings/gsm", "/settings/channels/names", "/settings/channel",
    "/settings/channel/deltaT", "/settings/tempUnits", "/settings/callList", "/settings/modem",
    "/status/systemInputs", "/status/ioChannels", "/status/gsm", "/status/counters", "/debug/tracedata",
    "/setLanguage", "/login/passwd", "/login/tempPasswd", "/debug/cliCommand", "/debug/level",
    "/settings/export", "/settings/import", "/setOutput", "/resetPulseCounters", "/", "/index.html",
    "/../../etc/passwd", "/app/../../x",
};
// Routes that end the editing session, asked for now and then only, so that most requests
// meet a unit in editing. A factory reset, which hands the unit to the factory programming
// for the rest of a run, is left to its own tests.
const char *const endingPaths[] = {"/selectLocation", "/searchLocations", "/login/forgotpasswd",
                                   "/login/logoutUser", "/program/settings"};
const char *const methods[] = {"GET", "PUT", "POST", "OPTIONS", "DELETE", "PATCH", "HEAD", "BREW", "get"};
const char *const members[] = {"file", "chNr", "set", "cliCommand", "loginPasswd", "listNr", "locationName",
                               "ipAddress", "debugLevel", "dhcp", "k", ""};

class Fuzzer
{
public:
    Fuzzer(quint32 seed, quint16 port, const QString &mac, const QString &folder)
        : random(seed)
        , port(port)
        , mac(mac)
        , folder(folder)
    {
    }

    QByteArray request()
    {
        QByteArray method = methods[bounded(std::size(methods))];
        QByteArray target =
            bounded(200) == 0 ? endingPaths[bounded(std::size(endingPaths))] : paths[bounded(std::size(paths))];
        switch (bounded(6)) {
        case 0:
            target += "?k=" + QByteArray::number(qint64(random.generate()) - 0x80000000LL);
            break;
        case 1:
            target += "?mac=" + QString(mac).replace(':', '_').toLatin1();
            break;
        case 2:
            target += bytes(8).toPercentEncoding();
            break;
        case 3:
            target += "/%2e%2e/" + bytes(4).toHex();
            break;
        default:
            break;
        }
        QByteArray body = this->body();
        if (bounded(40) == 0) {
            // The settings files, with names in and out of the export folder.
            method = "POST";
            target = bounded(2) ? "/settings/export" : "/settings/import";
            body = QJsonDocument(QJsonObject{{"file", fileName()}}).toJson(QJsonDocument::Compact);
        }
        QByteArray head = method + ' ' + target + " HTTP/1.1\r\n";
        head += bounded(20) == 0 ? QByteArray("Host: example.com\r\n") : "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        if (bounded(4) == 0)
            head += "Origin: " + QByteArray(bounded(2) ? "http://127.0.0.1:" + QByteArray::number(port) : "http://evil.example") + "\r\n";
        if (bounded(4) == 0)
            head += "X-" + bytes(4).toHex() + ": " + bytes(12).toHex() + "\r\n";
        if (bounded(10) == 0)
            head += "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
        else
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        return head;
    }

    // One request on a connection of its own; false when neither an answer nor a close came.
    bool send(const QByteArray &raw, int *status)
    {
        httptest::Client client(port);
        if (!client.connected())
            return false;
        client.send(raw);
        const bool answered = httptest::waitUntil(
            [&] { return !client.reader.answers.isEmpty() || client.socket.state() != QAbstractSocket::ConnectedState; },
            5000);
        *status = client.reader.answers.isEmpty() ? 0 : client.reader.answers.first().status;
        return answered;
    }

private:
    int bounded(size_t n) { return int(random.bounded(quint32(n))); }
    QByteArray bytes(int n)
    {
        QByteArray out(n, '\0');
        for (char &c : out)
            c = char(random.bounded(256));
        return out;
    }

    QString fileName()
    {
        switch (bounded(6)) {
        case 0:
            return QString("../" + mark + ".kls");
        case 1:
            return QString(folder + "/../../" + mark + ".kls");
        case 2:
            return QString("sub/" + mark + ".kls");
        case 3:
            return QString(mark + QString::number(random.bounded(20)) + ".txt");
        default:
            return QString(mark + QString::number(random.bounded(20)) + ".kls");
        }
    }

    QJsonValue value()
    {
        switch (bounded(6)) {
        case 0:
            return int(random.bounded(300)) - 20;
        case 1:
            return fileName();
        case 2:
            return QString(int(random.bounded(120)), QChar('a' + bounded(26)));
        case 3:
            return QString::fromLatin1(bytes(int(random.bounded(20))));
        case 4:
            return bounded(2) == 0;
        default:
            return 1e300;
        }
    }

    QByteArray body()
    {
        switch (bounded(5)) {
        case 0:
            return QByteArray();
        case 1:
            return bytes(int(random.bounded(64)));
        case 2:
            return "[" + QByteArray::number(random.bounded(9)) + "]";
        default: {
            QJsonObject object;
            for (int i = bounded(4); i >= 0; --i)
                object.insert(members[bounded(std::size(members))], value());
            return QJsonDocument(object).toJson(bounded(2) ? QJsonDocument::Compact : QJsonDocument::Indented);
        }
        }
    }

    QRandomGenerator random;
    const quint16 port;
    const QString mac;
    const QString folder;
};

// Files with the mark in root (and below it, with subfolders), except in the export folder.
QStringList markedFilesOutside(const QString &root, const QString &exportFolder, bool subfolders)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().contains(mark) && QFileInfo(path).absolutePath() != exportFolder)
            found << path;
    }
    return found;
}

class ResponderFuzzTest : public AppRoadTest
{
protected:
    ResponderFuzzTest() { timerScale = 0.25; }
};

TEST_F(ResponderFuzzTest, RandomRequestsCrashNothingAndWriteOnlyIntoTheExportFolder)
{
    const int seconds = qEnvironmentVariableIsSet("TARN_RESPONDER_FUZZ_SECONDS")
        ? qEnvironmentVariableIntValue("TARN_RESPONDER_FUZZ_SECONDS") : 30;
    const quint32 seed = qEnvironmentVariableIsSet("TARN_RESPONDER_FUZZ_SEED")
        ? quint32(qEnvironmentVariableIntValue("TARN_RESPONDER_FUZZ_SEED")) : QRandomGenerator::system()->generate();
    std::printf("responder fuzz: seed %u, %d s\n", seed, seconds);

    const quint16 port = approad::freeHttpPort();
    ASSERT_NE(port, 0);
    TarnConfig::setHttpPort(port);
    const QString mac = QStringLiteral("02:AB:00:00:00:5D");
    SimUnitProcess *unit = startUnit(93, {"--serial", "KL0000093", "--mac", mac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    session.applDataDir = QDir(work.path()).filePath("appdata");
    const QString exportFolder = SettingsFiles::folder(session.applDataDir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return approad::activeState(session) == "WaitSelectKLN"; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(mac); }, 15000));

    Fuzzer fuzzer(seed, port, mac, exportFolder);
    const QByteArray select = "POST /selectLocation?mac=" + QString(mac).replace(':', '_').toLatin1()
        + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nContent-Length: 0\r\n\r\n";
    int status = 0;
    ASSERT_TRUE(fuzzer.send(select, &status));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.editSettingsState != nullptr; }, 20000));

    QElapsedTimer clock;
    clock.start();
    int requests = 0;
    int answered = 0;
    QMap<QString, int> statesMet; // where the requests met the tool
    const QByteArray search = "POST /searchLocations HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Length: 0\r\n\r\n";
    while (clock.elapsed() < seconds * 1000) {
        const QByteArray raw = fuzzer.request();
        ASSERT_TRUE(fuzzer.send(raw, &status)) << "no answer and no close: " << raw.left(200).toStdString();
        ++requests;
        answered += status > 0 ? 1 : 0;
        // Back into the editing session when the requests have left it.
        if (requests % 5 == 0 && !session.editSettingsState && approad::activeState(session) == "WaitSelectKLN") {
            if (session.dialerList.contains(mac)) {
                fuzzer.send(select, &status);
                static_cast<void>(QTest::qWaitFor([&] { return session.editSettingsState != nullptr; }, 5000));
            } else {
                fuzzer.send(search, &status);
                QTest::qWait(100);
            }
        }
        ++statesMet[session.editSettingsState ? QStringLiteral("editing") : approad::activeState(session)];
    }
    std::printf("responder fuzz: %d requests, %d answered\n", requests, answered);
    for (auto it = statesMet.cbegin(); it != statesMet.cend(); ++it)
        std::printf("responder fuzz: %6d in %s\n", it.value(), qPrintable(it.key()));
    EXPECT_GT(answered, requests / 2);
    EXPECT_EQ(markedFilesOutside(QDir(work.path()).absolutePath(), exportFolder, true), QStringList());
    EXPECT_EQ(markedFilesOutside(QDir::tempPath(), exportFolder, false), QStringList());
    EXPECT_EQ(markedFilesOutside(QDir::currentPath(), exportFolder, false), QStringList());
}

} // namespace
