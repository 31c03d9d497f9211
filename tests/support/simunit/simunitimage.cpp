/*
 * Creates the image a unit starts with, and sets, clears or compares the login password in it.
 * create opens a new flash file, installs the schema table and initialises the store before it
 * writes any setting, and gives up at the first step that fails. The password functions take no
 * image argument: they work on the one the store has open, so create has to come first.
 */
#include "simunitimage.h"

#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"

#include <cstring>

namespace {

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyPwdLogin = 1010;
constexpr int pwdLoginSize = 12;

// The stored form of a password text, or false for a text longer than 11 bytes.
bool storedForm(const QString &text, quint8 *stored)
{
    // The limit counts UTF-8 bytes, not characters: five letters of two bytes each make 10 and
    // fit, six make 12 and are refused.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() >= pwdLoginSize)
        return false;
    scramblePassword(stored, bytes.constData(), pwdLoginSize);
    return true;
}

} // namespace

bool storeLoginPassword(const QString &text)
{
    quint8 stored[pwdLoginSize] = {};
    // A text that is too long ends the expression before the write, so the old password stays.
    return storedForm(text, stored) && setRawSetting(keyPwdLogin, stored, pwdLoginSize, true);
}

bool clearLoginPassword()
{
    // These zeros are written directly, without passing through scramblePassword.
    const quint8 zeros[pwdLoginSize] = {};
    return setRawSetting(keyPwdLogin, zeros, pwdLoginSize, true);
}

bool loginPasswordIs(const QString &text)
{
    // Nothing is unscrambled here: the text is brought into its stored form and all twelve bytes
    // are compared. A text that is too long or a failed read counts as no match.
    quint8 expected[pwdLoginSize] = {};
    quint8 stored[pwdLoginSize] = {};
    return storedForm(text, expected) && getRawSettingValue(keyPwdLogin, stored, pwdLoginSize)
        && memcmp(expected, stored, pwdLoginSize) == 0;
}

bool SimUnitImage::create(const SimUnitConfig &config, QString *error)
{
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the image");
        return false;
    }
    // QTemporaryDir removes its folder when destroyed, so the image file lasts no longer than this
    // object.
    imagePath = dir.filePath(QStringLiteral("simunit.kls"));
    if (!Board_Flash_Open(imagePath.toLocal8Bit().constData(), 1)) {
        *error = QStringLiteral("cannot create the image %1").arg(imagePath);
        return false;
    }

    uint16_t rows = 0;
    const SchemaEntry *table = schemaTableOfVersion(config.settingsVersion, &rows);
    if (!table || altSettingsSetSchemaTable(table, rows) != 0) {
        *error = QStringLiteral("no schema table for settings version %1").arg(config.settingsVersion);
        return false;
    }
    altSettingsSetSchemaType(config.settingsVersion);
    DbStoreInit(0);

    quint8 mac[6];
    config.macBytes(mac);
    // A negative announcedVersion means that the unit announces its real version. With
    // settingsVersion 7 and announcedVersion 9, the key holds 9 while the schema table and the
    // factory defaults are still those of 7.
    const int announced = config.announcedVersion >= 0 ? config.announcedVersion : config.settingsVersion;
    // The chain stops at the first write that fails, so the later keys are then not attempted.
    const bool fixedOk = setUint8Setting(KEY_SETTINGS_VERSION, announced, 255, false)
        && setRawSetting(KEY_MAC, mac, 6, false) && setQStringSetting(KEY_SERIAL, config.serial, false)
        && setQStringSetting(KEY_FIXED_HWTYPE, config.hwtype, false)
        && setUint16Setting(KEY_VLKTYPE, config.vlktype, 65535, false)
        && setUint8Setting(KEY_FIXED_HWREVISION, config.hwrevision, 255, false)
        && setUint8Setting(KEY_HWMODIFICATION, config.hwmodification, 255, false)
        && setQStringSetting(KEY_SWVERSION, config.swversion, false)
        && setQStringSetting(KEY_SWSPECIAL, config.swspecial, false)
        && setUint8Setting(KEY_NEW_SW_AVAILABLE, 0, 255, true);
    if (!fixedOk) {
        *error = QStringLiteral("cannot write the fixed settings");
        return false;
    }
    if (!setFactorySettings(uint8_t(config.settingsVersion), QString(), 0)) {
        *error = QStringLiteral("cannot write the factory defaults");
        return false;
    }
    // Comes after the factory defaults, which could otherwise replace the configured name.
    if (!setQStringSetting(keyLocationName, config.location, true)) {
        *error = QStringLiteral("cannot write the location name");
        return false;
    }
    // Without a given password the field stays as the factory defaults left it.
    if (config.loginPasswordGiven && !storeLoginPassword(config.loginPassword)) {
        *error = QStringLiteral("cannot store the login password");
        return false;
    }
    return true;
}
