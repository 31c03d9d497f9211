// Reading and writing one key's value: ReadValue, WriteValue, the record check and the
// typed wrappers.
#include <string.h>

#include "store/boardflash.h"
#include "store/dbsinternal.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

namespace {

// Stores a key's value as a fresh record in a free slot and reads it by looking the key up as an
// old (committed) or new (pending) record. WriteValue builds the slot in RAM, writes the body
// before the header, retires the previous new record along the way, checks the CRC and then points
// the index at the result. ReadValue chooses between the two records and copies the value
// according to its type. settingsChanged is shared state: WriteValue raises it and
// dbsResetValueState clears it.
bool settingsChanged = false;

// Deletes in place by zeroing the header except for the class bits, from which the slot size still
// follows. The index is not touched here.
int deletedHeaderWrite(int address, int cls)
{
    uint8_t deleted[DBS_HEADER_SIZE] = {uint8_t(cls << DBS_HDR_CLASS_SHIFT), 0, 0, 0};
    // Key high byte first: a delete cut off after it leaves a key below 256, which no table
    // holds, instead of another valid key.
    if (!Board_Flash_WriteData(uint32_t(address) + 3, &deleted[3], 1))
        return DBS_ERR_FLASH;
    return Board_Flash_WriteData(uint32_t(address), deleted, DBS_HEADER_SIZE) ? 0 : DBS_ERR_FLASH;
}

// Points the key's index entry at what the previous new record has become: an old record,
// or no record of the key any more; unchanged when the write did not reach it.
void followPreviousRecord(int area, uint16_t row, int address, uint16_t key)
{
    uint8_t header[DBS_HEADER_SIZE];
    dbsReadHeader(address, header);
    if (!dbsHeaderWritten(header) || dbsHeaderKey(header) != key) {
        dbsIndexForget(area, row, 0);
    } else if (!dbsHeaderIsNew(header)) {
        dbsIndexPoint(area, row, 1, address);
        dbsIndexForget(area, row, 0);
    }
}

void traceWrite(uint16_t key, int type, const void *data, uint32_t length, int oldAddress,
                int newAddress, int freeAddress)
{
    if (key == 1008) {
        uint32_t value = 0;
        if (type == SINT || type == UINT)
            memcpy(&value, data, 4);
        DBS_TRACE("Non de dieu, weer een SET_SYS_LOGINACTIVE write: %u OLD:%d NEW:%d FREE:%d\r\n",
                  value, oldAddress != 0, newAddress != 0, freeAddress != 0);
    } else if (key == 4101 && (dbsIsTextType(type) || dbsIsBinType(type))) {
        DBS_TRACE("4101: %.*s\r\n", int(length), static_cast<const char *>(data));
    }
}

} // namespace

int DbsSettingsChanged(void)
{
    return settingsChanged ? 1 : 0;
}

void dbsResetValueState(void)
{
    settingsChanged = false;
}

int DeleteRecordAt(int address)
{
    // A not-found address counts as done, so the result of a Find function can be passed straight
    // in.
    if (address < 0)
        return 0;
    uint8_t header[DBS_HEADER_SIZE];
    if (!dbsReadHeader(address, header))
        return DBS_ERR_FLASH;
    return deletedHeaderWrite(address, dbsHeaderClass(header));
}

// Has a side effect: a record that fails its CRC is marked deleted. GARBAGE and FREE slots and an
// unreadable header also give 0, but are left alone.
int RecordHasValidCRC(int address)
{
    uint8_t header[DBS_HEADER_SIZE];
    if (!dbsReadHeader(address, header))
        return 0;
    int cls = dbsHeaderClass(header);
    if (cls == GARBAGE || cls == FREE)
        return 0;
    if (dbsRecordCrcMatches(address, header))
        return 1;
    DBS_ERROR("Error (RecordHasValidCRC) invalid CRC detected\r\n");
    deletedHeaderWrite(address, cls);
    return 0;
}

// Returns 1 for an integer, the number of bytes read for a text (not its length), the stored
// length for a binary value, or a negative code. With an old record A and a pending record B,
// newestOnly 0 reads A and 1 reads B; if only one of them exists, both calls read that one.
int ReadValue(int area, int type, uint16_t key, void *buffer, uint32_t length, int newestOnly)
{
    int cls = dbsClassOfType(type);
    if (SlotSizeOfType(type) <= 0) {
        DBS_ERROR("%s\r\n", "ReadValue");
        return DBS_NOT_FOUND;
    }
    int address = DBS_NOT_FOUND;
    if (!newestOnly)
        address = FindOldRecord(area, key, cls);
    if (address < 0)
        address = FindNewRecord(area, key, cls);
    // A lone old record (its new record failed its check at promotion, or a write was cut
    // off) is the key's current value, also for a read of the newest value.
    if (address < 0 && newestOnly)
        address = FindOldRecord(area, key, cls);
    if (address < 0) {
        DBS_ERROR("%s: Error key not found! key=%d\r\n", "ReadValue", key);
        return DBS_NOT_FOUND;
    }
    uint8_t header[DBS_HEADER_SIZE];
    if (!dbsReadHeader(address, header))
        return DBS_ERR_FLASH;
    // An address may come from the index, so the key in flash is checked before its bytes are
    // handed out as this key's value.
    if (dbsHeaderKey(header) != key) {
        DBS_ERROR("Error (ReadValue) flash key differs from requested key!\r\n");
        return DBS_ERR_OTHER_KEY;
    }
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint32_t body = uint32_t(address) + DBS_HEADER_SIZE;
    int recordClass = dbsHeaderClass(header);
    if (recordClass == SINT || recordClass == UINT) {
        uint32_t n = length < 4 ? length : 4;
        // A failed flash read is an error, never the value 0.
        return Board_Flash_ReadData(body, out, n) ? 1 : DBS_ERR_FLASH;
    }
    // The room comes from the class in the record's own header, so a longer requested type cannot
    // make the read run on into the next slot.
    int recordSlot = SlotSizeOfType(recordClass);
    if (recordSlot <= 0)
        return DBS_NOT_FOUND;
    uint32_t room = uint32_t(recordSlot) - DBS_HEADER_SIZE;
    if (dbsIsTextType(type)) {
        uint32_t n = length < room ? length : room;
        memset(out, 0, length);
        if (!Board_Flash_ReadData(body, out, n)) {
            memset(out, 0, length);
            return DBS_ERR_FLASH;
        }
        // The ending NUL must be among the bytes read: a 10-character text needs a length of at
        // least 11. With 10 the caller gets a cleared buffer and an error, not a cut text.
        if (memchr(out, 0, n))
            return int(n);
        memset(out, 0, length);
        DBS_ERROR("Error (ReadValue) output buffer to small!\r\n");
        return DBS_ERR_BUFFER;
    }
    if (dbsIsBinType(type)) {
        uint32_t prefix = uint32_t(dbsLengthPrefixSize(type));
        uint32_t storedLength;
        if (!dbsReadStoredLength(address, int(prefix), &storedLength))
            return DBS_ERR_FLASH;
        memset(out, 0, length);
        // Two limits apply: the caller's buffer, and the slot itself, which catches a damaged
        // stored length.
        if (storedLength > length || storedLength + prefix > room) {
            DBS_ERROR("Error (ReadValue) output buffer to small!\r\n");
            return DBS_ERR_BUFFER;
        }
        if (!Board_Flash_ReadData(body + prefix, out, storedLength)) {
            memset(out, 0, length);
            return DBS_ERR_FLASH;
        }
        return int(storedLength);
    }
    DBS_ERROR("%s\r\n", "ReadValue");
    return DBS_NOT_FOUND;
}

// Returns 0 when a record was written, 1 when the new record already holds this value, and a
// negative code on failure. The key needs a schema row because the index is kept by row, and a
// free slot must exist even if the value turns out to be unchanged.
int WriteValue(int area, int type, uint16_t key, uint8_t attribute, const void *data,
               uint32_t length)
{
    int slotSize = SlotSizeOfType(type);
    if (slotSize <= 0 || !data)
        return DBS_NOT_FOUND;
    uint16_t row;
    if (!dbsRowOf(area, key, &row)) {
        DBS_ERROR("%s: Error key has no schema row! key=%d\r\n", "WriteValue", key);
        return DBS_ERR_NO_ROW;
    }
    int cls = dbsClassOfType(type);
    int oldAddress = FindOldRecord(area, key, type);
    int newAddress = FindNewRecord(area, key, type);
    int freeAddress = FindFreeRecordAddress(area, type);
    traceWrite(key, type, data, length, oldAddress, newAddress, freeAddress);
    if (freeAddress < 0) {
        DBS_ERROR("Error (WriteValue) no free space found!\r\n");
        return DBS_NOT_FOUND;
    }
    // A text must be as long as said before it is compared (the comparison covers its NUL).
    if (dbsIsTextType(type) && strnlen(static_cast<const char *>(data), size_t(length) + 1) != length)
        return DBS_ERR_LENGTH;
    uint32_t compareLength = (type == SINT || type == UINT) ? 4 : length;
    // Only the new record is compared; a value equal to the old record is still written as a new
    // one.
    if (newAddress >= 0 && RecordCompare(newAddress, type, key, data, compareLength) == 0)
        return 1;

    // Compose the whole slot: header, value, erased fill.
    uint8_t slot[DBS_MAX_SLOT_SIZE];
    memset(slot, BOARD_FLASH_ERASED, size_t(slotSize));
    uint32_t room = uint32_t(slotSize) - DBS_HEADER_SIZE;
    slot[0] = uint8_t((cls << DBS_HDR_CLASS_SHIFT) | ((attribute & 1) ? DBS_HDR_ATTR : 0) |
                      (type > 20 ? DBS_HDR_LENPREFIX : 0) | DBS_HDR_NEW);
    slot[2] = uint8_t(key);
    slot[3] = uint8_t(key >> 8);
    // The CRC starts with the two key bytes and goes on over the value. The flag byte slot[0] is
    // not fed in, so clearing DBS_HDR_NEW later turns the record old without spoiling its check.
    int crc = Crc8(0, &slot[2], 2);
    uint8_t *body = slot + DBS_HEADER_SIZE;
    if (type == SINT || type == UINT) {
        memcpy(body, data, 4);
        crc = Crc8(crc, data, 4);
    } else if (dbsIsTextType(type)) {
        const char *text = static_cast<const char *>(data);
        // The NUL takes up a byte of the slot and is covered by the CRC, so the longest text is
        // room - 1 characters.
        if (length + 1 > room)
            return DBS_ERR_TOO_LONG;
        memcpy(body, text, length + 1);
        crc = RecordCrc(crc, type, text, length + 1);
    } else {
        uint32_t prefix = uint32_t(dbsLengthPrefixSize(type));
        if (length > room - prefix)
            return DBS_ERR_TOO_LONG;
        // Low byte first: with a two-byte prefix a length of 300 (0x012C) is stored as 2C 01.
        body[0] = uint8_t(length);
        if (prefix == 2)
            body[1] = uint8_t(length >> 8);
        memcpy(body + prefix, data, length);
        crc = RecordCrc(crc, type, data, length);
    }
    slot[1] = uint8_t(crc);

    // Writes to the status area and to keys 1008 to 1010 do not count as a change. The flag goes
    // up before flash is written, so it also stands after a write that fails, and the message
    // appears once until the flag is reset.
    if (!settingsChanged && area != DBS_AREA_STATUS && key != 1008 && key != 1009 && key != 1010) {
        DBS_ERROR("%s: value changed key=%d!\r\n", "WriteValue", key);
        settingsChanged = true;
    }

    // Two writes. The first puts in the new record's body and retires the previous pending
    // record: a lone record turns old and goes on standing for the key; next to an old record
    // (the committed value) it loses its key's high byte, leaving a key no table holds. The
    // second puts in the new record's header and completes that delete. So a write cut off at
    // any byte leaves the key at most one old and one new record, the new one complete.
    bool replacesPending = newAddress >= 0 && oldAddress >= 0;
    uint8_t previous[DBS_HEADER_SIZE];
    // Read before anything is staged, because the flags and class are still needed after this
    // header has been partly overwritten.
    if (newAddress >= 0 && !dbsReadHeader(newAddress, previous))
        return DBS_ERR_FLASH;
    // The stage calls below stand left of the &&, and the span is written whatever staged says, so
    // an early failure skips none of them but is still remembered.
    bool staged = Board_Flash_StageData(uint32_t(freeAddress) + DBS_HEADER_SIZE, body, room) != 0;
    if (replacesPending) {
        const uint8_t zero = 0;
        staged = Board_Flash_StageData(uint32_t(newAddress) + 3, &zero, 1) && staged;
    } else if (newAddress >= 0) {
        uint8_t first = uint8_t(previous[0] & ~DBS_HDR_NEW);
        staged = Board_Flash_StageData(uint32_t(newAddress), &first, 1) && staged;
    }
    bool written = Board_Flash_WriteStagedSpan() != 0 && staged;
    // Runs before the result is looked at: a failed span may still have changed the previous
    // header, so the index is set from what flash now holds.
    if (newAddress >= 0)
        followPreviousRecord(area, row, newAddress, key);
    if (written) {
        written = Board_Flash_StageData(uint32_t(freeAddress), slot, DBS_HEADER_SIZE) != 0;
        if (replacesPending) {
            // Byte 3 is already 0 from the first span, so these three bytes complete the delete.
            const uint8_t deleted[3] = {uint8_t(dbsHeaderClass(previous) << DBS_HDR_CLASS_SHIFT), 0, 0};
            written = Board_Flash_StageData(uint32_t(newAddress), deleted, 3) && written;
        }
        written = Board_Flash_WriteStagedSpan() != 0 && written;
    }
    // The record is read back and checked before the index may name it. On failure the slot is
    // deleted, and an old record of the key, if there is one, goes on standing for it.
    if (!written || !RecordHasValidCRC(freeAddress)) {
        deletedHeaderWrite(freeAddress, cls);
        return DBS_ERR_CRC;
    }
    dbsIndexPoint(area, row, 0, freeAddress);
    return 0;
}

// ---- Typed wrappers ----------------------------------------------------------------------

int ReadValue_SINT(int area, uint16_t key, void *buffer4, int newestOnly)
{
    return ReadValue(area, SINT, key, buffer4, 4, newestOnly);
}

int ReadValue_UINT(int area, uint16_t key, void *buffer4, int newestOnly)
{
    return ReadValue(area, UINT, key, buffer4, 4, newestOnly);
}

// T is pasted into the function names and is also passed on as the type constant. A null text has
// to be refused here, before strlen; WriteValue does the same for the binary wrappers.
#define DBS_TEXT_WRAPPERS(T)                                                                       \
    int ReadValue_##T(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly)      \
    {                                                                                              \
        return ReadValue(area, T, key, buffer, length, newestOnly);                                \
    }                                                                                              \
    int WriteValue_##T(int area, uint16_t key, uint8_t attribute, const char *text)               \
    {                                                                                              \
        if (!text)                                                                                 \
            return DBS_ERR_LENGTH;                                                                 \
        return WriteValue(area, T, key, attribute, text, uint32_t(strlen(text)));                  \
    }

#define DBS_BIN_WRAPPERS(T)                                                                        \
    int ReadValue_##T(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly)      \
    {                                                                                              \
        return ReadValue(area, T, key, buffer, length, newestOnly);                                \
    }                                                                                              \
    int WriteValue_##T(int area, uint16_t key, uint8_t attribute, const void *data,               \
                       uint32_t length)                                                            \
    {                                                                                              \
        return WriteValue(area, T, key, attribute, data, length);                                  \
    }

DBS_TEXT_WRAPPERS(STR_12)
DBS_TEXT_WRAPPERS(STR_28)
DBS_TEXT_WRAPPERS(STR_60)
DBS_TEXT_WRAPPERS(STR_124)
DBS_TEXT_WRAPPERS(STR_252)
DBS_TEXT_WRAPPERS(STR_508)
DBS_TEXT_WRAPPERS(STR_1020)
DBS_BIN_WRAPPERS(BIN_12)
DBS_BIN_WRAPPERS(BIN_28)
DBS_BIN_WRAPPERS(BIN_60)
DBS_BIN_WRAPPERS(BIN_124)
DBS_BIN_WRAPPERS(BIN_252)
DBS_BIN_WRAPPERS(BIN_508)
DBS_BIN_WRAPPERS(BIN_1020)

int WriteValue_SINT(int area, uint16_t key, uint8_t attribute, int32_t value)
{
    // The four bytes go to flash in the machine's order; a caller that wants another order
    // arranges them beforehand, as writeRow does.
    return WriteValue(area, SINT, key, attribute, &value, 4);
}

int WriteValue_UINT(int area, uint16_t key, uint8_t attribute, uint32_t value)
{
    return WriteValue(area, UINT, key, attribute, &value, 4);
}
