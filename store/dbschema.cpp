/*
 * Supplies the schema rows that describe settings and status values by numeric key, and finds the
 * row for a key. The status table is assembled at compile time from short spec lists, while
 * settings lookups go through a switchable active table that starts as the built-in one. Both
 * kinds of lookup share one bisection, so the rows of a table must stand in ascending key order.
 * The active table, its row count, the schema type and the probe limit are plain module state
 * without locking.
 */
#include "store/dbschema.h"

#include "schemas/tables/schemarows.h"
#include "schemas/tables/schematables.h"
#include "store/dbsprint.h"

namespace {

struct StatusRowSpec {
    uint16_t key;
    const char *name;
    uint8_t size;
};

// Keys here are offsets within a channel's group, whereas the counter lists below hold complete
// keys.
constexpr StatusRowSpec ioChannelStatusRows[] = {
    {1, "chNr", 1},
    {2, "mode", 1},
    {3, "status", 1},
    {4, "value", 2},
    {5, "nrPulse", 4},
    {6, "upperStatus", 1},
    {7, "lowerStatus", 1},
};
// Each channel adds seven fields and two markers, so a change here also changes the row total that
// buildStatusTable checks.
constexpr int ioChannels = 8;

// Error pairs beside the power-fail pair: errorId at these keys, errorActive one above.
constexpr uint16_t sysErrorIdKeys[] = {3191, 3193, 3201, 3203, 3205, 3207, 3209,
                                       3211, 3213, 3215, 3217, 3219, 3221};

constexpr StatusRowSpec powerCounterRows[] = {
    {4001, "powerFailActive", 1},
    {4002, "powerFailNrFail", 4},
    {4003, "powerLastrunSupercapFull", 1},
    {4004, "powerCurrRunSupercapFull", 1},
};

constexpr StatusRowSpec resetCounterRows[] = {
    {5001, "lastResetReason", 1},
    {5002, "currentResetReason", 1},
    {5003, "nrRstRsnButton", 4},
    {5004, "nrRstRsnPeriodic", 4},
    {5005, "nrRstRsnProgram", 4},
    {5006, "nrRstRsnCliCmd", 4},
    {5007, "nrRstRsnSwUpdate", 4},
    {5008, "nrRstRsnFlashLogHttp", 4},
    {5009, "nrRstRsnModemHttp", 4},
    {5010, "nrRstRsnBoardAssert", 4},
};

// M is deduced from the array, so a row added to a spec list is picked up without a separate
// count.
template <typename Sink, size_t M>
constexpr void addUintGroup(Sink &sink, uint16_t marker, const StatusRowSpec (&specs)[M])
{
    addSchemaMarker(sink, marker);
    for (const StatusRowSpec &rowDef : specs)
        sink.add(rowDef.key, UINT, rowDef.size, rowDef.name, SCHEMA_ATTR_ORDINARY);
    addSchemaMarker(sink, static_cast<uint16_t>(marker + 999));
}

// The order of the calls is the order of the rows, and the bisection relies on it: a new field
// belongs where its key keeps the sequence ascending.
template <typename Sink>
constexpr void addStatusRows(Sink &sink)
{
    for (int channel = 0; channel < ioChannels; ++channel) {
        // Channels lie 100 keys apart: for channel 2 the field "value" gets the group key plus
        // 204, and the closing marker plus 299 still comes before channel 3 at plus 300.
        const int base = RTSET_GRP_IOCHANNEL + 100 * channel;
        addSchemaMarker(sink, static_cast<uint16_t>(base));
        for (const StatusRowSpec &rowDef : ioChannelStatusRows)
            sink.add(static_cast<uint16_t>(base + rowDef.key), UINT, rowDef.size, rowDef.name, SCHEMA_ATTR_ORDINARY);
        addSchemaMarker(sink, static_cast<uint16_t>(base + 99));
    }

    addSchemaMarker(sink, RTSET_GRP_SYSERRORS);
    sink.add(3181, UINT, 1, "pwrFailId", SCHEMA_ATTR_ORDINARY);
    sink.add(3182, UINT, 1, "pwrFailActive", SCHEMA_ATTR_ORDINARY);
    // Key 3191 yields errorId at 3191 and errorActive at 3192, so listed keys must be at least two
    // apart.
    for (uint16_t key : sysErrorIdKeys) {
        sink.add(key, UINT, 1, "errorId", SCHEMA_ATTR_ORDINARY);
        sink.add(static_cast<uint16_t>(key + 1), UINT, 1, "errorActive", SCHEMA_ATTR_ORDINARY);
    }
    addSchemaMarker(sink, RTSET_GRP_SYSERRORS + 999);

    addUintGroup(sink, RTSET_GRP_COUNTERS_POWER, powerCounterRows);
    addUintGroup(sink, RTSET_GRP_COUNTERS_RESET, resetCounterRows);

    addSchemaMarker(sink, RTSET_GRP_GSMINFO);
    sink.add(6001, STR_28, 18, "imei", SCHEMA_ATTR_ORDINARY);
    sink.add(6002, STR_28, 18, "cimi", SCHEMA_ATTR_ORDINARY);
    sink.add(6003, STR_28, 20, "swversion", SCHEMA_ATTR_ORDINARY);
    sink.add(6004, STR_28, 16, "provider", SCHEMA_ATTR_ORDINARY);
    sink.add(6005, UINT, 1, "antennaLevel", SCHEMA_ATTR_ORDINARY);
    sink.add(6006, UINT, 4, "ipAddress", SCHEMA_ATTR_ORDINARY);
    sink.add(6007, UINT, 1, "network", SCHEMA_ATTR_ORDINARY);
    addSchemaMarker(sink, RTSET_GRP_GSMINFO + 999);

    addSchemaMarker(sink, RTSET_GRP_COUNTERS_UPTIME);
    sink.add(7001, UINT, 4, "nrMinUptime", SCHEMA_ATTR_ORDINARY);
    addSchemaMarker(sink, RTSET_GRP_COUNTERS_UPTIME + 999);

    // Terminators stay at the end because the search refuses the final row; a field placed there
    // could not be found.
    addSchemaMarker(sink, RTSET_KEY_TERMINATOR, SCHEMA_ATTR_TERMINATOR);
    addSchemaMarker(sink, KEY_TERMINATOR_LAST, SCHEMA_ATTR_TERMINATOR);
}

constexpr SchemaRows<DBS_RTSET_TABLE_ROWS> buildStatusTable()
{
    SchemaRowWriter<DBS_RTSET_TABLE_ROWS> writer;
    addStatusRows(writer);
    // The result initialises a constexpr object, so reaching this throw stops the build instead of
    // raising an exception at run time.
    if (writer.count != DBS_RTSET_TABLE_ROWS)
        throw "status table has fewer rows than declared";
    return writer.rows;
}

constexpr SchemaRows<DBS_RTSET_TABLE_ROWS> statusTable = buildStatusTable();

} // namespace

// The reference binds to the array inside the compile-time table without copying it, and its type
// fixes the row count.
const SchemaEntry (&rtsetKeyTable)[DBS_RTSET_TABLE_ROWS] = statusTable.row;
static_assert(SCHEMA_ROWS_VERSION_5 == DBS_DEFAULT_SCHEMA_ROWS, "the built-in table is version 5");
const SchemaEntry (&defaultSettingsSchema)[DBS_DEFAULT_SCHEMA_ROWS] = schemaRowsVersion5.row;

const SchemaEntry altSettingsGprsEntries[2] = {
    {8004, STR_28, 0, 16, "login", SCHEMA_ATTR_ORDINARY, 0},
    {8005, STR_28, 0, 16, "passwd", SCHEMA_ATTR_ORDINARY, 0},
};

namespace {

// Pointer and count describe one table and have to change together, since the search takes its
// bounds from the count.
const SchemaEntry *activeTable = defaultSettingsSchema;
uint16_t activeCount = DBS_DEFAULT_SCHEMA_ROWS;
uint8_t schemaType = 0;
// Probe limit of the bisection; 0 until the first search of the run fixes it.
int probeLimit = 0;

// Rounds down: 100 is halved six times before reaching 1, giving 6. Both 0 and 1 give 0.
int floorLog2(unsigned n)
{
    int log = 0;
    while (n > 1) {
        n >>= 1;
        ++log;
    }
    return log;
}

} // namespace

// Starts at the middle row and moves by shrinking steps towards the key. With 100 rows it starts
// at row 50 and moves by 25, 12, 6, 3 and then 1 at a time. A key below the first row walks off
// the front and ends at the range check.
uint16_t altSettingsGetIndexInTable(uint16_t key, const SchemaEntry *table, uint16_t n)
{
    static const char *const fn = "altSettingsGetIndexInTable";
    if (!table)
        return DBS_ROW_NOT_FOUND;
    // A first search over 100 rows sets the limit to 6 + 4 = 10. The limit is what ends the search
    // for a key missing between two rows, where steps of 1 would go back and forth forever.
    if (probeLimit == 0)
        probeLimit = floorLog2(n) + 4;

    const int rows = n;
    int position = rows / 2;
    int step = rows / 2;
    int carry = 0;
    for (int probe = 1;; ++probe) {
        if (probe > probeLimit) {
            DBS_ERROR("%s Error ! key not found (max iterations) key=%d\r\n", fn, key);
            return DBS_ROW_NOT_FOUND;
        }
        // Odd remainders of the halving are gathered in carry and walked off once the
        // step has run out; from then on the walk goes in steps of 1.
        carry += step & 1;
        step >>= 1;
        if (step == 0) {
            step = carry / 2;
            carry = 2;
        }
        // The last row is a terminator and never a result.
        if (position < 0 || position >= rows - 1) {
            // The check comes before the row is read, so a table of zero or one row ends here
            // without an access.
            DBS_ERROR("%s Error ! invalid index=%d key=%d\r\n", fn, position, key);
            return DBS_ROW_NOT_FOUND;
        }
        const SchemaEntry &row = table[position];
        if (row.key < key) {
            position += step;
        } else if (row.key > key) {
            position -= step;
        } else {
            // A matching key is not enough: a row of type FREE counts as not found.
            if (row.type == FREE) {
                DBS_ERROR("%s Error ! call for on empty key=%d\r\n", fn, key);
                return DBS_ROW_NOT_FOUND;
            }
            return static_cast<uint16_t>(position);
        }
    }
}

uint16_t altSettingsGetIndex(uint16_t key)
{
    return altSettingsGetIndexInTable(key, activeTable, activeCount);
}

// The result points into the active table itself, so it is only good for as long as that table's
// storage is.
const SchemaEntry *altSettingsGetEntry(uint16_t key)
{
    const uint16_t row = altSettingsGetIndex(key);
    return row == DBS_ROW_NOT_FOUND ? nullptr : &activeTable[row];
}

const SchemaEntry *altSettingsGetGprsEntry(uint16_t key)
{
    // These two rows are tried first and therefore win over rows with the same keys in the active
    // table.
    for (const SchemaEntry &entry : altSettingsGprsEntries) {
        if (entry.key == key)
            return &entry;
    }
    return altSettingsGetEntry(key);
}

uint16_t rtsetGetIndexInTable(uint16_t key)
{
    return altSettingsGetIndexInTable(key, rtsetKeyTable, DBS_RTSET_TABLE_ROWS);
}

const SchemaEntry *rtsetGetEntry(uint16_t key)
{
    const uint16_t row = rtsetGetIndexInTable(key);
    return row == DBS_ROW_NOT_FOUND ? nullptr : &rtsetKeyTable[row];
}

// Null selects the built-in table and ignores count. A refused table leaves the active one and the
// settings index as they were.
int altSettingsSetSchemaTable(const SchemaEntry *table, uint16_t count)
{
    if (!table) {
        table = defaultSettingsSchema;
        count = DBS_DEFAULT_SCHEMA_ROWS;
    } else if (count > DBS_SETTINGS_INDEX_ROWS) {
        // The settings index holds one entry per row; a longer table would overrun it.
        DBS_ERROR("%s Error ! table too large rows=%u max=%u\r\n", "altSettingsSetSchemaTable",
                  static_cast<unsigned>(count), DBS_SETTINGS_INDEX_ROWS);
        return -1;
    }
    // Only the pointer is kept, so the caller's rows must outlive their use here and stay sorted.
    activeTable = table;
    activeCount = count;
    // The index holds row numbers of the table it was built under; they mean nothing in
    // another table, so finds scan the image until the index is rebuilt.
    dbsClearSettingsIndex();
    return 0;
}

const SchemaEntry *altSettingsGetSchemaTable(void)
{
    return activeTable;
}

uint16_t altSettingsGetSchemaCount(void)
{
    return activeCount;
}

uint16_t rtsetGetTableSize(void)
{
    return DBS_RTSET_TABLE_ROWS;
}

uint8_t altSettingsSetSchemaType(int version)
{
    // Only the low 8 bits are kept, so 0x105 is stored as 5 and -1 as 255. The active table is not
    // affected.
    schemaType = static_cast<uint8_t>(version & 0xFF);
    return schemaType;
}

uint8_t altSettingsGetSchemaType(void)
{
    return schemaType;
}

uint16_t callListBaseKey(int list)
{
    // A list outside 0 to 2 gets the same key as list 0, with no error reported; list 2 gives the
    // group key plus 200.
    if (list < 0 || list > 2)
        return KEY_GRP_CALLLISTS;
    return static_cast<uint16_t>(KEY_GRP_CALLLISTS + 100 * list);
}

uint16_t ioChannelBaseKey(int channel)
{
    // Channel 7 gives the group key plus 700, while 8 or -1 falls back to channel 0. This is the
    // settings group, separate from the status group used in addStatusRows.
    if (channel < 0 || channel > 7)
        return KEY_GRP_IO_CHANNEL;
    return static_cast<uint16_t>(KEY_GRP_IO_CHANNEL + 100 * channel);
}

void altSettingsResetForTest(void)
{
    activeTable = defaultSettingsSchema;
    activeCount = DBS_DEFAULT_SCHEMA_ROWS;
    schemaType = 0;
    // Back at 0, the limit is worked out again from the row count of the next table searched.
    probeLimit = 0;
}
