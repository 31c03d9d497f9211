/*
 * Saves the raw values of a key range and later writes back those that changed. Both take() and
 * restore() walk the installed schema table, and restore() matches rows to saved values with a
 * single forward index, so the table must hold the same rows in the same order at both calls.
 */
#include "statemachine/editing/storesnapshot.h"

#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

namespace {

bool readNewest(const SchemaEntry &row, QByteArray &bytes)
{
    // The buffer starts as zeros, so the return value is what tells a stored zero from a key
    // without a value.
    bytes = QByteArray(row.size, '\0');
    return getNewKeyValue(row.key, bytes.data(), row.size) >= 0;
}

} // namespace

StoreSnapshot StoreSnapshot::take(uint16_t first, uint16_t last)
{
    StoreSnapshot snapshot;
    const SchemaEntry *table = altSettingsGetSchemaTable();
    const uint16_t rows = altSettingsGetSchemaCount();
    if (!table)
        return snapshot;
    snapshot.values.reserve(rows);
    for (uint16_t i = 0; i < rows; ++i) {
        const SchemaEntry &row = table[i];
        if (row.size == 0 || row.key < first || row.key > last)
            continue;
        Value value{row.key, false, {}};
        value.stored = readNewest(row, value.bytes);
        snapshot.values.append(value);
    }
    return snapshot;
}

bool StoreSnapshot::restore() const
{
    const SchemaEntry *table = altSettingsGetSchemaTable();
    const uint16_t rows = altSettingsGetSchemaCount();
    bool ok = true;
    bool written = false;
    int next = 0;
    for (uint16_t i = 0; table && i < rows && next < values.size(); ++i) {
        const SchemaEntry &row = table[i];
        // Rows that were not saved are passed over: with keys 10 and 12 saved, row 11 does not
        // move the index.
        if (row.size == 0 || row.key != values.at(next).key)
            continue;
        const Value &before = values.at(next++);
        QByteArray now;
        const bool storedNow = readNewest(row, now);
        // A key that had no value is left as the change made it: the store cannot take a
        // value back out, and its reads give zeros either way.
        if (!before.stored || (storedNow && now == before.bytes))
            continue;
        QByteArray bytes = before.bytes;
        // The write comes before "&& ok", so one failure does not keep the later keys from being
        // put back.
        ok = setKeyValue(row.key, bytes.data(), uint16_t(bytes.size())) >= 0 && ok;
        written = true;
    }
    if (written)
        DbStoreInit(0);
    return ok;
}
