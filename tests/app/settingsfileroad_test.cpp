// The settings file stretch of the user's road: with a simulated unit in the editing
// session, its settings are exported through the File menu and imported back, the unit
// keeping its identity and the file giving every other value; a bad file changes nothing.
// The modem-update batch files of the found unit are written and the old ones cleaned up.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"
#include "tests/app/approadtest.h"
#include "tests/desktop/filedialoganswers.h"
#include "tests/support/networkisolation.h"
#include "ui_tarnmainwindow.h"
#include "web/tarnhttpsrv.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QMap>
#include <QStateMachine>
#include <QTest>

namespace {

using approad::activeState;

const QString unitMac = QStringLiteral("02:AB:00:00:00:5C");
const QString unitSerial = QStringLiteral("KL0000092");
constexpr quint16 keyLocationName = 1001;
constexpr quint16 keySettingsChanged = 1009;
constexpr quint16 keySerial = 65004;
constexpr quint16 keyChannel0Name = 5006;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every settings value of the open image by key, as stored (a missing value is empty).
QMap<quint16, QByteArray> allValues()
{
    QMap<quint16, QByteArray> values;
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t row = 0; row < altSettingsGetSchemaCount(); ++row) {
        const SchemaEntry &entry = table[row];
        if (entry.attr == SCHEMA_ATTR_TERMINATOR || entry.size == 0)
            continue;
        QByteArray value(entry.size, '\0');
        if (getNewKeyValue(entry.key, value.data(), entry.size) < 0)
            value.clear();
        values.insert(entry.key, value);
    }
    return values;
}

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

class SettingsFileRoadTest : public AppRoadTest
{
protected:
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
