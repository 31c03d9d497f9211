// Typed access to single settings by key number, in the types the Qt side works with.
// Getters read the newest value (committed or not); setters take a maximum and a commit
// flag (commit ends with DbStoreInit(0)). Functions named rtset... address the status
// area, all others the settings area through the installed schema table. GUI thread only.
#ifndef TARN_STORE_TYPEDSETTINGS_H
#define TARN_STORE_TYPEDSETTINGS_H

#include "store/dbschema.h"

#include <QString>
#include <QtGlobal>

// First family: entry receives the key's row (null for an unknown key), value the newest
// value (zero or empty when the read fails); true when the read succeeded.
bool getQStringSetting(quint16 key, const SchemaEntry *&entry, QString &value);
// buffer holds bufferSize bytes; it must have room for the schema size (else false, and
// the buffer is cleared).
bool getRawSetting(quint16 key, const SchemaEntry *&entry, quint8 *buffer, int bufferSize);
bool getUint8Setting(quint16 key, const SchemaEntry *&entry, quint8 &value);
bool rtsetGetUint8Setting(quint16 key, const SchemaEntry *&entry, quint8 &value);
bool getUint16Setting(quint16 key, const SchemaEntry *&entry, quint16 &value);
bool getInt16Setting(quint16 key, const SchemaEntry *&entry, qint16 &value);
bool getUint32Setting(quint16 key, const SchemaEntry *&entry, quint32 &value);
bool getInt32Setting(quint16 key, const SchemaEntry *&entry, qint32 &value);

// Second family: the newest value, 0 or an empty text when the read fails.
QString getQStringSettingValue(quint16 key);
QString rtsetGetQStringSettingValue(quint16 key);
// Fills buffer (bufferSize bytes, at least the schema size); false when the read fails.
bool getRawSettingValue(quint16 key, quint8 *buffer, int bufferSize);
quint8 getUint8SettingValue(quint16 key);
quint8 rtsetGetUint8SettingValue(quint16 key);
quint16 getUint16SettingValue(quint16 key);
quint16 rtsetGetUint16SettingValue(quint16 key);
// The 16-bit value zero-extended, as getUint16SettingValue.
quint16 getInt16SettingValue(quint16 key);
quint32 getUint32SettingValue(quint16 key);
quint32 rtsetGetUint32SettingValue(quint16 key);
qint32 getInt32SettingValue(quint16 key);

// Texts: refused (critical message "<function> valSz= <length>") unless shorter than the
// schema size in characters; the UTF-8 form is cut so that the field ends with a NUL.
bool setQStringSetting(quint16 key, const QString &text, bool commit);
bool rtsetSetQStringSetting(quint16 key, const QString &text, bool commit);
// Writes the schema size of bytes; count is the number of bytes at bytes, refused when
// it is smaller than the schema size.
bool setRawSetting(quint16 key, const quint8 *bytes, int count, bool commit);
bool rtsetSetRawSetting(quint16 key, const quint8 *bytes, int count, bool commit);

// Numbers: refused (critical message "<function> value= <value>") when the value is above
// max or outside the range of the stored type (a negative value is never stored into an
// unsigned key). With commit the store is committed, also after a failed write.
bool setUint8Setting(quint16 key, qint32 value, qint32 max, bool commit);
bool setUint16Setting(quint16 key, qint32 value, qint32 max, bool commit);
bool setInt16Setting(quint16 key, qint32 value, qint32 max, bool commit);
bool setUint32Setting(quint16 key, quint32 value, quint32 max, bool commit);
bool setInt32Setting(quint16 key, qint32 value, qint32 max, bool commit);
bool rtsetSetUint8Setting(quint16 key, qint32 value, qint32 max, bool commit);
bool rtsetSetUint16Setting(quint16 key, qint32 value, qint32 max, bool commit);
bool rtsetSetInt16Setting(quint16 key, qint32 value, qint32 max, bool commit);
bool rtsetSetUint32Setting(quint16 key, quint32 value, quint32 max, bool commit);
bool rtsetSetInt32Setting(quint16 key, qint32 value, qint32 max, bool commit);

// The unit's MAC address (mac, 65003) as "02:00:11:ff:d0:0a".
QString macAddressText();
// 0 to 3 from the third character of hwtype (65005): 'Q' 1, 'T' 2, 'R' 3, otherwise 0.
int hardwareKind();

// The stored form of a login password: text (NUL-terminated; at most len bytes of it are
// used) zero-padded to len bytes and scrambled with the protocol's seed, into dst (len
// bytes; may be the text's own storage).
void scramblePassword(quint8 *dst, const char *text, int len);
// The text held in len scrambled bytes; an empty text gives "0".
QString unscramblePassword(const quint8 *src, int len);

#endif
