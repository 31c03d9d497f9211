/*
 * Strips the open image down to a few saved keys and, when the fixed settings are among what was
 * dropped, takes the PUT_FIXED that brings them. The keys are read from the old image first, then
 * the flash is recreated, the schema table installed and the keys written back. apply also decides
 * fixedEmpty, which addHandlers and putFixed rely on, so it has to run before addHandlers.
 */
#include "simunitempty.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace {

// What the firmware of a unit brings without any programming.
const quint16 firmwareKeys[] = {KEY_SETTINGS_VERSION, KEY_SWVERSION, KEY_SWSPECIAL, KEY_NEW_SW_AVAILABLE};
const quint16 fixedKeys[] = {KEY_ALLOW_EDIT_FIXED, KEY_SETTINGS_VERSION, KEY_MAC,        KEY_SERIAL,
                             KEY_FIXED_HWTYPE,     KEY_VLKTYPE,          KEY_FIXED_HWREVISION, KEY_HWMODIFICATION,
                             KEY_SWVERSION,        KEY_SWSPECIAL,        KEY_NEW_SW_AVAILABLE};

// Both arguments are evaluated before QByteArray copies buf, so the copy holds the finished
// packet.
QByteArray response(uint8_t code)
{
    uint8_t buf[KLCP_RESPONSE_SIZE];
    return QByteArray(reinterpret_cast<const char *>(buf), klcpBuildResponse(buf, code));
}

} // namespace

SimUnitEmpty::SimUnitEmpty(std::function<void(const QString &)> reportLine)
    : report(std::move(reportLine))
{
}

bool SimUnitEmpty::apply(SimUnitConfig &config, const QString &imagePath, QString *error)
{
    if (config.empty.isEmpty())
        return true;
    // Any other text that is not empty selects the case that keeps the fixed settings.
    fixedEmpty = config.empty == QLatin1String("fixed");
    QList<QPair<quint16, QByteArray>> kept;
    // Has to run while the old image is still open. A key that has no row in the schema or cannot
    // be read is skipped without an error, and the new image then lacks it.
    const auto keep = [&kept](quint16 key) {
        const SchemaEntry *row = altSettingsGetEntry(key);
        if (!row)
            return;
        QByteArray value(row->size, '\0');
        if (getRawSettingValue(key, reinterpret_cast<quint8 *>(value.data()), value.size()))
            kept.append({key, value});
    };
    if (fixedEmpty) {
        for (quint16 key : firmwareKeys)
            keep(key);
    } else {
        for (quint16 key : fixedKeys)
            keep(key);
    }

    // A fresh, erased image with only those keys.
    if (!Board_Flash_Open(imagePath.toLocal8Bit().constData(), 1)) {
        *error = QStringLiteral("cannot recreate the image %1").arg(imagePath);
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
    for (const auto &entry : kept) {
        if (!setRawSetting(entry.first, reinterpret_cast<const quint8 *>(entry.second.constData()),
                           entry.second.size(), false)) {
            *error = QStringLiteral("cannot write key %1").arg(entry.first);
            return false;
        }
    }
    DbStoreInit(0);
    config.dbStatus = fixedEmpty ? quint8(DBS_STATUS_FIXED_EMPTY) : quint8(DBS_STATUS_SETTINGS_EMPTY);
    return true;
}

void SimUnitEmpty::addHandlers(SimUnitDispatcher &dispatcher)
{
    // With fixed settings present no handler is added, and PUT_FIXED is left to whichever handler
    // is registered for it.
    if (!fixedEmpty)
        return;
    // The dispatcher stops at the first exact match, so this entry has to come before any other
    // for PUT_FIXED. It stays registered after the first programming and captures this, so the
    // object must outlive the dispatcher's use.
    dispatcher.add(TP_SETTINGS, PUT_FIXED, [this](const SimRequest &request) { return putFixed(request); });
}

SimReplies SimUnitEmpty::putFixed(const SimRequest &request)
{
    // An oversized frame is refused before anything is written, and fixedEmpty keeps its value for
    // the next attempt.
    if (request.length > int(KLCP_MAX_PACKET_SIZE))
        return {response(RESP_NACK)};
    // The first fixed settings are written whatever the frame allows; after that the unit
    // follows the frame's write-allow flag as any unit does.
    klcpKeyValGetSettingsFixed(request.packet, fixedEmpty ? 1 : 0);
    DbStoreInit(0);
    // Reported for the first programming alone; later frames find fixedEmpty false.
    if (fixedEmpty)
        report(QStringLiteral("fixed programmed"));
    fixedEmpty = false;
    return {response(RESP_ACK_PUT_FIXED)};
}
