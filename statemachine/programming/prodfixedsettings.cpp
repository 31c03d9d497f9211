/*
 * Turns a session's production parameters into keys of the store. The parameters are copied out of
 * the session, then checked and converted as a whole by fixedValues before the first key is
 * touched. Each value then goes through writeKey, which fits it to its schema entry, and the first
 * failure ends the writing.
 */
#include "statemachine/programming/prodfixedsettings.h"

#include "frame/productionparams.h"
#include "frame/tarnconstants.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

#include <cstring>

namespace prodfixed {

namespace {

// One key in a buffer of exactly its schema size; numbers in host byte order.
bool writeKey(uint16_t key, const void *value, int valueSize)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row || valueSize > row->size)
        return false;
    // The zeroes pad a short value to the entry's full size: the text "AB" is 3 bytes with its
    // NUL, so in an entry of 16 the other 13 are zero.
    uint8_t buf[256] = {};
    if (row->size > int(sizeof(buf)))
        return false;
    memcpy(buf, value, size_t(valueSize));
    return setKeyValue(key, buf, row->size) >= 0;
}

// An entry of n bytes takes at most n - 1 bytes of text, a longer one is refused, not cut; an
// empty text still writes its NUL.
bool writeText(uint16_t key, const QByteArray &text)
{
    // With its terminating NUL.
    return writeKey(key, text.constData(), text.size() + 1);
}

} // namespace

ProductionParams paramsOf(const UnitSession &session)
{
    ProductionParams params;
    params.macAddress = session.prodMacAddress;
    params.serial = session.prodSerial;
    params.hwtype = session.prodHwtype;
    params.vlktype = session.prodVlktype;
    params.hwrevision = session.prodHwrevision;
    params.hwmodification = session.prodHwmodification;
    params.special = session.prodSpecial;
    params.customSettings = session.prodCustomSettings;
    return params;
}

bool storeFixedSettingsFmProdParams(const ProductionParams &params)
{
    const char *prefix = "TarnMain::storeFixedSettingsFmProdParams():";
    qCDebug(main_d).noquote() << prefix;
    ProductionFixedValues v;
    QString reason;
    if (!params.fixedValues(&v, &reason)) {
        qCCritical(main_d).noquote() << prefix << "Error! production parameters refused:" << reason;
        return false;
    }
    bool ok = writeKey(KEY_MAC, v.mac, 6);
    if (ok) {
        qCDebug(main_d).noquote() << prefix << QStringLiteral("serial=\"%1\"").arg(QString::fromUtf8(v.serial));
        ok = writeText(KEY_SERIAL, v.serial);
    }
    ok = ok && writeText(KEY_FIXED_HWTYPE, v.hwtype);
    ok = ok && writeKey(KEY_VLKTYPE, &v.vlktype, sizeof v.vlktype);
    ok = ok && writeKey(KEY_FIXED_HWREVISION, &v.hwrevision, sizeof v.hwrevision);
    ok = ok && writeKey(KEY_HWMODIFICATION, &v.hwmodification, sizeof v.hwmodification);
    ok = ok && writeText(KEY_SWSPECIAL, v.special);
    // Not guarded by ok: when KEY_VLKTYPE fails, the MAC, serial and hwtype written before it are
    // still committed.
    DbStoreInit(0);
    if (!ok)
        qCCritical(main_d).noquote() << prefix << "Error! set fixed settings";
    return ok;
}

} // namespace prodfixed
