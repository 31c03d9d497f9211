// Key access: values by key number, with the byte order and size checks of the schema
// rows; the system error table and the PIN helpers of the unit firmware.
#include <string.h>

#include "store/dbsinternal.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

namespace {

// Reads and writes values by key number in the settings and status areas, checked against the
// key's schema row. The public get and set functions choose a KeyArea and hand over to readKey or
// writeKey, which check the limit, the row and the exact size, convert integers to and from
// big-endian and pass the value to the store. The PIN helpers build on these calls and finish with
// DbStoreInit. The system error table is separate: it lives in RAM and does not touch the store.
const uint16_t settingsKeyLimit = 65013;   // reads below, writes up to 65012
const uint16_t statusKeyLimit = 8000;      // reads below, writes up to 7999
const uint16_t keyLoginActive = 1008;

struct KeyArea {
    int area;
    uint16_t limit;
    const char *readName;
    const char *writeName;
};

const KeyArea settingsArea = {DBS_AREA_SETTINGS, settingsKeyLimit, "getKeyValue", "setKeyValue"};
const KeyArea statusArea = {DBS_AREA_STATUS, statusKeyLimit, "rtsetGetKeyValue", "rtsetSetKeyValue"};

const SchemaEntry *rowOf(const KeyArea &a, uint16_t key)
{
    return a.area == DBS_AREA_STATUS ? rtsetGetEntry(key) : altSettingsGetEntry(key);
}

enum class SizeMessage { WithName, WithoutName };

// Zeroes the buffer before the checks, so a failed read leaves zeros and not the caller's earlier
// contents. size must equal the row's size exactly; a larger buffer is refused too. A negative
// result is an error.
int readKey(const KeyArea &a, const char *function, uint16_t key, void *buffer, uint16_t size,
            bool newestOnly, SizeMessage sizeMessage)
{
    if (buffer)
        memset(buffer, 0, size);
    if (key >= a.limit) {
        DBS_ERROR("%s Error ! invalid key=%d\r\n", function, key);
        return -1;
    }
    const SchemaEntry *row = rowOf(a, key);
    if (!row) {
        DBS_ERROR("%s Error ! unknown key=%d\r\n", function, key);
        return -1;
    }
    if (!buffer || size != row->size) {
        if (sizeMessage == SizeMessage::WithName)
            DBS_ERROR("%s Error ! invalid size=%d name=%.24s\r\n", function, size, row->name);
        else
            DBS_ERROR("%s Error ! invalid size=%d\r\n", function, size);
        return -1;
    }
    int result;
    if (row->type == SINT || row->type == UINT) {
        if (size != 1 && size != 2 && size != 4)
            return -1;
        // The login key is read as its newest value even through getKeyValue, so a pending write
        // shows at once.
        bool newest = newestOnly || (a.area == DBS_AREA_SETTINGS && row->type == UINT && key == keyLoginActive);
        uint8_t stored[4] = {0, 0, 0, 0};
        result = row->type == SINT ? ReadValue_SINT(a.area, key, stored, newest)
                                   : ReadValue_UINT(a.area, key, stored, newest);
        if (result >= 0) {
            uint32_t value = 0;
            // Undoes the layout of writeRow: with size 2 the stored bytes 12 34 00 00 give 0x1234,
            // and the two unused bytes are not looked at.
            for (uint16_t i = 0; i < size; ++i)
                value = (value << 8) | stored[i];
            if (size == 1) {
                *static_cast<uint8_t *>(buffer) = uint8_t(value);
            } else if (size == 2) {
                uint16_t v = uint16_t(value);
                memcpy(buffer, &v, 2);
            } else {
                memcpy(buffer, &value, 4);
            }
        }
    } else if (dbsIsTextType(row->type)) {
        if (row->type == STR_508 || row->type == STR_1020)
            DBS_ERROR("%s Error ! not supported type=%d\r\n", function, row->type);
        result = ReadValue(a.area, row->type, key, buffer, size, newestOnly);
        // NUL-ended within the field, and nothing of the slot's erased fill behind the text.
        char *text = static_cast<char *>(buffer);
        dbsCutText(text, size);
        size_t length = strnlen(text, size);
        memset(text + length, 0, size - length);
    } else if (dbsIsBinType(row->type)) {
        result = ReadValue(a.area, row->type, key, buffer, size, newestOnly);
    } else {
        result = -1;
    }
    if (result < 0)
        DBS_ERROR("%s Error ! %.24s, invalid result=%d\r\n", function, row->name, result);
    return result;
}

int writeRow(const KeyArea &a, const SchemaEntry *row, uint16_t key, void *data, uint16_t size)
{
    if (row->type == SINT || row->type == UINT) {
        uint32_t host = 0;
        if (size == 1)
            host = *static_cast<const uint8_t *>(data);
        else if (size == 2) {
            uint16_t v;
            memcpy(&v, data, 2);
            host = v;
        } else {
            memcpy(&host, data, 4);
        }
        // Big-endian, left-aligned in the 4-byte value field.
        uint8_t stored[4] = {0, 0, 0, 0};
        // With size 2 the value 0x1234 becomes 12 34 00 00; with size 1 the value 5 becomes 05 00
        // 00 00.
        for (uint16_t i = 0; i < size; ++i)
            stored[i] = uint8_t(host >> (8 * (size - 1 - i)));
        uint32_t value;
        memcpy(&value, stored, 4);
        return row->type == SINT ? WriteValue_SINT(a.area, key, row->attr, int32_t(value))
                                 : WriteValue_UINT(a.area, key, row->attr, value);
    }
    if (dbsIsTextType(row->type)) {
        const char *text = static_cast<const char *>(data);
        // strlen stays within the field because writeKey has already run dbsCutText on it.
        return WriteValue(a.area, row->type, key, row->attr, text, uint32_t(strlen(text)));
    }
    return WriteValue(a.area, row->type, key, row->attr, data, size);
}

// Returns 0 when written, 1 when unchanged, -2 for an unknown key or type, -5 for a null or
// wrongly sized value, or an error code from WriteValue. A text that fills its whole field is cut
// in the caller's own buffer, so data cannot be const.
int writeKey(const KeyArea &a, uint16_t key, void *data, uint16_t size)
{
    if (key >= a.limit)
        return -2;
    const SchemaEntry *row = rowOf(a, key);
    if (!row) {
        DBS_ERROR("%s Error ! unknown key=%d\r\n", a.writeName, key);
        return -2;
    }
    if (!data || size != row->size) {
        DBS_ERROR("%s Error ! invalid size=%d\r\n", a.writeName, size);
        return -5;
    }
    if ((row->type == SINT || row->type == UINT) && size != 1 && size != 2 && size != 4)
        return -5;
    if (!dbsIsTextType(row->type) && !dbsIsBinType(row->type) && row->type != SINT &&
        row->type != UINT)
        return -2;
    if (dbsIsTextType(row->type))
        dbsCutText(static_cast<char *>(data), size);

    int result = writeRow(a, row, key, data, size);
    if (result == DBS_NOT_FOUND && a.area == DBS_AREA_STATUS) {
        // Status values are written all through an editing session but compacted only on a
        // commit; when the area has filled up, compact it now and try once more.
        DBS_TRACE("%s: status area full, collecting\r\n", a.writeName);
        // The lock covers the compaction alone; the second write runs after it is released, and
        // its result is final.
        DbsLock();
        PromoteNewValues(DBS_AREA_STATUS);
        GarbageCollection(DBS_AREA_STATUS);
        DbsUnlock();
        result = writeRow(a, row, key, data, size);
    }
    if (row->type == STR_508 || row->type == STR_1020)
        DBS_ERROR("%s Error ! not supported type=%d\r\n", a.writeName, row->type);
    if (result < 0)
        DBS_ERROR("%s Error ! invalid write result=%d key=%d name=%.24s\r\n", a.writeName, result,
                  key, row->name);
    return result;
}

// A byte holds an id in its low 7 bits and the active flag in bit 7, so id 100 reads 100 when off
// and 228 when on. Ids must therefore stay below 128.
uint8_t sysErrors[SYS_ERROR_TABLE_SIZE];
uint8_t sysErrorCauses108 = 0;
const uint8_t sysErrorIds[SYS_ERROR_TABLE_SIZE] = {90, 100, 101, 107, 102, 103, 104, 105, 106, 108, 109, 110};
const uint8_t sysErrorActive = 0x80;

// Starts at 1 because slot 0 is set through sysErrorSetPowerFail; its id 90 is not found here, and
// sysErrorSet and sysErrorGet return 0 for it.
int sysErrorSlot(int id)
{
    for (int i = 1; i < SYS_ERROR_TABLE_SIZE; ++i)
        if ((sysErrors[i] & 0x7F) == id)
            return i;
    return -1;
}

// Fills the table during static initialisation; until then its bytes are 0 and none of the listed
// ids would be found.
struct SysErrorStart {
    SysErrorStart() { sysErrorInit(); }
} sysErrorStart;

// Stores a text of length 0 instead of deleting the key. The row supplies the exact size that
// setKeyValue asks for.
int writeEmptyText(uint16_t key)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row || row->size == 0 || row->size > DBS_MAX_SLOT_SIZE)
        return -2;
    char empty[DBS_MAX_SLOT_SIZE];
    memset(empty, 0, row->size);
    return setKeyValue(key, empty, row->size);
}

} // namespace

void dbsCutText(char *buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return;
    if (strnlen(buffer, size) < size)
        return;   // already ends within its field
    // Cut before the character that would cross the last byte: step back over UTF-8
    // continuation bytes to the character's first byte.
    uint32_t cut = size - 1;
    // With size 4 and the bytes 61 62 C3 A9, A9 is a continuation byte and C3 is not, so the cut
    // falls at 2 and "ab" remains. Cutting at 3 would leave half a character.
    while (cut > 0 && (uint8_t(buffer[cut]) & 0xC0) == 0x80)
        --cut;
    memset(buffer + cut, 0, size - cut);
}

int getKeyValue(uint16_t key, void *buffer, uint16_t size)
{
    return readKey(settingsArea, "getKeyValue", key, buffer, size, false, SizeMessage::WithName);
}

int getNewKeyValue(uint16_t key, void *buffer, uint16_t size)
{
    return readKey(settingsArea, "getNewKeyValue", key, buffer, size, true, SizeMessage::WithoutName);
}

int rtsetGetKeyValue(uint16_t key, void *buffer, uint16_t size)
{
    return readKey(statusArea, "rtsetGetKeyValue", key, buffer, size, true, SizeMessage::WithName);
}

int setKeyValue(uint16_t key, void *data, uint16_t size)
{
    return writeKey(settingsArea, key, data, size);
}

int rtsetSetKeyValue(uint16_t key, void *data, uint16_t size)
{
    return writeKey(statusArea, key, data, size);
}

int clearPinCode(void)
{
    int result = writeEmptyText(9004);
    // Runs even when the write failed; the caller still gets the result of the write.
    DbStoreInit(0);
    return result;
}

int clearPukCode(void)
{
    int result = writeEmptyText(9006);
    DbStoreInit(0);
    return result;
}

int acceptNewPinCode(void)
{
    const SchemaEntry *newPinRow = altSettingsGetEntry(9005);
    const SchemaEntry *pinRow = altSettingsGetEntry(9004);
    int result = -2;
    if (newPinRow && pinRow && newPinRow->size <= DBS_MAX_SLOT_SIZE && pinRow->size <= DBS_MAX_SLOT_SIZE) {
        char newPin[DBS_MAX_SLOT_SIZE];
        char pin[DBS_MAX_SLOT_SIZE];
        result = getKeyValue(9005, newPin, newPinRow->size);
        if (result >= 0) {
            memset(pin, 0, pinRow->size);
            // strncpy pads a short PIN with zeros. If the field of 9004 is the shorter one and the
            // copy fills it, setKeyValue cuts the text so that it ends inside the field.
            strncpy(pin, newPin, pinRow->size);
            result = setKeyValue(9004, pin, pinRow->size);
        }
        // 9005 is emptied only after 9004 has taken the value, so a failed write does not lose the
        // new PIN.
        if (result >= 0)
            result = writeEmptyText(9005);
    }
    DbStoreInit(0);
    return result;
}

void sysErrorInit(void)
{
    memcpy(sysErrors, sysErrorIds, sizeof sysErrors);
    sysErrorCauses108 = 0;
}

// Hands out the live array, flag bits included, so changes made through the pointer change the
// table itself.
uint8_t *sysErrorTable(void)
{
    return sysErrors;
}

void sysErrorSetPowerFail(int on)
{
    sysErrors[0] = uint8_t((sysErrors[0] & 0x7F) | ((on & 1) ? sysErrorActive : 0));
}

int sysErrorSet(int id, int on, int cause)
{
    int i = sysErrorSlot(id);
    if (i < 0)
        return 0;
    bool active;
    // Several causes share the flag of id 108. With causes 0 and 2 on the mask is 5; clearing
    // cause 0 leaves 4 and the error stays active, and clearing cause 2 gives 0 and ends it. For
    // the other ids cause is ignored.
    if (id == 108) {
        uint8_t bit = uint8_t(1u << (unsigned(cause) % 32u));   // causes above 7 fall outside the mask
        if (on)
            sysErrorCauses108 = uint8_t(sysErrorCauses108 | bit);
        else
            sysErrorCauses108 = uint8_t(sysErrorCauses108 & ~bit);
        active = sysErrorCauses108 != 0;
    } else {
        active = (on & 1) != 0;
    }
    sysErrors[i] = uint8_t((sysErrors[i] & 0x7F) | (active ? sysErrorActive : 0));
    return 1;
}

// Returns 0 both for an inactive error and for an id that the lookup does not find.
int sysErrorGet(int id)
{
    int i = sysErrorSlot(id);
    return i < 0 ? 0 : (sysErrors[i] & sysErrorActive) ? 1 : 0;
}
