// A settings store image in a temporary folder, with the schema table of one settings
// version installed, plus small helpers to put and get raw values by key.
#ifndef TARN_TESTS_SETTINGS_STOREIMAGE_H
#define TARN_TESTS_SETTINGS_STOREIMAGE_H

#include "schemas/tables/schematables.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class StoreImage
{
public:
    StoreImage() { EXPECT_TRUE(m_dir.isValid()); }
    ~StoreImage() { DbStoreResetForTest(); }

    // Opens (recreates) image `name` and installs the table of `version` and the schema type.
    void open(const QString &name, int version)
    {
        uint16_t count = 0;
        const SchemaEntry *table = schemaTableOfVersion(version, &count);
        ASSERT_NE(table, nullptr);
        openWithTable(name, table, count, version);
    }

    // The path of image `name` in the image's folder.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    void openWithTable(const QString &name, const SchemaEntry *table, uint16_t count, int version)
    {
        const QByteArray path = m_dir.filePath(name).toLocal8Bit();
        ASSERT_EQ(Board_Flash_Open(path.constData(), 1), 1);
        ASSERT_EQ(altSettingsSetSchemaTable(table, count), 0);
        altSettingsSetSchemaType(version);
        DbStoreInit(0);
    }

private:
    QTemporaryDir m_dir;
};

inline void putU8Key(uint16_t key, uint8_t value)
{
    ASSERT_GE(setKeyValue(key, &value, 1), 0) << key;
}

inline void putU16Key(uint16_t key, uint16_t value)
{
    ASSERT_GE(setKeyValue(key, &value, 2), 0) << key;
}

inline void putU32Key(uint16_t key, uint32_t value)
{
    ASSERT_GE(setKeyValue(key, &value, 4), 0) << key;
}

inline void putTextKey(uint16_t key, const char *text)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    ASSERT_NE(row, nullptr) << key;
    std::vector<char> buffer(row->size, '\0');
    qstrncpy(buffer.data(), text, row->size);
    ASSERT_GE(setKeyValue(key, buffer.data(), row->size), 0) << key;
}

// The committed value of key in its schema size, empty when the key has no row or record.
inline QByteArray storedBytes(uint16_t key)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row)
        return QByteArray();
    QByteArray value(row->size, '\0');
    if (getKeyValue(key, value.data(), row->size) < 0)
        return QByteArray();
    return value;
}

inline uint32_t storedNumber(uint16_t key)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row)
        return 0xDEADBEEFu;
    uint32_t value = 0;
    if (row->size == 1) {
        uint8_t v = 0;
        getNewKeyValue(key, &v, 1);
        value = v;
    } else if (row->size == 2) {
        uint16_t v = 0;
        getNewKeyValue(key, &v, 2);
        value = v;
    } else {
        getNewKeyValue(key, &value, 4);
    }
    return value;
}

inline bool hasRecord(uint16_t key)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row)
        return false;
    QByteArray value(row->size, '\0');
    return getNewKeyValue(key, value.data(), row->size) >= 0;
}

// The image offset of the record that holds key's value in the open image, its committed
// record first; negative when there is none.
inline int settingsRecordOffset(uint16_t key)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row)
        return DBS_NOT_FOUND;
    const int old = FindOldRecord(DBS_AREA_SETTINGS, key, row->type);
    return old >= 0 ? old : FindNewRecord(DBS_AREA_SETTINGS, key, row->type);
}

// A record written past the typed setters, as a file edited by hand and signed anew would
// hold it (its check byte made for the bytes given): a text or raw bytes as they stand, an
// integer as the four bytes of its record, first byte first.
inline void putRawRecord(uint16_t key, const QByteArray &bytes)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    ASSERT_NE(row, nullptr) << key;
    ASSERT_EQ(WriteValue(DBS_AREA_SETTINGS, row->type, key, row->attr, bytes.constData(), uint32_t(bytes.size())), 0)
        << key;
}

inline void putRawIntegerRecord(uint16_t key, uint32_t bigEndian)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    ASSERT_NE(row, nullptr) << key;
    const uint8_t field[4] = {uint8_t(bigEndian >> 24), uint8_t(bigEndian >> 16), uint8_t(bigEndian >> 8),
                              uint8_t(bigEndian)};
    uint32_t value = 0;
    memcpy(&value, field, 4);
    const int written = row->type == SINT ? WriteValue_SINT(DBS_AREA_SETTINGS, key, row->attr, int32_t(value))
                                          : WriteValue_UINT(DBS_AREA_SETTINGS, key, row->attr, value);
    ASSERT_EQ(written, 0) << key;
}

// A copy of a version's table without the row of one key (for failing writes).
inline std::vector<SchemaEntry> tableWithoutKey(int version, uint16_t key)
{
    uint16_t count = 0;
    const SchemaEntry *table = schemaTableOfVersion(version, &count);
    std::vector<SchemaEntry> rows;
    for (uint16_t i = 0; i < count; ++i) {
        if (table[i].key != key)
            rows.push_back(table[i]);
    }
    return rows;
}

#endif
