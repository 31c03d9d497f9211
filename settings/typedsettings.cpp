/*
 * Gives typed reads and writes of single keys in two places, the settings area and the status
 * area. The public functions are thin wrappers that fix the area, the number type and the function
 * name shown in messages; the helpers in the unnamed namespace do the work. A call looks up the
 * key's schema row, which supplies the field size for texts and raw bytes, then reads or writes
 * the value and takes a negative result as failure. Setters can end with a commit, and some
 * refusals return before reaching it. The MAC address and hardware kind are built on these
 * getters, while the password pair works on plain bytes.
 */
#include "settings/typedsettings.h"

#include "protocol/klcpscrambler.h"
#include "store/dbstore.h"

#include <QByteArray>
#include <QDebug>

#include <limits>
#include <string.h>
#include <vector>

namespace {

const quint16 keyMac = 65003;
const quint16 keyHwtype = 65005;

// The widest field of any shipped table (STR_1020); texts and raw values are read into
// a local buffer of the schema size.
const int maxFieldSize = 1024;

// Selects the schema lookup and the read and write calls together, so a key is never looked up in
// one area and read or written in the other.
enum class Area { Settings, Status };

const SchemaEntry *entryOf(Area area, quint16 key)
{
    return area == Area::Settings ? altSettingsGetEntry(key) : rtsetGetEntry(key);
}

int readKey(Area area, quint16 key, void *buffer, quint16 size)
{
    return area == Area::Settings ? getNewKeyValue(key, buffer, size)
                                  : rtsetGetKeyValue(key, buffer, size);
}

int writeKey(Area area, quint16 key, void *data, quint16 size)
{
    return area == Area::Settings ? setKeyValue(key, data, size)
                                  : rtsetSetKeyValue(key, data, size);
}

// Setters call this after the write attempt, so a commit takes in the value just written along
// with earlier uncommitted ones.
void commitIf(bool commit)
{
    if (commit)
        DbStoreInit(0);
}

// T alone decides how many bytes are asked for; the row is only checked for existence. The
// caller's T must therefore match the type the key is stored with.
template <typename T>
bool readNumber(Area area, quint16 key, const SchemaEntry *&entry, T &value)
{
    entry = entryOf(area, key);
    value = 0;
    if (!entry)
        return false;
    T v = 0;
    const int result = readKey(area, key, &v, sizeof v);
    // A negative result yields 0 whatever the call left in v, so value is defined on each path.
    value = result >= 0 ? v : 0;
    return result >= 0;
}

template <typename T>
T numberValue(Area area, quint16 key)
{
    const SchemaEntry *entry = nullptr;
    T value = 0;
    readNumber(area, key, entry, value);
    return value;
}

// On failure value is empty, the same as for a stored empty text; only the return value tells the
// two apart.
bool readText(Area area, quint16 key, const SchemaEntry *&entry, QString &value)
{
    entry = entryOf(area, key);
    value.clear();
    if (!entry || entry->size == 0 || entry->size > maxFieldSize)
        return false;
    char buffer[maxFieldSize] = {};
    const int result = readKey(area, key, buffer, entry->size);
    if (result < 0)
        return false;
    // strnlen stops at the field size, so a field filled to its last byte without a NUL is still
    // read within bounds.
    value = QString::fromUtf8(buffer, static_cast<int>(strnlen(buffer, entry->size)));
    return true;
}

bool readRaw(Area area, quint16 key, const SchemaEntry *&entry, quint8 *buffer, int bufferSize)
{
    entry = entryOf(area, key);
    // Cleared before the checks, so the caller finds zeros even for an unknown key, and zeros
    // behind a field shorter than the buffer.
    if (buffer && bufferSize > 0)
        memset(buffer, 0, static_cast<size_t>(bufferSize));
    if (!entry || !buffer || entry->size == 0 || entry->size > bufferSize)
        return false;
    return readKey(area, key, buffer, entry->size) >= 0;
}

// Length in bytes of the longest prefix of utf8 that ends on a character boundary and is
// at most limit bytes long.
int utf8PrefixLength(const QByteArray &utf8, int limit)
{
    // A text of exactly limit bytes fits uncut. Past this line utf8 is longer than limit, which
    // makes at(limit) below a valid index.
    if (utf8.size() <= limit)
        return utf8.size();
    int n = limit;
    // Step back over continuation bytes (10xxxxxx) so no character is cut in two.
    while (n > 0 && (static_cast<quint8>(utf8.at(n)) & 0xC0) == 0x80)
        --n;
    // With "ab" and a three-byte character (5 bytes) and limit 3, byte 3 is a continuation byte
    // and byte 2 a lead byte, so n ends at 2 and just "ab" is kept.
    return n;
}

bool writeText(const char *function, Area area, quint16 key, const QString &text, bool commit)
{
    const SchemaEntry *entry = entryOf(area, key);
    if (!entry || entry->size == 0 || entry->size > maxFieldSize)
        return false;
    // Counts UTF-16 units, not bytes, so a text can pass here and still be cut below. Seven
    // two-byte characters pass for a field of 8, then the limit of 7 bytes steps back to 6 and
    // three characters are stored.
    if (text.size() >= entry->size) {
        qCritical() << function << "valSz=" << text.size();
        return false;
    }
    // Zero-filled, and at most size - 1 bytes are copied in, so the field ends with a NUL and
    // carries no leftovers behind the text.
    char buffer[maxFieldSize] = {};
    const QByteArray utf8 = text.toUtf8();
    memcpy(buffer, utf8.constData(), static_cast<size_t>(utf8PrefixLength(utf8, entry->size - 1)));
    const int result = writeKey(area, entry->key, buffer, entry->size);
    commitIf(commit);
    return result >= 0;
}

// Unlike a text refused by writeText, a refused raw value still reaches commitIf, so earlier
// uncommitted changes are committed even though the result is false.
bool writeRaw(Area area, quint16 key, const quint8 *bytes, int count, bool commit)
{
    const SchemaEntry *entry = entryOf(area, key);
    int result = -1;
    if (entry && bytes && entry->size > 0 && entry->size <= maxFieldSize && count >= entry->size) {
        quint8 buffer[maxFieldSize];
        // Exactly the schema size is copied; bytes beyond it are ignored. The local copy is needed
        // because writeKey takes a pointer to non-const data.
        memcpy(buffer, bytes, entry->size);
        result = writeKey(area, entry->key, buffer, entry->size);
    }
    commitIf(commit);
    return result >= 0;
}

// Range test of the numeric setters: above max (the caller's limit) or outside what the
// stored type can hold is refused before anything is looked up or written.
template <typename T, typename V>
bool writeNumber(const char *function, Area area, quint16 key, V value, V max, bool commit)
{
    // Compared as qint64 so that signs survive: for T = quint8, -1 stays below 0 instead of
    // wrapping to a large number, and 300 is refused even when max is 1000.
    const bool inType = static_cast<qint64>(value) >= static_cast<qint64>(std::numeric_limits<T>::min()) &&
                        static_cast<qint64>(value) <= static_cast<qint64>(std::numeric_limits<T>::max());
    if (value > max || !inType) {
        qCritical() << function << "value=" << value;
        return false;
    }
    const SchemaEntry *entry = entryOf(area, key);
    int result = -1;
    // An unknown key leaves result at -1 but still goes on to the commit; only a value out of
    // range returns without one.
    if (entry) {
        T v = static_cast<T>(value);
        result = writeKey(area, entry->key, &v, sizeof v);
    }
    commitIf(commit);
    return result >= 0;
}

} // namespace

bool getQStringSetting(quint16 key, const SchemaEntry *&entry, QString &value)
{
    return readText(Area::Settings, key, entry, value);
}

bool getRawSetting(quint16 key, const SchemaEntry *&entry, quint8 *buffer, int bufferSize)
{
    return readRaw(Area::Settings, key, entry, buffer, bufferSize);
}

bool getUint8Setting(quint16 key, const SchemaEntry *&entry, quint8 &value)
{
    return readNumber(Area::Settings, key, entry, value);
}

bool rtsetGetUint8Setting(quint16 key, const SchemaEntry *&entry, quint8 &value)
{
    return readNumber(Area::Status, key, entry, value);
}

bool getUint16Setting(quint16 key, const SchemaEntry *&entry, quint16 &value)
{
    return readNumber(Area::Settings, key, entry, value);
}

bool getInt16Setting(quint16 key, const SchemaEntry *&entry, qint16 &value)
{
    return readNumber(Area::Settings, key, entry, value);
}

bool getUint32Setting(quint16 key, const SchemaEntry *&entry, quint32 &value)
{
    return readNumber(Area::Settings, key, entry, value);
}

bool getInt32Setting(quint16 key, const SchemaEntry *&entry, qint32 &value)
{
    return readNumber(Area::Settings, key, entry, value);
}

QString getQStringSettingValue(quint16 key)
{
    const SchemaEntry *entry = nullptr;
    QString value;
    readText(Area::Settings, key, entry, value);
    return value;
}

QString rtsetGetQStringSettingValue(quint16 key)
{
    const SchemaEntry *entry = nullptr;
    QString value;
    readText(Area::Status, key, entry, value);
    return value;
}

bool getRawSettingValue(quint16 key, quint8 *buffer, int bufferSize)
{
    const SchemaEntry *entry = nullptr;
    return readRaw(Area::Settings, key, entry, buffer, bufferSize);
}

quint8 getUint8SettingValue(quint16 key)
{
    return numberValue<quint8>(Area::Settings, key);
}

quint8 rtsetGetUint8SettingValue(quint16 key)
{
    return numberValue<quint8>(Area::Status, key);
}

quint16 getUint16SettingValue(quint16 key)
{
    return numberValue<quint16>(Area::Settings, key);
}

quint16 rtsetGetUint16SettingValue(quint16 key)
{
    return numberValue<quint16>(Area::Status, key);
}

// Read as unsigned, so a stored -5 comes back as 65531. getInt16Setting delivers the signed value.
quint16 getInt16SettingValue(quint16 key)
{
    return numberValue<quint16>(Area::Settings, key);
}

quint32 getUint32SettingValue(quint16 key)
{
    return numberValue<quint32>(Area::Settings, key);
}

quint32 rtsetGetUint32SettingValue(quint16 key)
{
    return numberValue<quint32>(Area::Status, key);
}

qint32 getInt32SettingValue(quint16 key)
{
    return numberValue<qint32>(Area::Settings, key);
}

bool setQStringSetting(quint16 key, const QString &text, bool commit)
{
    return writeText("setQStringSetting", Area::Settings, key, text, commit);
}

bool rtsetSetQStringSetting(quint16 key, const QString &text, bool commit)
{
    return writeText("rtsetSetQStringSetting", Area::Status, key, text, commit);
}

bool setRawSetting(quint16 key, const quint8 *bytes, int count, bool commit)
{
    return writeRaw(Area::Settings, key, bytes, count, commit);
}

bool rtsetSetRawSetting(quint16 key, const quint8 *bytes, int count, bool commit)
{
    return writeRaw(Area::Status, key, bytes, count, commit);
}

// value is wider than the stored type on purpose of the range test: writeNumber sees the caller's
// number before it is narrowed to quint8.
bool setUint8Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<quint8>("setUint8Setting", Area::Settings, key, value, max, commit);
}

bool setUint16Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<quint16>("setUint16Setting", Area::Settings, key, value, max, commit);
}

bool setInt16Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<qint16>("setInt16Setting", Area::Settings, key, value, max, commit);
}

bool setUint32Setting(quint16 key, quint32 value, quint32 max, bool commit)
{
    return writeNumber<quint32>("setUint32Setting", Area::Settings, key, value, max, commit);
}

bool setInt32Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<qint32>("setInt32Setting", Area::Settings, key, value, max, commit);
}

bool rtsetSetUint8Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<quint8>("rtsetSetUint8Setting", Area::Status, key, value, max, commit);
}

bool rtsetSetUint16Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<quint16>("rtsetSetUint16Setting", Area::Status, key, value, max, commit);
}

bool rtsetSetInt16Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<qint16>("rtsetSetInt16Setting", Area::Status, key, value, max, commit);
}

bool rtsetSetUint32Setting(quint16 key, quint32 value, quint32 max, bool commit)
{
    return writeNumber<quint32>("rtsetSetUint32Setting", Area::Status, key, value, max, commit);
}

bool rtsetSetInt32Setting(quint16 key, qint32 value, qint32 max, bool commit)
{
    return writeNumber<qint32>("rtsetSetInt32Setting", Area::Status, key, value, max, commit);
}

QString macAddressText()
{
    // Sized for the widest field because readRaw refuses a buffer smaller than the schema size.
    // With an unknown key the bytes stay zero and the text is 00:00:00:00:00:00.
    quint8 mac[maxFieldSize] = {};
    getRawSettingValue(keyMac, mac, sizeof mac);
    QString text;
    for (int i = 0; i < 6; ++i) {
        if (i)
            text += QLatin1Char(':');
        // Two hex digits padded with a zero, so the byte 10 gives "0a" and the text keeps its
        // fixed length of 17.
        text += QStringLiteral("%1").arg(mac[i], 2, 16, QLatin1Char('0'));
    }
    return text;
}

int hardwareKind()
{
    const QString hwtype = getQStringSettingValue(keyHwtype);
    // Guards at(2) below; a failed read gives an empty text and so kind 0.
    if (hwtype.size() < 3)
        return 0;
    switch (hwtype.at(2).unicode()) {
    case 'Q':
        return 1;
    case 'T':
        return 2;
    case 'R':
        return 3;
    default:
        return 0;
    }
}

void scramblePassword(quint8 *dst, const char *text, int len)
{
    klcpScramblePassword(dst, text, len);
}

QString unscramblePassword(const quint8 *src, int len)
{
    if (!src || len <= 0)
        return QStringLiteral("0");
    // Unscrambled in a copy, so src stays as it is. The spare zero byte keeps the copy terminated
    // behind len bytes.
    std::vector<quint8> work(static_cast<size_t>(len) + 1, 0);
    memcpy(work.data(), src, static_cast<size_t>(len));
    klcpUnscrambleAlways(work.data(), static_cast<size_t>(len), klcpGetScrambleSeed());
    const char *plain = reinterpret_cast<const char *>(work.data());
    const QString text = QString::fromUtf8(plain, static_cast<int>(strnlen(plain, static_cast<size_t>(len))));
    // An empty result is replaced by "0", the same answer as for a null src or a length of 0 or
    // less.
    return text.isEmpty() ? QStringLiteral("0") : text;
}
