// Importing a settings file into the editing session: the store moves to a copy of the file
// with the connected unit's identity kept, every group is staged, and the copy of an earlier
// import is removed; a file that is missing, unreadable, cut short or blank changes nothing.
#include "tests/statemachine/editmachine.h"

#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/kleditsettings.h"
#include "store/boardflash.h"
#include "store/dbstore.h"
#include "tests/support/storeimage.h"

#include <QDir>
#include <QFile>

using namespace tarntest;

namespace {

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyServerUrl = 3001;
constexpr quint16 keyServerPort = 3002;
constexpr quint16 keyScriptPath = 3003;
constexpr quint16 keyApn = 8003;
const quint16 identityKeys[] = {KEY_SETTINGS_VERSION, KEY_MAC,       KEY_SERIAL,    KEY_FIXED_HWTYPE,
                                KEY_VLKTYPE,          KEY_FIXED_HWREVISION, KEY_HWMODIFICATION, KEY_SWVERSION,
                                KEY_SWSPECIAL,        KEY_NEW_SW_AVAILABLE, keyLocationName};

bool reopen(const QString &image)
{
    if (!Board_Flash_Open(image.toUtf8().constData(), 0))
        return false;
    DbStoreInit(0);
    return true;
}

class EditImportTest : public EditStateTest
{
protected:
    // A settings file of another unit, made from the open image: another identity, another
    // APN and a server address with a path. The open image is the same afterwards.
    QString otherUnitsFile(const QString &name)
    {
        const QString unitImage = currentImage();
        const QString path = work.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(unitImage, path));
        EXPECT_TRUE(reopen(path));
        const quint8 mac[6] = {0x02, 0x77, 0x77, 0x77, 0x77, 0x77};
        EXPECT_TRUE(setRawSetting(KEY_MAC, mac, 6, false));
        EXPECT_TRUE(setQStringSetting(KEY_SERIAL, QStringLiteral("KL7777777"), false));
        EXPECT_TRUE(setQStringSetting(KEY_SWVERSION, QStringLiteral("9.9.9"), false));
        EXPECT_TRUE(setQStringSetting(keyLocationName, QStringLiteral("Other place"), false));
        EXPECT_TRUE(setQStringSetting(keyApn, QStringLiteral("other.apn"), false));
        EXPECT_TRUE(setQStringSetting(keyServerUrl, QStringLiteral("other.example:8080/path"), false));
        DbStoreInit(0);
        EXPECT_TRUE(reopen(unitImage));
        return path;
    }

    QString currentImage() const
    {
        return m->discover->_tempFile.isEmpty() ? m->session->settingsFile : m->discover->_tempFile;
    }

    void start(int host)
    {
        LoginUnit setup;
        setup.host = host;
        m = std::make_unique<EditMachine>();
        ASSERT_TRUE(startEditing(unit, *m, setup));
        m->edit->stopGetStatus();
        ASSERT_TRUE(m->queueIdle());
    }

    SimUnitProcess unit;
    std::unique_ptr<EditMachine> m;
};

TEST_F(EditImportTest, AGoodFileBringsItsSettingsButKeepsTheUnitsIdentity)
{
    start(160);
    const QString file = otherUnitsFile(QStringLiteral("other.kls"));
    const QMap<quint16, QString> unitBefore = imageSettings();
    const int reloads = m->ui.reloads;

    m->edit->importSettings(file);
    ASSERT_TRUE(m->edit->lastImportSucceeded());
    const QMap<quint16, QString> imported = imageSettings();
    for (const quint16 key : identityKeys)
        EXPECT_EQ(imported.value(key).toStdString(), unitBefore.value(key).toStdString()) << key;
    EXPECT_EQ(getQStringSettingValue(keyApn).toStdString(), "other.apn");
    // The server address with a path is split before the server frame is built.
    EXPECT_EQ(getUint16SettingValue(keyServerPort), 8080);
    EXPECT_EQ(getQStringSettingValue(keyScriptPath).toStdString(), "/path");
    EXPECT_EQ(getUint8SettingValue(KEY_SETTINGS_CHANGED), 1);
    EXPECT_EQ(m->edit->stagedSettingsLst.size(), 21);
    EXPECT_EQ(m->ui.reloads, reloads + 1);
    const QString firstCopy = m->discover->_tempFile;
    EXPECT_TRUE(firstCopy.startsWith(QDir::tempPath() + "/_tarn")) << firstCopy.toStdString();
    EXPECT_TRUE(QFile::exists(firstCopy));
    EXPECT_TRUE(QFile::exists(file)); // the chosen file itself is left alone

    // A second import works on a new copy, removes the first and stages a second set.
    m->edit->importSettings(otherUnitsFile(QStringLiteral("again.kls")));
    ASSERT_TRUE(m->edit->lastImportSucceeded());
    EXPECT_EQ(m->edit->stagedSettingsLst.size(), 42);
    EXPECT_NE(m->discover->_tempFile, firstCopy);
    EXPECT_FALSE(QFile::exists(firstCopy));
    EXPECT_EQ(getQStringSettingValue(KEY_SERIAL).toStdString(), "KL0000001");

    // Leaving removes the copy.
    const QString secondCopy = m->discover->_tempFile;
    ASSERT_TRUE(m->post(StartNewDiscover));
    ASSERT_TRUE(m->reach("WaitSelectKLN"));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(secondCopy); }, 3000));
}

TEST_F(EditImportTest, AnUnusableFileChangesNothing)
{
    start(161);
    const QString good = otherUnitsFile(QStringLiteral("good.kls"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();
    goodFile.close();
    // The record of channel 3's name in the file: one bit of it flipped, or the record gone.
    ASSERT_TRUE(reopen(good));
    const int nameRecord = settingsRecordOffset(5306);
    ASSERT_TRUE(reopen(currentImage()));
    ASSERT_GT(nameRecord, 0);
    QByteArray damaged = bytes;
    damaged[nameRecord + 4] = char(damaged.at(nameRecord + 4) ^ 0x04);
    QByteArray withoutName = bytes;
    withoutName[nameRecord + 2] = 0; // key 0: a deleted record
    withoutName[nameRecord + 3] = 0;

    const auto write = [this](const QString &name, const QByteArray &content) {
        const QString path = work.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    };
    struct Case
    {
        const char *what;
        QString path;
    };
    const Case cases[] = {
        {"missing", work.filePath("missing.kls")},
        {"empty name", QString()},
        {"a folder", work.path()},
        {"cut short", write("short.kls", bytes.left(BOARD_FLASH_SIZE / 2))},
        {"one byte long", write("long.kls", bytes + 'x')},
        {"empty", write("empty.kls", QByteArray())},
        {"blank image", write("blank.kls", QByteArray(BOARD_FLASH_SIZE, char(0xFF)))},
        {"a damaged record", write("damaged.kls", damaged)},
        {"a setting without value", write("without.kls", withoutName)},
    };
    ASSERT_TRUE(m->edit->setGsm(R"({"pukcode": "13572468"})"));
    const QMap<quint16, QString> before = imageSettings();
    const QString image = currentImage();
    const int reloads = m->ui.reloads;
    const QStringList tempCopies = QDir::temp().entryList({"_tarn*"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m->edit->importSettings(c.path);
        EXPECT_FALSE(m->edit->lastImportSucceeded());
        EXPECT_EQ(currentImage(), image);
        EXPECT_TRUE(m->discover->_tempFile.isEmpty());
        const QStringList differences = settingsDifferences(before, imageSettings());
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        EXPECT_EQ(m->edit->stagedSettingsLst.size(), 1);
        EXPECT_EQ(m->ui.reloads, reloads);
        EXPECT_EQ(QDir::temp().entryList({"_tarn*"}), tempCopies);
        EXPECT_TRUE(m->ui.statusLines.last().startsWith("Import of settings failed")) << m->ui.statusLines.last().toStdString();
    }
    // The session goes on with its own image.
    EXPECT_TRUE(m->edit->setGsm(R"({"pukcode": "24681357"})"));
    EXPECT_EQ(getQStringSettingValue(9006).toStdString(), "24681357");
}

} // namespace
