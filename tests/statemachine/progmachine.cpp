/*
 * Prepares simulated units and production sessions for the programming tests, and compares what
 * the tool stored for a unit with what that unit holds. The comparison reopens the session's
 * settings file as the current store, reads it under the schema table of the given version, and
 * asks the unit process for its own values. Both sides become maps from key to hex text, with text
 * fields cut at their NUL, before they are compared.
 */
#include "tests/statemachine/progmachine.h"

#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/klproginit.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/waitselectkln.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "frame/tarnconstants.h"

namespace tarntest {

const QString prodMac = QStringLiteral("00:1A:2B:3C:4D:5E");

void setProduction(UnitSession &session)
{
    session.productionMode = true;
    session.prodMacAddress = prodMac;
    session.prodSerial = QStringLiteral("KL1540002");
    session.prodHwtype = QStringLiteral("KLR7500Q");
    session.prodVlktype = QStringLiteral("4200");
    session.prodHwrevision = QStringLiteral("3");
    session.prodHwmodification = QStringLiteral("1");
    session.prodSpecial = QStringLiteral("ab");
}

LoginUnit emptyUnit(int version, int host, const char *empty)
{
    LoginUnit setup;
    setup.settingsVersion = version;
    setup.host = host;
    setup.moreArguments = QStringList{"--empty", QString::fromLatin1(empty)};
    return setup;
}

QString frameAt(int type, int subtype)
{
    return QStringLiteral("%1 %2").arg(type).arg(subtype);
}

QString significant(quint16 key, const QString &hex)
{
    if (key != KEY_SERIAL && key != KEY_FIXED_HWTYPE && key != KEY_SWSPECIAL && key != KEY_SWVERSION)
        return hex;
    // Decoding first keeps the search on byte boundaries: hex "1001" contains "00" but no NUL
    // byte. For a text key, "616200ff" becomes "6162"; without a NUL the whole value stays.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')).toHex());
}

// Leaves this image and schema table current for later store reads. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value, so a failed open is recorded and the
// function carries on.
QMap<quint16, QString> toolImage(const QString &file, int version)
{
    EXPECT_TRUE(Board_Flash_Open(file.toLocal8Bit().constData(), 0)) << file.toStdString();
    DbStoreInit(1);
    uint16_t rows = 0;
    const SchemaEntry *table = schemaTableOfVersion(version, &rows);
    EXPECT_NE(table, nullptr);
    altSettingsSetSchemaTable(table, rows);
    return imageSettings();
}

QStringList toolImageDifferences(SimUnitProcess &unit, const UnitSession &session, int version, int *unitKeys)
{
    const QMap<quint16, QString> tool = toolImage(session.settingsFile, version);
    // unitKeys must point to an int. The count is taken before the write-allow key is left out, so
    // it can be one more than the keys compared.
    const QMap<quint16, QString> held = unitSettings(unit);
    *unitKeys = held.size();
    QMap<quint16, QString> mine, theirs;
    for (auto it = tool.begin(); it != tool.end(); ++it)
        mine.insert(it.key(), significant(it.key(), it.value()));
    // PUT_FIXED carries the write-allow flag of the session, not the stored key.
    mine.remove(KEY_ALLOW_EDIT_FIXED);
    // A key that only the unit holds, with a value other than zeros, gets no entry in mine and so
    // stays unmatched.
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it.key() != KEY_ALLOW_EDIT_FIXED)
            theirs.insert(it.key(), significant(it.key(), it.value()));
        // A key the tool holds no value for travels as zeros, and the unit keeps those.
        if (!tool.contains(it.key()) && it.value().count('0') == it.value().size())
            mine.insert(it.key(), it.value());
    }
    return settingsDifferences(mine, theirs);
}

} // namespace tarntest
