// Settings kept whole on the user's road, through the REST interface: a session of settings
// version 1 or 2 left without programming lets the unit go with its own system settings,
// never with staged changes (from a PUT or an import); an export after an import, over REST
// or from the File menu, saves the settings the web application shows; and a name in the
// export folder that is no settings file is refused with its reason. The assertions look at
// the simulated unit's own image and at what the program reads back.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"
#include "web/settingsfiles.h"
#include "web/tarnhttpsrv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <string>

#include <sys/stat.h>

namespace {

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyTextActive = 1003;
constexpr quint16 keyLoginActive = 1008;
constexpr quint16 keySettingsChanged = 1009;

QByteArray systemBody(const QJsonObject &members)
{
    return QJsonDocument(members).toJson(QJsonDocument::Compact);
}

// A text of the unit's image as the unit holds it, up to its end.
std::string textOf(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return (end < 0 ? bytes : bytes.left(end)).toStdString();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string member(const QJsonObject &document, const char *name)
{
    return document.value(QLatin1String(name)).toString().toStdString();
}

class SettingsDataRoadTest : public RestToolTest
{
protected:
    SettingsDataRoadTest() { timerScale = 0.25; }

    // Starts a unit of the settings version and the program, and brings the unit into the
    // editing session through the REST interface; null when it did not get there.
    SimUnitProcess *editUnit(int host, const QString &unitMac, int settingsVersion)
    {
        mac = unitMac;
        SimUnitProcess *unit = startUnitAs(host, mac, settingsVersion);
        if (!unit)
            return nullptr;
        app = startTool();
        rest = std::make_unique<restroad::Rest>(httpPort);
        folder = SettingsFiles::folder(app->session->applDataDir);
        return rest->searchUntilListed(mac) && selectAgain() ? unit : nullptr;
    }

    // The unit is chosen again and its settings are read.
    bool selectAgain()
    {
        return QTest::qWaitFor([&] { return rest->post(restroad::selectTarget(mac)).status == 200; }, 15000)
            && QTest::qWaitFor([&] { return rest->ready(); }, 20000);
    }

    // Logs out through the web's logout; true once the unit received the frame that ends its
    // session and the program lists units again.
    bool logout(SimUnitProcess &unit)
    {
        unit.clearFrames();
        return rest->post("/login/logoutUser").status == 200 && unit.waitForFrame(TP_SETTINGS, PUT_SYSTEM, 5000)
            && QTest::qWaitFor([&] { return !rest->ready(); }, 5000)
            && QTest::qWaitFor([&] { return rest->listed(mac) || (rest->post("/searchLocations"), false); }, 30000);
    }

    QString mac;
    QString folder;
};

// Settings versions 1 and 2 end a session with PUT_SYSTEM, which the unit stores.
class LeftWithoutProgramming : public SettingsDataRoadTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(LeftWithoutProgramming, TheUnitKeepsItsOwnSystemSettingsWhateverWasStaged)
{
    const int version = GetParam();
    SimUnitProcess *unit = editUnit(150 + version, QStringLiteral("02:AB:00:00:01:5%1").arg(version), version);
    ASSERT_NE(unit, nullptr);
    const QMap<quint16, QByteArray> before = unitDump(*unit);
    ASSERT_TRUE(before.contains(keyLocationName) && before.contains(keyTextActive));
    const std::string location = textOf(before.value(keyLocationName));
    const std::string textActive = textOf(before.value(keyTextActive));

    // Staged over PUT, and saved into a file for the import below.
    ASSERT_EQ(rest->put("/settings/system", systemBody({{"locationName", "Staged name"}, {"textActive", "Staged on"}}))
                  .status,
              200);
    ASSERT_EQ(member(rest->getObject("/settings/system"), "locationName"), "Staged name");
    ASSERT_EQ(rest->post("/settings/export", R"({"file":"staged.kls"})").status, 200);
    ASSERT_TRUE(logout(*unit));
    QMap<quint16, QByteArray> now = unitDump(*unit);
    EXPECT_EQ(textOf(now.value(keyLocationName)), location) << "a change staged over PUT";
    EXPECT_EQ(textOf(now.value(keyTextActive)), textActive);
    EXPECT_EQ(now.value(keyLoginActive), QByteArray(1, '\0')) << "the unit is let go";
    EXPECT_EQ(now.value(keySettingsChanged), before.value(keySettingsChanged));

    // Staged by an import of that file (the unit keeps its location name, the file gives
    // the rest).
    ASSERT_TRUE(selectAgain());
    const tarntest::HttpAnswer imported = rest->post("/settings/import", R"({"file":"staged.kls"})");
    ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
    ASSERT_EQ(member(rest->getObject("/settings/system"), "textActive"), "Staged on");
    ASSERT_TRUE(logout(*unit));
    now = unitDump(*unit);
    EXPECT_EQ(textOf(now.value(keyTextActive)), textActive) << "a change staged by an import";
    EXPECT_EQ(now.value(keyLoginActive), QByteArray(1, '\0'));
    EXPECT_EQ(now.value(keySettingsChanged), before.value(keySettingsChanged));

    // Logged in again: the unit's own settings are read, and they are what it held.
    ASSERT_TRUE(selectAgain());
    const QJsonObject system = rest->getObject("/settings/system");
    EXPECT_EQ(member(system, "locationName"), location);
    EXPECT_EQ(member(system, "textActive"), textActive);
}

INSTANTIATE_TEST_SUITE_P(SettingsVersions, LeftWithoutProgramming, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Version" + std::to_string(info.param);
                         });

TEST_F(SettingsDataRoadTest, AnExportAfterAnImportSavesTheImportedSettingsWithTheLaterChanges)
{
    SimUnitProcess *unit = editUnit(155, QStringLiteral("02:AB:00:00:01:55"), 5);
    ASSERT_NE(unit, nullptr);
    const QJsonObject original = rest->getObject("/settings/system");
    ASSERT_TRUE(original.contains("textActive") && original.contains("textInactive"));

    // A file whose system settings differ from the unit's image; the unit's image back as
    // it was.
    ASSERT_EQ(rest->put("/settings/system", systemBody({{"textActive", "Imported on"}})).status, 200);
    ASSERT_EQ(rest->post("/settings/export", R"({"file":"other.kls"})").status, 200);
    ASSERT_EQ(rest->put("/settings/system", systemBody({{"textActive", original.value("textActive")}})).status, 200);

    // Imported, changed on top, exported.
    const tarntest::HttpAnswer imported = rest->post("/settings/import", R"({"file":"other.kls"})");
    ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
    ASSERT_EQ(rest->put("/settings/system", systemBody({{"textInactive", "Changed after"}})).status, 200);
    ASSERT_EQ(rest->post("/settings/export", R"({"file":"after.kls"})").status, 200);
    // Export Settings of the File menu saves the same.
    QString menuExport = QDir(folder).filePath("menu.kls");
    emit app->window->httpSrv->sigExportSettingsFile(menuExport);
    EXPECT_TRUE(fileBytes(menuExport) == fileBytes(QDir(folder).filePath("after.kls"))) << "the menu's export";

    // What the file holds shows once it is imported over other values.
    ASSERT_EQ(rest->put("/settings/system", systemBody({{"textActive", "Neither"}, {"textInactive", "Neither"}})).status,
              200);
    const tarntest::HttpAnswer again = rest->post("/settings/import", R"({"file":"after.kls"})");
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    const QJsonObject system = rest->getObject("/settings/system");
    EXPECT_EQ(member(system, "textActive"), "Imported on") << "the imported value";
    EXPECT_EQ(member(system, "textInactive"), "Changed after") << "the change after the import";
}

TEST_F(SettingsDataRoadTest, ANameThatIsNoSettingsFileIsRefusedWithItsReason)
{
    SimUnitProcess *unit = editUnit(156, QStringLiteral("02:AB:00:00:01:56"), 5);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(rest->post("/settings/export", R"({"file":"unit.kls"})").status, 200);
    QFile image(QDir(folder).filePath("unit.kls"));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray bytes = image.readAll();
    ASSERT_EQ(bytes.size(), SettingsFiles::maxFileBytes);

    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    ASSERT_TRUE(write("big.kls", bytes + 'x'));
    ASSERT_TRUE(write("short.kls", bytes.left(bytes.size() - 1)));
    ASSERT_TRUE(QDir(folder).mkdir("folder.kls"));
    // Nobody writes into the FIFO: an open that waited for a writer would never return.
    ASSERT_EQ(mkfifo(QFile::encodeName(QDir(folder).filePath("fifo.kls")).constData(), 0600), 0);

    const struct
    {
        const char *file;
        int status; // on the wire
        const char *why;
    } cases[] = {
        {"big.kls", 400, "larger than a settings image"},
        {"short.kls", 400, "not a settings image"},
        {"folder.kls", 400, "no regular file"},
        {"fifo.kls", 400, "no regular file"},
        {"missing.kls", 354, nullptr},
    };
    unit->clearFrames();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const tarntest::HttpAnswer answer =
            rest->post("/settings/import", QByteArray(R"({"file":")") + c.file + R"("})");
        EXPECT_EQ(answer.status, c.status);
        if (c.why) {
            const QJsonObject error = QJsonDocument::fromJson(answer.body).object();
            EXPECT_TRUE(error.value("error").toString().contains(c.why)) << answer.body.toStdString();
        } else {
            EXPECT_TRUE(answer.body.isEmpty()) << answer.body.toStdString();
        }
    }
    EXPECT_TRUE(rest->ready()) << "the session goes on";
    EXPECT_EQ(unit->countFrames(TP_SETTINGS), 0) << "nothing staged, nothing sent";
}

} // namespace
