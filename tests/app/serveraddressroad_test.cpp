// The data server's address on the user's road, through the REST interface: an address
// put in comes back whole (scheme, host, port, path) through an export, an import, a
// programming and the unit's restart, and an older file's whole address in the host key is
// still split; a new address without a port stores none, whatever address came before.
// The assertions look at the simulated unit's own keys and at what the web application reads.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "session/unitsession.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "store/boardflash.h"
#include "store/dbstore.h"
#include "tests/app/restroad.h"
#include "web/settingsfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStateMachine>
#include <QTest>

#include <functional>
#include <ostream>
#include <string>

namespace {

using approad::activeState;
using restroad::Rest;

constexpr quint16 keyServerUrl = 3001;
constexpr quint16 keyServerPort = 3002;
constexpr quint16 keyScriptPath = 3003;

// The three keys of the address.
struct ServerKeys
{
    QString host;
    int port = -1;
    QString path;

    bool operator==(const ServerKeys &o) const { return host == o.host && port == o.port && path == o.path; }
};

std::ostream &operator<<(std::ostream &out, const ServerKeys &k)
{
    return out << '"' << k.host.toStdString() << "\" " << k.port << " \"" << k.path.toStdString() << '"';
}

QString textOf(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

QByteArray serverBody(const QString &url)
{
    return QJsonDocument(QJsonObject{{"serverurl", url}}).toJson(QJsonDocument::Compact);
}

class ServerAddressRoadTest : public RestAppTest
{
protected:
    ServerAddressRoadTest() { timerScale = 0.25; }

    void TearDown() override
    {
        rest.reset();
        app.reset();
        RestAppTest::TearDown();
    }

    // A unit of the settings version, which restarts in 300 ms, and the program; false when
    // either did not start.
    bool start(int host, int version)
    {
        mac = QStringLiteral("02:AB:00:00:02:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
        unit = startUnitAs(host, mac, version);
        if (!unit || !unit->command("reboottime 300"))
            return false;
        this->version = version;
        app = startTool();
        rest = std::make_unique<Rest>(httpPort);
        edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        return edit != nullptr;
    }

    // Chosen as the web application chooses it, until its editing session has read its settings.
    bool logIn()
    {
        UnitSession &session = *app->session;
        return QTest::qWaitFor([&] { return session.dialerList.contains(mac); }, 15000)
            && rest->post(restroad::selectTarget(mac)).status == 200
            && QTest::qWaitFor([&] { return session.editSettingsState == edit && edit->settingsRead(); }, 15000);
    }

    // Programs what is staged; true once the unit has taken it and restarted, and Tarn is
    // back at the unit list.
    bool programAndRestart()
    {
        return restroad::programAndRestart(*rest, *unit, version, *edit) && backToTheList();
    }

    bool backToTheList()
    {
        UnitSession &session = *app->session;
        session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
        return QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000);
    }

    std::string shownAddress()
    {
        return rest->getObject("/settings/server").value("serverurl").toString().toStdString();
    }

    ServerKeys unitKeys()
    {
        const QMap<quint16, QByteArray> values = unitDump(*unit);
        const QByteArray port = values.value(keyServerPort);
        return {textOf(values.value(keyServerUrl)),
                port.size() == 2 ? int(quint8(port.at(0)) | quint8(port.at(1)) << 8) : -1,
                textOf(values.value(keyScriptPath))};
    }

    // Changes the settings file of the export folder as an older tool would have left it;
    // the image Tarn works on is open again afterwards.
    void editExportedFile(const QString &name, const std::function<void()> &change)
    {
        const QString file = SettingsFiles::folder(app->session->applDataDir) + '/' + name;
        ASSERT_EQ(Board_Flash_Open(file.toUtf8().constData(), 0), 1);
        DbStoreInit(0);
        change();
        DbStoreInit(0);
        ASSERT_EQ(Board_Flash_Open(edit->imageInUse().toUtf8().constData(), 0), 1);
        DbStoreInit(1);
    }

    QString mac;
    int version = 0;
    SimUnitProcess *unit = nullptr;
    std::unique_ptr<TarnApp> app;
    std::unique_ptr<Rest> rest;
    KL_EditSettings *edit = nullptr;
};

class ServerAddressFileRoadTest : public ServerAddressRoadTest, public ::testing::WithParamInterface<int>
{
};

// Put in, exported, replaced by another address, imported, programmed; the unit holds the
// address of the file after its restart, and the web application reads it whole again.
TEST_P(ServerAddressFileRoadTest, AnExportedAddressComesBackWholeThroughImportAndProgramming)
{
    ASSERT_TRUE(start(220 + GetParam(), GetParam()));
    struct Case
    {
        const char *what;
        const char *put;
        std::function<void()> olderFile; // what an older tool left in the file, if anything
        const char *shown;
        ServerKeys unit;
    };
    const Case cases[] = {
        {"https with port and path", "https://a.example:8443/x/y", nullptr, "https://a.example:8443/x/y",
         {"https://a.example", 8443, "/x/y"}},
        {"https with a path", "https://a.example/x/y", nullptr, "https://a.example/x/y", {"https://a.example", 0, "/x/y"}},
        {"http with port and path", "http://b.example:8080/data", nullptr, "http://b.example:8080/data",
         {"b.example", 8080, "/data"}},
        {"a whole address in the host key", "http://b.example:8080/data",
         [] {
             ASSERT_TRUE(setQStringSetting(keyServerUrl, QStringLiteral("old.example:8081/legacy"), false));
             ASSERT_TRUE(setUint16Setting(keyServerPort, 99, 65535, false));
             ASSERT_TRUE(setQStringSetting(keyScriptPath, QStringLiteral("/stale"), false));
         },
         "http://old.example:8081/legacy", {"old.example", 8081, "/legacy"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
        ASSERT_EQ(rest->put("/settings/server", serverBody(c.put)).status, 200);
        ASSERT_EQ(shownAddress(), c.put);
        const QByteArray file = "case" + QByteArray::number(++n) + ".kls";
        ASSERT_EQ(rest->post("/settings/export", R"({"file":")" + file + R"("})").status, 200);
        if (c.olderFile)
            editExportedFile(file, c.olderFile);
        ASSERT_EQ(rest->put("/settings/server", serverBody("http://other.example:9/z")).status, 200);

        const tarntest::HttpAnswer imported = rest->post("/settings/import", R"({"file":")" + file + R"("})");
        ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
        EXPECT_EQ(shownAddress(), c.shown);
        ASSERT_TRUE(programAndRestart()) << "stuck in " << activeState(*app->session).toStdString();
        EXPECT_EQ(unitKeys(), c.unit);

        ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
        EXPECT_EQ(shownAddress(), c.shown);
        ASSERT_TRUE(backToTheList());
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsVersions, ServerAddressFileRoadTest, ::testing::Values(1, 5));

// Each new address stores its own port, none when it names none: never the port of the
// address before it (the factory address names 80). Only a port member of the same body
// gives one to an address without.
TEST_F(ServerAddressRoadTest, ANewAddressWithoutAPortStoresNone)
{
    ASSERT_TRUE(start(230, 5));
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    ASSERT_EQ(shownAddress(), ("http://" + defaultServerHost() + ":80/norda").toStdString());
    const struct
    {
        QByteArray body;
        const char *shown;
    } steps[] = {
        {serverBody("https://d.example/q"), "https://d.example/q"},
        {serverBody("http://b.example:8080/data"), "http://b.example:8080/data"},
        {serverBody("http://c.example/p"), "http://c.example/p"},
        {serverBody("https://d.example/q"), "https://d.example/q"},
        {R"({"serverurl": "http://e.example/r", "port": 9000})", "http://e.example:9000/r"},
        {serverBody("https://d.example/q"), "https://d.example/q"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.body.constData());
        ASSERT_EQ(rest->put("/settings/server", step.body).status, 200);
        EXPECT_EQ(shownAddress(), step.shown);
    }
    ASSERT_TRUE(programAndRestart()) << "stuck in " << activeState(*app->session).toStdString();
    EXPECT_EQ(unitKeys(), (ServerKeys{"https://d.example", 0, "/q"}));
}

} // namespace
