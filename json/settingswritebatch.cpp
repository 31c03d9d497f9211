/*
 * Holds the writes of one request in memory and brings them into the store in the order they were
 * added, undoing them at the first failure. apply() notes each key's previous state just before
 * writing it, and restore() relies on prior i belonging to write i. The two functions at the end
 * shape a number or text into the row's size for add().
 */
#include "json/settingswritebatch.h"

#include "store/dbstore.h"
#include "store/keyaccess.h"

#include <QString>

#include <string.h>

namespace {

const int noRecord = DBS_NOT_FOUND;

} // namespace

// A repeated key keeps its first position and takes the new bytes. With one write for each key,
// its prior is the state before the batch and not a value of the batch itself.
void SettingsWriteBatch::add(const SchemaEntry &row, const QByteArray &bytes)
{
    for (Write &write : m_writes) {
        if (write.key == row.key) {
            write.bytes = bytes;
            return;
        }
    }
    m_writes.append({row.key, row.type, bytes});
}

bool SettingsWriteBatch::contains(quint16 key) const
{
    for (const Write &write : m_writes) {
        if (write.key == key)
            return true;
    }
    return false;
}

bool SettingsWriteBatch::apply()
{
    QVector<Prior> priors;
    for (const Write &write : m_writes) {
        // The value before: a key that cannot be read (other than for having no value yet)
        // could not be put back, so it is not written.
        Prior prior{false, QByteArray(write.bytes.size(), '\0')};
        const int read = getNewKeyValue(write.key, prior.bytes.data(), static_cast<uint16_t>(prior.bytes.size()));
        if (read < 0 && read != noRecord) {
            restore(priors);
            return false;
        }
        prior.stored = read >= 0;
        priors.append(prior);
        QByteArray bytes = write.bytes;
        if (setKeyValue(write.key, bytes.data(), static_cast<uint16_t>(bytes.size())) < 0) {
            // A failed write may already have retired the key's pending value: put it back too.
            restore(priors);
            return false;
        }
    }
    return true;
}

// Works backwards, the latest write first. Deleted records call for one index rebuild at the end,
// not one each.
void SettingsWriteBatch::restore(const QVector<Prior> &priors) const
{
    bool removed = false;
    for (int i = priors.size() - 1; i >= 0; --i) {
        const Write &write = m_writes.at(i);
        const Prior &prior = priors.at(i);
        if (prior.stored) {
            QByteArray bytes = prior.bytes;
            setKeyValue(write.key, bytes.data(), static_cast<uint16_t>(bytes.size()));
        } else {
            // The key had no value: the record just written goes again.
            const int address = FindNewRecord(DBS_AREA_SETTINGS, write.key, write.type);
            if (address >= 0 && DeleteRecordAt(address) == 0)
                removed = true;
        }
    }
    if (removed)
        BuildIndex(DBS_AREA_SETTINGS);
}

// Only the low bytes are kept: 300 in a one-byte row becomes 44, so the range must be checked
// before. Negative numbers keep their two's complement bytes; a row of another size stays zero.
QByteArray numberBytes(const SchemaEntry &row, qint64 value)
{
    QByteArray bytes(row.size, '\0');
    if (row.size == 1) {
        const quint8 v = static_cast<quint8>(value);
        memcpy(bytes.data(), &v, 1);
    } else if (row.size == 2) {
        const quint16 v = static_cast<quint16>(value);
        memcpy(bytes.data(), &v, 2);
    } else if (row.size == 4) {
        const quint32 v = static_cast<quint32>(value);
        memcpy(bytes.data(), &v, 4);
    }
    return bytes;
}

QByteArray textBytes(const SchemaEntry &row, const QString &text)
{
    QByteArray bytes(row.size, '\0');
    // Without this return the length below would be -1, a huge size_t. A row of 8 bytes takes at
    // most 7 of text, so the last stays NUL.
    if (row.size == 0)
        return bytes;
    const QByteArray utf8 = text.toUtf8();
    memcpy(bytes.data(), utf8.constData(), static_cast<size_t>(qMin(utf8.size(), row.size - 1)));
    return bytes;
}
