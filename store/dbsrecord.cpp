// Record format helpers: CRC-8, slot sizes, type names, record CRC and comparison.
#include <string.h>

#include "store/boardflash.h"
#include "store/dbsinternal.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

namespace {

// t[0] is the byte table of the CRC; t[k][x] is the CRC register after byte x and k zero
// bytes, so that eight bytes can be taken at once (the CRC is linear in its input).
struct Crc8Table {
    // Row k exists so that a byte followed by k more bytes can be looked up on its own and the
    // results XORed together.
    uint8_t t[8][256];
    Crc8Table()
    {
        for (int i = 0; i < 256; ++i) {
            uint8_t c = uint8_t(i);
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? uint8_t((c >> 1) ^ 0xB2) : uint8_t(c >> 1);
            t[0][i] = c;
        }
        // Passing a zero byte through the register is one lookup in t[0], so each row is the row
        // before it advanced by one byte.
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i)
                t[k][i] = t[0][t[k - 1][i]];
    }
};

// Filled by a constructor at program start, so a static initializer in another source file must
// not rely on Crc8.
const Crc8Table crcTable;

} // namespace

int Crc8(int prev, const void *bytes, uint32_t length)
{
    if (length == 0)
        return prev;
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    const uint8_t(*t)[256] = crcTable.t;
    // Undoes the final XOR of the previous call, so a CRC over split pieces equals one over the
    // whole. A prev of 0 starts the register at 0xFF.
    uint8_t c = uint8_t(prev) ^ 0xFF;
    for (; length >= 8; length -= 8, p += 8) {
        // The 8-bit register is used up by the first byte, so only p[0] is combined with c. That
        // byte has seven after it and takes t[7], while p[7] has none and takes t[0].
        c = uint8_t(t[7][c ^ p[0]] ^ t[6][p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                    t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; length > 0; --length, ++p)
        c = t[0][c ^ *p];
    return c ^ 0xFF;
}

// Sizes include the 4-byte header: STR_12 leaves 12 bytes for its value, an integer 4.
int SlotSizeOfType(int type)
{
    switch (type) {
    case SINT:
    case UINT:
        return 8;
    case STR_12:
    case BIN_12:
        return 16;
    case STR_28:
    case BIN_28:
        return 32;
    case STR_60:
    case BIN_60:
        return 64;
    case STR_124:
    case BIN_124:
        return 128;
    case STR_252:
    case BIN_252:
        return 256;
    case STR_508:
    case BIN_508:
        return 512;
    case STR_1020:
    case BIN_1020:
        return 1024;
    default:
        return -1;
    }
}

const char *DbsTypeName(int type)
{
    static const char *const names[] = {"GARBAGE", "SINT",    "UINT",    "STR_12",
                                        "STR_28",  "STR_60",  "STR_124", "STR_252",
                                        "STR_508", "STR_1020"};
    if (type >= 0 && type <= 9)
        return names[type];
    if (type == FREE)
        return "FREE";
    return "UNNKNOWN";
}

// SINT and UINT are distinct classes but count as one here, since both use 8-byte slots.
int SameSlotClass(int typeA, int typeB)
{
    int a = dbsClassOfType(typeA);
    int b = dbsClassOfType(typeB);
    if (a == b)
        return 1;
    return ((a == SINT || a == UINT) && (b == SINT || b == UINT)) ? 1 : 0;
}

// Covers only the part after the header, so crc must already include the two key bytes for the
// result to match the stored check. A type without a slot returns crc unchanged.
int RecordCrc(int crc, int type, const void *value, uint32_t length)
{
    int slot = SlotSizeOfType(type);
    if (slot < 0)
        return crc;
    int prefix = dbsLengthPrefixSize(type);
    int room = slot - int(DBS_HEADER_SIZE) - prefix;
    if (prefix) {
        uint8_t len[2] = {uint8_t(length), uint8_t(length >> 8)};
        crc = Crc8(crc, len, uint32_t(prefix));
    }
    crc = Crc8(crc, value, length);
    static const uint8_t erased[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The check runs over the whole slot, so the unwritten tail counts as erased 0xFF bytes. A
    // STR_12 value of length 5 has room 12 and adds 7 of them.
    for (int fill = room - int(length); fill > 0; fill -= 32)
        crc = Crc8(crc, erased, uint32_t(fill < 32 ? fill : 32));
    return crc;
}

int FlashCrc(int crc, int address, uint32_t length)
{
    uint8_t chunk[32];
    while (length > 0) {
        uint32_t n = length < sizeof chunk ? length : uint32_t(sizeof chunk);
        if (address < 0 || !Board_Flash_ReadData(uint32_t(address), chunk, n))
            return -1;   // matches no stored CRC
        crc = Crc8(crc, chunk, n);
        address += int(n);
        length -= n;
    }
    return crc;
}

bool dbsReadHeader(int address, uint8_t *header)
{
    if (address >= 0 && Board_Flash_ReadData(uint32_t(address), header, DBS_HEADER_SIZE))
        return true;
    // The cleared header has its free bit at 0 and so looks like a written record; callers must
    // test the result.
    memset(header, 0, DBS_HEADER_SIZE);
    return false;
}

// The prefix must be 1 or 2 bytes, low byte first: 0x2C 0x01 gives 300. On failure length is left
// untouched.
bool dbsReadStoredLength(int address, int prefix, uint32_t *length)
{
    uint8_t stored[2] = {0, 0};
    if (address < 0 ||
        !Board_Flash_ReadData(uint32_t(address) + DBS_HEADER_SIZE, stored, uint32_t(prefix)))
        return false;
    *length = prefix == 1 ? stored[0] : uint32_t(stored[0] | (stored[1] << 8));
    return true;
}

bool dbsSlotCrcMatches(const uint8_t *slot, int slotSize)
{
    // Header byte 0 lies outside the CRC, so changing its flags does not invalidate a record.
    if (slotSize <= int(DBS_HEADER_SIZE))
        return false;
    // The key (header bytes 2 and 3) and the body lie together.
    return Crc8(0, slot + 2, uint32_t(slotSize) - 2) == slot[1];
}

bool dbsRecordCrcMatches(int address, const uint8_t *header)
{
    // The slot size comes from the record's own header, so a class without a slot fails before its
    // body is read.
    int slot = SlotSizeOfType(dbsHeaderClass(header));
    if (slot < 0)
        return false;
    int crc = Crc8(0, header + 2, 2);
    crc = FlashCrc(crc, address + int(DBS_HEADER_SIZE), uint32_t(slot) - DBS_HEADER_SIZE);
    return crc == header[1];
}

// Returns 0 for equal and -1 for both a difference and a failed read. It checks neither the CRC
// nor the old, new and free flags.
int RecordCompare(int address, int type, uint16_t key, const void *value, uint32_t length)
{
    uint8_t header[DBS_HEADER_SIZE];
    if (!dbsReadHeader(address, header))
        return -1;
    uint32_t prefix = 0;
    if (header[0] & DBS_HDR_LENPREFIX) {
        prefix = uint32_t(dbsLengthPrefixSize(type));
        if (!prefix)
            return -1;
        uint32_t storedLength;
        if (!dbsReadStoredLength(address, int(prefix), &storedLength) || storedLength != length)
            return -1;
    } else if (type > 20) {
        return -1;
    }
    int cls = dbsClassOfType(type);
    if (dbsHeaderClass(header) != cls || dbsHeaderKey(header) != key)
        return -1;
    // Integers compare as four raw bytes and ignore length.
    if (cls == SINT || cls == UINT) {
        uint8_t stored[4];
        if (!Board_Flash_ReadData(uint32_t(address) + DBS_HEADER_SIZE, stored, 4))
            return -1;
        return memcmp(stored, value, 4) == 0 ? 0 : -1;
    }
    // Including the NUL keeps a stored "abcd" from matching "abc", and means value must be
    // readable for length + 1 bytes.
    uint32_t compareLength = type <= 20 ? length + 1 : length;   // texts with their NUL
    int slot = SlotSizeOfType(type);
    // Keeps the reads inside the slot: a STR_12 text of 11 characters needs 12 bytes and passes,
    // one of 12 needs 13 and is refused.
    if (slot < 0 || compareLength + prefix > uint32_t(slot) - DBS_HEADER_SIZE)
        return -1;
    const uint8_t *v = static_cast<const uint8_t *>(value);
    uint32_t at = uint32_t(address) + DBS_HEADER_SIZE + prefix;
    uint8_t chunk[32];
    for (uint32_t done = 0; done < compareLength;) {
        uint32_t n = compareLength - done < 32 ? compareLength - done : 32;
        if (!Board_Flash_ReadData(at + done, chunk, n) || memcmp(chunk, v + done, n) != 0)
            return -1;
        done += n;
    }
    return 0;
}

// Does nothing, so it gives no exclusion between threads; the store relies on being used from the
// GUI thread only.
void DbsLock(void)
{
}

void DbsUnlock(void)
{
}
