#pragma once
// Reading a settings file with the store while the program has its own image open: the
// file's values and record offsets, the image open before open again afterwards.
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"
#include "tests/support/storeimage.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

namespace settingsimage {

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every settings value of the open image by key, as stored (a missing value is empty).
inline QMap<quint16, QByteArray> allValues()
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

// The image offset of the record that holds key in the settings file, read with the store;
// the image open before is open again afterwards.
inline int recordOffset(const QString &file, const QString &openImage, quint16 key)
{
    int offset = -1;
    if (Board_Flash_Open(file.toUtf8().constData(), 0) == 1) {
        DbStoreInit(1);
        offset = settingsRecordOffset(key);
    }
    Board_Flash_Open(openImage.toUtf8().constData(), 0);
    DbStoreInit(1);
    return offset;
}

// Every settings value of a settings file; the image open before is open again afterwards.
inline QMap<quint16, QByteArray> fileValues(const QString &file, const QString &openImage)
{
    QMap<quint16, QByteArray> values;
    if (Board_Flash_Open(file.toUtf8().constData(), 0) == 1) {
        DbStoreInit(1);
        values = allValues();
    }
    Board_Flash_Open(openImage.toUtf8().constData(), 0);
    DbStoreInit(1);
    return values;
}

} // namespace settingsimage
