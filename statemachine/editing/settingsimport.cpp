/*
 * Puts an imported copy in place of the store's open image while the connected unit keeps its
 * identity. KeptIdentity::read has to run while the unit's own image is still open, because it
 * reads through the store; takeOver then opens the copy, checks it and writes the identity over
 * the imported values. Refusals are returned as text, and an empty string means success.
 */
#include "statemachine/editing/settingsimport.h"

#include "json/calllistjson.h"
#include "json/importcheck.h"
#include "protocol/settingsmessages.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbstore.h"

#include <QFileInfo>

namespace settingsimport {

namespace {

constexpr uint16_t keyLocationName = 1001;

const uint16_t identityKeys[] = {KEY_SETTINGS_VERSION, KEY_MAC,         KEY_SERIAL,    KEY_FIXED_HWTYPE,
                                 KEY_VLKTYPE,          KEY_FIXED_HWREVISION, KEY_HWMODIFICATION, KEY_SWVERSION,
                                 KEY_SWSPECIAL,        KEY_NEW_SW_AVAILABLE, keyLocationName};

// Room for the largest value the identity holds.
constexpr int valueRoom = 1024;

} // namespace

QString unusableFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("no such file");
    if (!info.isFile())
        return QStringLiteral("not a regular file");
    if (!info.isReadable())
        return QStringLiteral("not readable");
    if (info.size() != qint64(BOARD_FLASH_SIZE))
        return QStringLiteral("not a settings image (%1 bytes)").arg(info.size());
    return {};
}

KeptIdentity KeptIdentity::read()
{
    KeptIdentity identity;
    for (const uint16_t key : identityKeys) {
        const SchemaEntry *row = nullptr;
        quint8 buffer[valueRoom] = {};
        getRawSetting(key, row, buffer, valueRoom);
        // The row decides whether a key is kept: without one there is no size to save the value
        // by.
        if (!row)
            continue;
        identity.values.append({key, QByteArray(reinterpret_cast<const char *>(buffer), row->size)});
    }
    // Taken now, since after takeOver the same call would answer for the imported hardware type.
    identity.kinds = allowedChannelKindsMap(getQStringSettingValue(KEY_HWTYPE));
    identity.numbers = namelessNumbersHeld(MemberSchema());
    return identity;
}

bool KeptIdentity::write() const
{
    bool ok = true;
    for (const Value &value : values) {
        // The call stands before "&& ok" so that the remaining values are still written after one
        // is refused.
        ok = setRawSetting(value.key, reinterpret_cast<const quint8 *>(value.bytes.constData()), value.bytes.size(),
                           false)
            && ok;
    }
    return ok;
}

QString takeOver(const QString &copy, const KeptIdentity &identity, const HeldSettings &held)
{
    if (!Board_Flash_Open(copy.toUtf8().constData(), 0))
        return QStringLiteral("cannot open the copy");
    // Checked before the full open, which would drop a damaged record and leave its key blank.
    DbStoreInit(1);
    const QString problem = settingsProblem(held, identity.channelKinds(), identity.namelessNumbers());
    if (!problem.isEmpty())
        return problem;
    // Just this status bit stops the import; other bits of the result are not looked at.
    if (DbStoreInit(0) & DBS_STATUS_SETTINGS_EMPTY)
        return QStringLiteral("the file holds no settings");
    if (!identity.write())
        return QStringLiteral("the unit's identity cannot be kept");
    // Commits the identity that write() left uncommitted. A refused value returns before this
    // point.
    DbStoreInit(0);
    return {};
}

} // namespace settingsimport
