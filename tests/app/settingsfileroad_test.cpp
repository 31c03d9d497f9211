// The settings file stretch of the user's road: with a simulated unit in the editing
// session, its settings are exported through the File menu and imported back, the unit
// keeping its identity and the file giving every other value; a bad file changes nothing.
// A damaged file is refused whichever way it comes, and a refused import leaves the
// session on the image it works on. Copies that a killed Tarn left go at the next start.
// The modem-update batch files of the found unit are written and the old ones cleaned up.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/importcopies.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/states/kleditsettings.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"
#include "tests/app/approadtest.h"
#include "tests/app/settingsfileimage.h"
#include "tests/desktop/filedialoganswers.h"
#include "tests/statemachine/groupchanges.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/networkisolation.h"
#include "tests/support/storeimage.h"
#include "ui_tarnmainwindow.h"
#include "web/settingsfiles.h"
#include "web/tarnhttpsrv.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStateMachine>
#include <QTest>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using approad::activeState;

const QString unitMac = QStringLiteral("02:AB:00:00:00:5C");
const QString unitSerial = QStringLiteral("KL0000092");
constexpr quint16 keyLocationName = 1001;
constexpr quint16 keySettingsChanged = 1009;
constexpr quint16 keySerial = 65004;
constexpr quint16 keyChannel0Name = 5006;
constexpr quint16 keyChannel3Name = 5306;
constexpr quint16 keyAllowEditFixedSettings = 65001;

using settingsimage::allValues;
using settingsimage::fileValues;
using settingsimage::readAll;
using settingsimage::recordOffset;
using settingsimage::writeFile;

// Changes values in a settings file; the image open before is open again afterwards, its
// values as they were.
void editFile(const QString &file, const QString &openImage, const std::function<void()> &edit)
{
    ASSERT_EQ(Board_Flash_Open(file.toUtf8().constData(), 0), 1);
    DbStoreInit(0);
    edit();
    DbStoreInit(0);
    ASSERT_EQ(Board_Flash_Open(openImage.toUtf8().constData(), 0), 1);
    DbStoreInit(1);
}

QByteArray withBitFlipped(QByteArray bytes, int offset, int bit)
{
    bytes[offset] = char(bytes.at(offset) ^ (1 << bit));
    return bytes;
}

class SettingsFileRoadTest : public AppRoadTest
{
protected:
    // Scaled, but with room for a slow machine: the unit's answers must beat the timers.
    SettingsFileRoadTest() { timerScale = 0.25; }

    void SetUp() override
    {
        AppRoadTest::SetUp();
        httpPort = approad::freeHttpPort();
        ASSERT_NE(httpPort, 0);
        TarnConfig::setHttpPort(httpPort);
    }

    tarntest::HttpAnswer request(httptest::Client &client, const QByteArray &method, const QByteArray &target,
                                 const QByteArray &body = QByteArray())
    {
        const int before = client.reader.answers.size();
        QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(httpPort) + "\r\n";
        if (method != "GET")
            head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        client.send(head + "\r\n" + body);
        return client.waitAnswers(before + 1, 10000) ? client.answer(before) : tarntest::HttpAnswer();
    }

    // Imports through the File menu; the number of message boxes shown.
    int importThroughMenu(TarnMainWindow &window, const QString &file)
    {
        BoxRecorder boxes;
        FileDialogAnswers dialogs({file});
        window.ui->actionImport_Settings->trigger();
        EXPECT_EQ(dialogs.requests.size(), 1);
        return boxes.requests.size();
    }

    // What the session holds, which a refused import must leave as it was.
    struct Session
    {
        QString image;
        QByteArray settingsArea; // of the image, as stored
        QMap<quint16, QByteArray> values;
        QList<QByteArray> staged;
    };
    static Session sessionOf(const KL_EditSettings &edit)
    {
        const QByteArray area =
            readAll(edit.imageInUse()).mid(int(DBS_AREA_SETTINGS * DBS_AREA_SIZE), int(DBS_AREA_SIZE));
        return {edit.imageInUse(), area, allValues(), edit.stagedSettingsLst};
    }
    static void expectUnchanged(const KL_EditSettings &edit, const Session &before)
    {
        const Session now = sessionOf(edit);
        EXPECT_EQ(now.image, before.image);
        EXPECT_TRUE(now.settingsArea == before.settingsArea);
        EXPECT_TRUE(now.values == before.values);
        EXPECT_TRUE(now.staged == before.staged) << now.staged.size() << " frames staged, before " << before.staged.size();
    }

    quint16 httpPort = 0;

    // Brings the unit into the editing session; null when it did not get there.
    KL_EditSettings *editUnit(TarnApp &app)
    {
        UnitSession &session = *app.session;
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
            << "stuck in " << activeState(session).toStdString();
        auto *edit = session.stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        EXPECT_NE(edit, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
        QString mac = unitMac;
        session.macAddressSelected(mac);
        const bool editing = QTest::qWaitFor([&] { return edit && session.editSettingsState == edit; }, 15000);
        EXPECT_TRUE(editing) << "stuck in " << activeState(session).toStdString();
        return editing ? edit : nullptr;
    }

    // Tarn with a unit in the editing session; its image exported over the web as
    // "unit.kls" into the export folder, emptied of an earlier test's files first. Null
    // edit when the unit did not get there.
    std::unique_ptr<TarnApp> editAndExport(int host, KL_EditSettings *&edit, QString &folder)
    {
        EXPECT_NE(startUnit(host, {"--serial", unitSerial, "--mac", unitMac, "--settings-version", "5"}), nullptr);
        auto app = std::make_unique<TarnApp>(QStringList{"Tarn", "-udp_broadcast_nr", QString::number(offset)});
        edit = editUnit(*app);
        folder = SettingsFiles::folder(app->session->applDataDir);
        EXPECT_TRUE(QDir(folder).removeRecursively());
        EXPECT_TRUE(SettingsFiles::makeFolder(folder));
        QString exported = folder + "/unit.kls";
        emit app->window->httpSrv->sigExportSettingsFile(exported);
        EXPECT_EQ(readAll(exported).size(), int(BOARD_FLASH_SIZE));
        return app;
    }
};

TEST_F(SettingsFileRoadTest, ExportedSettingsComeBackThroughTheMenuWithTheUnitsIdentity)
{
    ASSERT_NE(startUnit(92, {"--serial", unitSerial, "--mac", unitMac, "--settings-version", "5"}), nullptr);
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    TarnMainWindow &window = *app.window;
    KL_EditSettings *edit = editUnit(app);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(QDir(work.path()).mkdir("exports"));
    const QString exported = work.filePath("exports/unit.kls");

    // Export: the unit's image, byte for byte.
    {
        BoxRecorder boxes;
        FileDialogAnswers dialogs({exported});
        window.ui->actionExport_Settings->trigger();
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_TRUE(boxes.requests.isEmpty());
    }
    ASSERT_EQ(readAll(exported), readAll(session.settingsFile));
    const QMap<quint16, QByteArray> unitValues = allValues();
    ASSERT_EQ(getQStringSettingValue(keySerial), unitSerial);
    const QString unitLocation = getQStringSettingValue(keyLocationName);

    // The web application's export reaches the same copy.
    ASSERT_NE(window.httpSrv, nullptr);
    QString fromWeb = work.filePath("exports/web.kls");
    emit window.httpSrv->sigExportSettingsFile(fromWeb);
    EXPECT_EQ(readAll(fromWeb), readAll(exported));

    // A second export to the same name replaces nothing and says so.
    {
        BoxRecorder boxes;
        FileDialogAnswers dialogs({exported});
        window.ui->actionExport_Settings->trigger();
        EXPECT_EQ(boxes.requests.size(), 1);
    }

    // The file now names another unit and location, and a channel of its own.
    editFile(exported, session.settingsFile, [] {
        ASSERT_TRUE(setQStringSetting(keySerial, QStringLiteral("OTHER0001"), false));
        ASSERT_TRUE(setQStringSetting(keyLocationName, QStringLiteral("Somewhere else"), false));
        ASSERT_TRUE(setQStringSetting(keyChannel0Name, QStringLiteral("Imported name"), false));
    });
    ASSERT_EQ(getQStringSettingValue(keySerial), unitSerial);

    // A bad file first: refused, nothing staged, the unit's image still open.
    const int stagedBefore = edit->stagedSettingsLst.size();
    const QString oversized = work.filePath("exports/big.kls");
    ASSERT_TRUE(writeFile(oversized, readAll(exported) + "x"));
    {
        BoxRecorder boxes;
        FileDialogAnswers dialogs({oversized});
        window.ui->actionImport_Settings->trigger();
        EXPECT_EQ(boxes.requests.size(), 1);
        EXPECT_FALSE(edit->lastImportSucceeded());
        EXPECT_EQ(edit->stagedSettingsLst.size(), stagedBefore);
        EXPECT_EQ(allValues(), unitValues);
    }

    // Import: no message, the file's values with the unit's identity, every group staged.
    {
        BoxRecorder boxes;
        FileDialogAnswers dialogs({exported});
        window.ui->actionImport_Settings->trigger();
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(dialogs.requests[0].dir, work.filePath("exports"));
        EXPECT_TRUE(boxes.requests.isEmpty());
    }
    ASSERT_TRUE(edit->lastImportSucceeded());
    EXPECT_GT(edit->stagedSettingsLst.size(), stagedBefore);
    const QMap<quint16, QByteArray> imported = allValues();
    ASSERT_EQ(imported.keys(), unitValues.keys());
    for (auto it = unitValues.cbegin(); it != unitValues.cend(); ++it) {
        if (it.key() == keyChannel0Name || it.key() == keySettingsChanged)
            continue;
        EXPECT_EQ(imported.value(it.key()), it.value()) << it.key();
    }
    EXPECT_EQ(getQStringSettingValue(keySerial), unitSerial);
    EXPECT_EQ(getQStringSettingValue(keyLocationName), unitLocation);
    EXPECT_EQ(getQStringSettingValue(keyChannel0Name), "Imported name");
    EXPECT_EQ(getUint8SettingValue(keySettingsChanged), 1);
    EXPECT_EQ(activeState(session).toStdString(), "KL_EditSettings");
}

// The image and every export hold the unit's login, only scrambled: they are the user's
// alone, whatever the umask.
TEST_F(SettingsFileRoadTest, TheImageAndItsExportsAreTheUsersAlone)
{
    struct UmaskKept
    {
        const mode_t before = ::umask(022);
        ~UmaskKept() { ::umask(before); }
    } umaskKept;
    ASSERT_NE(startUnit(88, {"--serial", unitSerial, "--mac", unitMac, "--settings-version", "5"}), nullptr);
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_NE(editUnit(app), nullptr);
    const QString folder = SettingsFiles::folder(app.session->applDataDir);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());
    ASSERT_EQ(request(client, "POST", "/settings/export", R"({"file":"web.kls"})").status, 200);
    const QString fromMenu = work.filePath("menu.kls");
    {
        BoxRecorder boxes;
        FileDialogAnswers dialogs({fromMenu});
        app.window->ui->actionExport_Settings->trigger();
        EXPECT_TRUE(boxes.requests.isEmpty());
    }
    for (const QString &file : {app.session->settingsFile, folder + "/web.kls", fromMenu}) {
        SCOPED_TRACE(file.toStdString());
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_size, off_t(BOARD_FLASH_SIZE));
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "mode " << std::oct << (st.st_mode & 07777);
    }
}

// The export folder is a folder of the user's own: a link at its place, to a folder
// elsewhere, is refused with its reason, and no export or import goes through it.
TEST_F(SettingsFileRoadTest, AnExportFolderThatIsALinkIsRefused)
{
    KL_EditSettings *edit = nullptr;
    QString folder;
    const std::unique_ptr<TarnApp> app = editAndExport(202, edit, folder);
    ASSERT_NE(edit, nullptr);
    const Session before = sessionOf(*edit);
    const QString elsewhere = work.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(writeFile(elsewhere + "/in.kls", readAll(folder + "/unit.kls")));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, folder));

    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());
    const struct {
        const char *route;
        const char *body;
    } requests[] = {{"/settings/export", R"({"file":"out.kls"})"}, {"/settings/import", R"({"file":"in.kls"})"}};
    for (const auto &r : requests) {
        SCOPED_TRACE(r.route);
        const tarntest::HttpAnswer answer = request(client, "POST", r.route, r.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(QJsonDocument::fromJson(answer.body).object().value("error").toString().contains("link"))
            << answer.body.toStdString();
    }
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"in.kls"});
    EXPECT_TRUE(QFileInfo(folder).isSymLink()) << "the user's link stays as it is";
    expectUnchanged(*edit, before);
}

// One bit of the record that holds channel 3's name flipped: the import would drop the
// record and program the channel blank. Refused from the menu and over the web, wherever
// the bit lies, with the store, its image and the staged frames as they were.
TEST_F(SettingsFileRoadTest, ADamagedSettingsFileIsRefusedAndChangesNothing)
{
    KL_EditSettings *edit = nullptr;
    QString folder;
    const std::unique_ptr<TarnApp> app = editAndExport(94, edit, folder);
    ASSERT_NE(edit, nullptr);
    UnitSession &session = *app->session;
    TarnMainWindow &window = *app->window;
    const QString exported = folder + "/unit.kls";
    const QByteArray good = readAll(exported);
    ASSERT_FALSE(getQStringSettingValue(keyChannel3Name).isEmpty());
    const int record = recordOffset(exported, edit->imageInUse(), keyChannel3Name);
    ASSERT_GT(record, 0);
    const Session before = sessionOf(*edit);

    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());
    const struct {
        const char *where;
        int offset;
        int bit;
    } flips[] = {
        {"written flag of the header", 0, 0}, // the slot would read as free
        {"class of the header", 0, 4},
        {"check byte of the header", 1, 0},
        {"key", 2, 0},
        {"first byte of the name", 4, 2},
        {"unused end of the name field", 40, 7},
    };
    for (const auto &flip : flips) {
        SCOPED_TRACE(flip.where);
        const QString damaged = folder + "/damaged.kls";
        QFile::remove(damaged);
        ASSERT_TRUE(writeFile(damaged, withBitFlipped(good, record + flip.offset, flip.bit)));

        EXPECT_EQ(importThroughMenu(window, damaged), 1);
        EXPECT_FALSE(edit->lastImportSucceeded());
        expectUnchanged(*edit, before);

        const tarntest::HttpAnswer answer = request(client, "POST", "/settings/import", R"({"file":"damaged.kls"})");
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(QJsonDocument::fromJson(answer.body).object().contains("error")) << answer.body.toStdString();
        expectUnchanged(*edit, before);
    }
    EXPECT_FALSE(getQStringSettingValue(keyChannel3Name).isEmpty());
    EXPECT_EQ(activeState(session).toStdString(), "KL_EditSettings");

    // The undamaged file still comes in.
    EXPECT_EQ(request(client, "POST", "/settings/import", R"({"file":"unit.kls"})").status, 200);
    EXPECT_TRUE(edit->lastImportSucceeded());
}

// Values that a request body could not set, in a file whose records are sound (their check
// bytes made anew): refused from the menu and over the web with the setting named, with the
// store, its image and the staged frames as they were. A value past its field is refused,
// never read as empty.
TEST_F(SettingsFileRoadTest, AValueTheWebWouldRefuseIsRefusedAndChangesNothing)
{
    KL_EditSettings *edit = nullptr;
    QString folder;
    const std::unique_ptr<TarnApp> app = editAndExport(201, edit, folder);
    ASSERT_NE(edit, nullptr);
    TarnMainWindow &window = *app->window;
    const QString exported = folder + "/unit.kls";
    const Session before = sessionOf(*edit);
    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());

    struct Case
    {
        const char *what;
        std::function<void()> craft;
        const char *setting;
    };
    const Case cases[] = {
        {"a data server address with a line break", [] { putRawRecord(3001, "data.example.com\r\nX: 1"); },
         "serverurl (key 3001)"},
        {"an Ethernet data port beyond 16 bits", [] { putRawIntegerRecord(2010, 99999); }, "serverPort (key 2010)"},
        {"an MQTT port of four bytes", [] { putRawIntegerRecord(3006, 0xFFFFFFFFu); }, "mqttport (key 3006)"},
        {"a temperature unit of 200", [] { putU8Key(1007, 200); }, "tempUnit (key 1007)"},
        {"the broadcast as static address", [] { putU8Key(2002, 0); putU32Key(2006, 0xFFFFFFFFu); },
         "ipaddr (key 2006)"},
        {"a data server address past its field", [] { putRawRecord(3001, QByteArray(92, 'a')); },
         "serverurl (key 3001)"},
        // The unit's channel 2 offers the contact and the voltage input only.
        {"a channel kind the hardware does not offer", [] { putU8Key(5107, 3); }, "ioType (key 5107)"},
        {"a PT100 pair where the hardware has none", [] { putU8Key(5107, 7); }, "ioType (key 5107)"},
        // Whole addresses as an older tool left them, with parts the unit has no field for.
        {"a data server address with user information", [] { putRawRecord(3001, "u:p@data.example.com/d"); },
         "serverurl (key 3001)"},
        {"a data server address with a fragment", [] { putRawRecord(3001, "data.example.com/d#top"); },
         "serverurl (key 3001)"},
        // A host the unit would take as it stands, which the unit does not hold.
        {"a percent-escaped data server host", [] { putTextKey(3001, "%68.example"); }, "serverurl (key 3001)"},
        // A number that a call-list entry without a name would not keep.
        {"a call-list number for an entry without a name", [] { putTextKey(4101, ""); putTextKey(4102, "0612345678"); },
         "telnr (key 4102)"},
        {"a number on the last entry of a list without a name",
         [] { putTextKey(4222, ""); putTextKey(4223, "0612345678"); }, "telnr (key 4223)"},
    };
    const QString crafted = folder + "/crafted.kls";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(crafted);
        ASSERT_TRUE(QFile::copy(exported, crafted));
        editFile(crafted, edit->imageInUse(), c.craft);
        const QByteArray craftedBytes = readAll(crafted);

        {
            BoxRecorder boxes;
            FileDialogAnswers dialogs({crafted});
            window.ui->actionImport_Settings->trigger();
            ASSERT_EQ(boxes.requests.size(), 1);
            EXPECT_TRUE(boxes.requests[0].text.contains(QLatin1String(c.setting))) << boxes.requests[0].text.toStdString();
        }
        EXPECT_FALSE(edit->lastImportSucceeded());
        expectUnchanged(*edit, before);

        const tarntest::HttpAnswer answer = request(client, "POST", "/settings/import", R"({"file":"crafted.kls"})");
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(QJsonDocument::fromJson(answer.body).object().value("error").toString().contains(QLatin1String(c.setting)))
            << answer.body.toStdString();
        expectUnchanged(*edit, before);
        EXPECT_TRUE(readAll(crafted) == craftedBytes);
    }
    EXPECT_EQ(request(client, "POST", "/settings/import", R"({"file":"unit.kls"})").status, 200);

    // A value that the unit itself holds (programmed by other means) in a form a body may
    // not set comes back in its own export.
    const Case held[] = {
        {"a number for an entry without a name", [] { ASSERT_TRUE(setQStringSetting(4101, QString(), true)); },
         "telnr (key 4102)"},
        {"a percent-escaped data server host",
         [] { ASSERT_TRUE(setQStringSetting(3001, QStringLiteral("%68.example"), true)); }, "serverurl (key 3001)"},
    };
    for (const Case &c : held) {
        SCOPED_TRACE(c.what);
        c.craft();
        QString own = folder + "/own.kls";
        QFile::remove(own);
        emit window.httpSrv->sigExportSettingsFile(own);
        ASSERT_EQ(readAll(own).size(), int(BOARD_FLASH_SIZE));
        const tarntest::HttpAnswer answer = request(client, "POST", "/settings/import", R"({"file":"own.kls"})");
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        EXPECT_TRUE(edit->lastImportSucceeded());
    }
    EXPECT_FALSE(getQStringSettingValue(4102).isEmpty());
    EXPECT_EQ(getQStringSettingValue(3001), QStringLiteral("%68.example"));
}

// A file that Tarn exported comes back whole in every settings version: after a
// programming has changed every group, the file exported before it is imported and
// programmed, and the unit holds what the file holds again.
TEST_F(SettingsFileRoadTest, AnExportedFileOfEveryVersionIsImportedAndProgrammedWhole)
{
    struct Unit
    {
        int version;
        QString mac;
        SimUnitProcess *process;
    };
    std::vector<Unit> setups;
    for (int version = 1; version <= 5; ++version) {
        const int host = 204 + version;
        const QString mac = QStringLiteral("02:AB:00:00:01:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
        SimUnitProcess *unit = startUnit(host, {"--serial", QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')),
                                                "--mac", mac, "--settings-version", QString::number(version)});
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->command("reboottime 300"));
        setups.push_back({version, mac, unit});
    }
    // The import keeps the unit's location name: the system group's change is another.
    std::vector<tarntest::GroupChange> changes = tarntest::everyGroupChange();
    for (tarntest::GroupChange &c : changes) {
        if (QByteArray(c.group) == "system") {
            c.body = R"({"textActive": "Programmed on"})";
            c.key = 1003;
        }
    }

    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    auto *edit = session.stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);
    const QString folder = SettingsFiles::folder(session.applDataDir);
    ASSERT_TRUE(SettingsFiles::makeFolder(folder));
    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());

    // As the web application selects a unit, which also ends the search for one programmed
    // before.
    const auto logIn = [&](const QString &unitMac) {
        if (!QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000))
            return false;
        const QByteArray target = "/selectLocation?mac=" + unitMac.toLatin1().replace(':', '_');
        return request(client, "POST", target, "{}").status == 200
            && QTest::qWaitFor([&] { return session.editSettingsState == edit && edit->settingsRead(); }, 15000);
    };
    // Programs what is staged; true once the unit has taken it and restarted, and Tarn is
    // back at the unit list.
    const auto program = [&](const Unit &u) {
        SimUnitProcess &unit = *u.process;
        const int closings = unit.countFrames(TP_COMMAND, u.version > 2 ? CMD_STOP_SETTINGS : CMD_REBOOT);
        const int restarts = unit.unparsedLines().count("rebooted");
        if (request(client, "POST", "/program/settings", "{}").status != 200)
            return false;
        if (u.version > 2) {
            // A unit of these versions restarts by itself; the simulated one is told to.
            if (!QTest::qWaitFor([&] { return unit.countFrames(TP_COMMAND, CMD_STOP_SETTINGS) > closings; }, 10000)
                || !QTest::qWaitFor([&] { return edit->programResultFlag() == 1; }, 5000) || !unit.command("reboot"))
                return false;
        } else if (!QTest::qWaitFor([&] { return unit.countFrames(TP_COMMAND, CMD_REBOOT) > closings; }, 10000)) {
            return false;
        }
        if (!QTest::qWaitFor([&] { return unit.unparsedLines().count("rebooted") > restarts; }, 5000))
            return false;
        session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
        return QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000);
    };

    // The file of each unit, then a programming of the changes; a unit programmed last is
    // left out of the list for a while, so each is taken up again only after the others.
    std::vector<QMap<quint16, QByteArray>> exported;
    for (const Unit &u : setups) {
        SCOPED_TRACE(u.version);
        ASSERT_TRUE(logIn(u.mac)) << "stuck in " << activeState(session).toStdString();
        QString file = folder + QStringLiteral("/version%1.kls").arg(u.version);
        emit app.window->httpSrv->sigExportSettingsFile(file);
        exported.push_back(fileValues(file, edit->imageInUse()));
        ASSERT_FALSE(exported.back().isEmpty());
        for (const tarntest::GroupChange &c : changes)
            ASSERT_TRUE(c.apply(*edit, c.body)) << c.group;
        ASSERT_TRUE(program(u)) << "stuck in " << activeState(session).toStdString();
        for (const tarntest::GroupChange &c : changes)
            ASSERT_NE(unitDump(*u.process).value(c.key), exported.back().value(c.key)) << c.group;
    }

    for (size_t i = 0; i < setups.size(); ++i) {
        const Unit &u = setups[i];
        SCOPED_TRACE(u.version);
        ASSERT_TRUE(logIn(u.mac)) << "stuck in " << activeState(session).toStdString();
        const QByteArray body = QStringLiteral(R"({"file":"version%1.kls"})").arg(u.version).toUtf8();
        const tarntest::HttpAnswer imported = request(client, "POST", "/settings/import", body);
        ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
        ASSERT_TRUE(program(u)) << "stuck in " << activeState(session).toStdString();

        // The unit holds the file's values, but for its own location name (which an import
        // keeps), the marks of the login and of a change, and Tarn's own mark of the edit
        // permission.
        const QMap<quint16, QByteArray> programmed = unitDump(*u.process);
        for (auto it = exported[i].cbegin(); it != exported[i].cend(); ++it) {
            if (it.key() == keyLocationName || it.key() == 1008 || it.key() == keySettingsChanged
                || it.key() == keyAllowEditFixedSettings)
                continue;
            EXPECT_EQ(programmed.value(it.key()).toHex().toStdString(), it.value().toHex().toStdString()) << it.key();
        }
    }
}

// After an import the store works on the import's copy. A later import that is refused
// leaves it there: the value changed since is still what the web shows, and the frames
// staged since are those of what it shows.
TEST_F(SettingsFileRoadTest, ARefusedImportLeavesTheSessionOnTheImageInUse)
{
    KL_EditSettings *edit = nullptr;
    QString folder;
    const std::unique_ptr<TarnApp> app = editAndExport(95, edit, folder);
    ASSERT_NE(edit, nullptr);
    TarnMainWindow &window = *app->window;
    const QString unitImage = app->session->settingsFile;
    const QString exported = folder + "/unit.kls";
    // A file of another hardware type, refused by the check.
    const QString other = folder + "/other.kls";
    ASSERT_TRUE(QFile::copy(exported, other));
    editFile(other, unitImage, [] { ASSERT_TRUE(setQStringSetting(KEY_HWTYPE, QStringLiteral("KLQ9-9999"), false)); });

    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());
    ASSERT_EQ(request(client, "POST", "/settings/import", R"({"file":"unit.kls"})").status, 200);
    const QString copy = edit->imageInUse();
    ASSERT_NE(copy, unitImage);
    // The import's values wait uncommitted; a refused check writes nothing of the image.
    const auto imageBytes = [&] {
        QFile file(copy);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray importedImage = imageBytes();
    ASSERT_EQ(request(client, "POST", "/settings/import", R"({"file":"other.kls"})").status, 400);
    EXPECT_TRUE(imageBytes() == importedImage) << "the refused check changed the image in use";

    // A value changed after the import.
    QJsonObject gprs = QJsonDocument::fromJson(request(client, "GET", "/settings/gprs").body).object();
    ASSERT_TRUE(gprs.contains("apn")) << QJsonDocument(gprs).toJson().toStdString();
    gprs["apn"] = "changed.apn";
    ASSERT_EQ(request(client, "PUT", "/settings/gprs", QJsonDocument(gprs).toJson()).status, 200);
    const auto shownApn = [&] {
        return QJsonDocument::fromJson(request(client, "GET", "/settings/gprs").body)
            .object()
            .value("apn")
            .toString()
            .toStdString();
    };
    ASSERT_EQ(shownApn(), "changed.apn");
    const QByteArray gprsFrame = settingsframes::gprs();
    ASSERT_EQ(edit->stagedSettingsLst.last(), gprsFrame);
    const Session before = sessionOf(*edit);

    // Refused over the web and from the menu.
    const tarntest::HttpAnswer refused = request(client, "POST", "/settings/import", R"({"file":"other.kls"})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.body.contains("\"hwtypeMismatch\": true")) << refused.body.toStdString();
    EXPECT_EQ(shownApn(), "changed.apn");
    EXPECT_EQ(edit->imageInUse(), copy);
    EXPECT_EQ(settingsframes::gprs(), gprsFrame);
    expectUnchanged(*edit, before);

    EXPECT_EQ(importThroughMenu(window, other), 1);
    EXPECT_EQ(shownApn(), "changed.apn");
    EXPECT_EQ(settingsframes::gprs(), gprsFrame);
    expectUnchanged(*edit, before);
}

// Copies of imported files are "_tarn" and a UUID in the temporary folder. At its start
// Tarn removes those that no running Tarn holds, and nothing else.
TEST_F(SettingsFileRoadTest, AStartRemovesTheCopiesThatNoRunningTarnHolds)
{
    const QDir temp = QDir::temp();
    const auto copyName = [] { return "_tarn" + QUuid::createUuid().toString(QUuid::WithoutBraces); };
    const QString killed = copyName();
    const QString killedWhileWritten = copyName() + ".part";
    const QString heldByAnother = copyName();
    const QString otherUsers = copyName();
    const QString link = copyName();
    const QString folder = copyName();
    const QStringList otherNames = {"_tarn", "_tarnnotauuid", copyName() + "x", copyName().toUpper(),
                                    copyName().mid(1)};
    for (const QString &name : QStringList{killed, killedWhileWritten, heldByAnother, otherUsers} + otherNames)
        ASSERT_TRUE(writeFile(temp.filePath(name), "image"));
    // Only where the test may give a file away (not in a user namespace of an ordinary user).
    const bool hasOtherUsers = ::chown(QFile::encodeName(temp.filePath(otherUsers)).constData(), 65534, 65534) == 0;
    ASSERT_TRUE(QFile::link(temp.filePath(killed), temp.filePath(link)));
    ASSERT_TRUE(temp.mkdir(folder));
    // A copy this process works on, made as an import makes it.
    QString why;
    const QString own = importcopies::make(temp.filePath(killed), 5, &why);
    ASSERT_FALSE(own.isEmpty()) << why.toStdString();

    // Another running program holds its copy.
    QProcess holder;
    holder.start("flock", {"--shared", temp.filePath(heldByAnother), "sleep", "60"});
    ASSERT_TRUE(holder.waitForStarted());
    const auto held = [&] {
        const int fd = ::open(QFile::encodeName(temp.filePath(heldByAnother)).constData(), O_RDONLY | O_CLOEXEC);
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    };
    ASSERT_TRUE(QTest::qWaitFor(held, 5000));

    {
        TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
        EXPECT_FALSE(temp.exists(killed));
        EXPECT_FALSE(temp.exists(killedWhileWritten));
        EXPECT_TRUE(temp.exists(heldByAnother));
        EXPECT_EQ(temp.exists(otherUsers), hasOtherUsers);
        EXPECT_TRUE(QFileInfo(temp.filePath(link)).isSymLink());
        EXPECT_TRUE(QFileInfo(temp.filePath(folder)).isDir());
        EXPECT_EQ(readAll(own), "image");
        for (const QString &name : otherNames)
            EXPECT_TRUE(temp.exists(name)) << name.toStdString();
    }
    holder.kill();
    holder.waitForFinished();
    QFile::remove(own);
}

TEST_F(SettingsFileRoadTest, TheFoundUnitGetsItsBatchFileAndOldOnesGo)
{
    ASSERT_NE(startUnit(93, {"--serial", "KL0000093", "--mac", unitMac}), nullptr);
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset), "-debug"});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 20000));
    ASSERT_TRUE(QDir(work.path()).mkdir("bat"));
    const QString folder = work.filePath("bat");
    ASSERT_TRUE(writeFile(folder + "/keep.bat", "keep"));
    ASSERT_TRUE(writeFile(folder + "/Update_GONE1_port_8082.bat", "old"));

    FileDialogAnswers dialogs({folder});
    app.window->ui->btGenBatFiles->click();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"Update_KL0000093_port_8081.bat", "keep.bat"}));
    EXPECT_EQ(readAll(folder + "/keep.bat"), "keep");
    EXPECT_EQ(readAll(folder + "/Update_KL0000093_port_8081.bat"),
              "rem serial: KL0000093\r\nRmup.exe -r PX-4.3.14-ZEP -u " + loopbackAddress(93).toLatin1() +
                  " -p 8081 -noipterm\r\n\r\npause\r\n\r\n");
}

} // namespace
