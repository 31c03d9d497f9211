/*
 * Takes the settings version from the image that is open, which the caller must have opened
 * before, and puts that version's schema table in force.
 */
#include "statemachine/schemaversion.h"

#include "statemachine/states/discoverklns.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "store/dbschema.h"

#include <QLoggingCategory>

bool installStoredVersionSchema(DiscoverKLNs *discover, const QLoggingCategory &category, const QString &prefix)
{
    const quint8 version = getUint8SettingValue(KEY_SETTINGS_VERSION);
    // Set before the library is looked for, so the version stays set even when false is returned.
    // Without a discovery that is the outcome, since the library is reached through it.
    if (discover)
        discover->setSchemaType(version);
    else
        altSettingsSetSchemaType(version);
    qCDebug(category).noquote() << prefix << QStringLiteral("Load settings version %1").arg(version);
    if (!discover || !discover->_schemaLib) {
        qCCritical(category).noquote() << prefix << "no schema library";
        return false;
    }
    uint16_t count = 0;
    const SchemaEntry *table = discover->_schemaLib(version, &count);
    if (!table || altSettingsSetSchemaTable(table, count) != 0) {
        qCCritical(category).noquote() << prefix << "no schema table for settings version" << version;
        return false;
    }
    return true;
}
