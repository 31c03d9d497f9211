// Settings kept whole on the user's road, through the REST interface alone: an export after
// an import saves the settings the web application shows; and a name in the export folder
// that is no settings file is refused with its reason. The assertions look at what the
// program reads back and at what the simulated unit received.
#include "app/tarnapp.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"
#include "web/settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <string>

#include <sys/stat.h>

namespace {

QByteArray systemBody(const QJsonObject &members)
{
    return QJsonDocument(members).toJson(QJsonDocument::Compact);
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

    QString mac;
    QString folder;
};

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
