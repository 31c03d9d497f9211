// Lookups in the active settings table and the status table, table installation and the
// schema type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "schemas/tables/schematables.h"
#include "store/dbschema.h"
#include "store/dbsprint.h"
#include "tests/schemas/schematestutil.h"

namespace {

// The active table, the schema type and the print mask are process-wide, so each test starts from
// the defaults and leaves them behind. Lookups return pointers into the installed array itself,
// not into a copy, so an installed table has to stay alive for as long as it is searched.
class DbSchemaTest : public ::testing::Test {
protected:
    // Installs the table of a settings version; returns its row count.
    static uint16_t installVersion(int version)
    {
        uint16_t count = 0;
        const SchemaEntry *table = schemaTableOfVersion(version, &count);
        EXPECT_EQ(altSettingsSetSchemaTable(table, count), 0);
        return count;
    }

    void SetUp() override
    {
        altSettingsResetForTest();
        dbsPrintMask = DBS_PRINT_MASK_DEFAULT;
    }
    void TearDown() override
    {
        altSettingsResetForTest();
        dbsPrintMask = DBS_PRINT_MASK_DEFAULT;
    }
};

TEST_F(DbSchemaTest, StartsWithTheBuiltInTable)
{
    EXPECT_EQ(altSettingsGetSchemaTable(), defaultSettingsSchema);
    EXPECT_EQ(altSettingsGetSchemaCount(), 533);
    EXPECT_EQ(altSettingsGetSchemaType(), 0);
    const SchemaEntry *e = altSettingsGetEntry(3007);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(entryName(*e), "mqtt3GliveOn");
}

TEST_F(DbSchemaTest, NullTableInstallsTheBuiltInTableWhateverTheCount)
{
    // Version 1 has 526 rows against the 533 built in, so the return to the built-in table shows
    // in the count. The 7 passed with the null table is ignored.
    installVersion(1);
    EXPECT_EQ(altSettingsGetSchemaCount(), 526);
    EXPECT_EQ(altSettingsSetSchemaTable(nullptr, 7), 0);
    EXPECT_EQ(altSettingsGetSchemaTable(), defaultSettingsSchema);
    EXPECT_EQ(altSettingsGetSchemaCount(), 533);
}

TEST_F(DbSchemaTest, RefusesATableLargerThanTheIndex)
{
    std::vector<SchemaEntry> big(defaultSettingsSchema, defaultSettingsSchema + 533);
    big.push_back(big.back());
    // Row 532 would otherwise share key 65535 with its copy in row 533; 65534 keeps the keys
    // distinct and ascending.
    big[533 - 1].key = 65534;
    testing::internal::CaptureStdout();
    EXPECT_EQ(altSettingsSetSchemaTable(big.data(), uint16_t(big.size())), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the very start of the text.
    EXPECT_EQ(out.rfind("DBS: altSettingsSetSchemaTable Error !", 0), 0u) << out;
    EXPECT_EQ(altSettingsGetSchemaTable(), defaultSettingsSchema);
    EXPECT_EQ(altSettingsGetSchemaCount(), 533);

    // The same rows are accepted with a count of 533, so the refusal above was about the count
    // alone.
    EXPECT_EQ(altSettingsSetSchemaTable(big.data(), 533), 0);
    EXPECT_EQ(altSettingsGetSchemaCount(), 533);
}

// Every key of every table is found at its row, whichever table the run searched first
// (the first search fixes the probe limit).
struct LookupCase {
    int version;  // 0: the status table
    bool firstSearchInStatusTable;
};

class EveryKeyTest : public DbSchemaTest, public ::testing::WithParamInterface<LookupCase> {
};

TEST_P(EveryKeyTest, IsFoundAtItsRowAndMarkersAreNot)
{
    const LookupCase c = GetParam();
    const SchemaEntry *table = rtsetKeyTable;
    uint16_t count = DBS_RTSET_TABLE_ROWS;
    // The status table needs no installing; for version 0 the built-in settings table simply stays
    // active.
    if (c.version != 0) {
        table = schemaTableOfVersion(c.version, &count);
        ASSERT_EQ(altSettingsSetSchemaTable(table, count), 0);
    }
    // Searches quietly, so the first search is the one that fixes the limit.
    dbsPrintMask = 0;
    // Key 1001 is in the status table and key 2001 in each settings version, so the first search
    // succeeds whichever table it goes to.
    if (c.firstSearchInStatusTable)
        ASSERT_NE(rtsetGetIndexInTable(1001), DBS_ROW_NOT_FOUND);
    else
        ASSERT_NE(altSettingsGetIndex(2001), DBS_ROW_NOT_FOUND);

    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t key = table[i].key;
        // A marker row has a key, yet a search must treat that key as absent; the other rows must
        // come back at their own position.
        const bool findable = !isMarker(table[i]);
        const uint16_t row = c.version == 0 ? rtsetGetIndexInTable(key) : altSettingsGetIndex(key);
        EXPECT_EQ(row, findable ? i : DBS_ROW_NOT_FOUND) << "key " << key;
        const SchemaEntry *e = c.version == 0 ? rtsetGetEntry(key) : altSettingsGetEntry(key);
        // Compares addresses, so an equal copy of the row would fail.
        EXPECT_EQ(e, findable ? &table[i] : nullptr) << "key " << key;
        // The same search by table.
        EXPECT_EQ(altSettingsGetIndexInTable(key, table, count), findable ? i : DBS_ROW_NOT_FOUND);
    }
}

// Versions 0, 1, 3 and 5 run with both orders of first search, versions 2 and 4 only with the
// status table first.
INSTANTIATE_TEST_SUITE_P(Tables, EveryKeyTest,
                         ::testing::Values(LookupCase{0, true}, LookupCase{0, false}, LookupCase{1, true},
                                           LookupCase{1, false}, LookupCase{2, true}, LookupCase{3, true},
                                           LookupCase{3, false}, LookupCase{4, true}, LookupCase{5, true},
                                           LookupCase{5, false}));

TEST_F(DbSchemaTest, KeysOutsideTheTableAreNotFound)
{
    installVersion(3);
    dbsPrintMask = 0;
    // Key 1027 is missing here because it first appears in version 4, which the end of the test
    // confirms.
    for (uint16_t key : {0, 1, 999, 1027, 1500, 5034 + 400, 9007, 10024, 65534, 65535})
        EXPECT_EQ(altSettingsGetIndex(key), DBS_ROW_NOT_FOUND) << key;
    EXPECT_EQ(altSettingsGetEntry(1027), nullptr);
    // Keys 8000 and 65535 do have rows in the status table, but as terminators, so they count as
    // not found.
    for (uint16_t key : {0, 999, 1008, 2001, 3183, 8000, 8001, 65535})
        EXPECT_EQ(rtsetGetIndexInTable(key), DBS_ROW_NOT_FOUND) << key;

    installVersion(4);
    const SchemaEntry *e = altSettingsGetEntry(1027);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(entryName(*e), "periodicCheck");
}

TEST_F(DbSchemaTest, EmptyAndNullTablesFindNothing)
{
    dbsPrintMask = 0;
    EXPECT_EQ(altSettingsGetIndexInTable(1001, nullptr, 533), DBS_ROW_NOT_FOUND);
    EXPECT_EQ(altSettingsGetIndexInTable(1001, defaultSettingsSchema, 0), DBS_ROW_NOT_FOUND);
    // Key 1000 belongs to a marker row, so a one-row table has nothing to return for it either.
    EXPECT_EQ(altSettingsGetIndexInTable(1000, defaultSettingsSchema, 1), DBS_ROW_NOT_FOUND);
}

struct MessageCase {
    uint16_t key;
    const char *expected;
};

class LookupMessageTest : public DbSchemaTest, public ::testing::WithParamInterface<MessageCase> {
};

TEST_P(LookupMessageTest, GoesOutUnderTheErrorBit)
{
    const MessageCase c = GetParam();
    testing::internal::CaptureStdout();
    EXPECT_EQ(altSettingsGetIndex(c.key), DBS_ROW_NOT_FOUND);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);

    // Clears the error bit alone and leaves the others as they are; the lookup must fail just the
    // same, only without output.
    dbsPrintMask = DBS_PRINT_MASK_DEFAULT & ~DBS_PRINT_ERROR;
    testing::internal::CaptureStdout();
    EXPECT_EQ(altSettingsGetIndex(c.key), DBS_ROW_NOT_FOUND);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Three ways to fail: 1000 and 65013 hit marker rows, 65535 leads to the last row, index 532 of
// 533, and 1500 has no row at all, so the search ends at its iteration limit.
INSTANTIATE_TEST_SUITE_P(
    Errors, LookupMessageTest,
    ::testing::Values(
        MessageCase{1000, "DBS: altSettingsGetIndexInTable Error ! call for on empty key=1000\r\n"},
        MessageCase{65013, "DBS: altSettingsGetIndexInTable Error ! call for on empty key=65013\r\n"},
        MessageCase{65535, "DBS: altSettingsGetIndexInTable Error ! invalid index=532 key=65535\r\n"},
        MessageCase{1500, "DBS: altSettingsGetIndexInTable Error ! key not found (max iterations) key=1500\r\n"}));

TEST_F(DbSchemaTest, GprsLoginAndPasswordKeepTheirOldForm)
{
    for (int version = SCHEMA_VERSION_FIRST; version <= SCHEMA_VERSION_LAST; ++version) {
        installVersion(version);
        for (uint16_t key : {8004, 8005}) {
            const SchemaEntry *e = altSettingsGetGprsEntry(key);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->key, key);
            EXPECT_EQ(e->type, STR_28);
            // The size is 16 whatever the installed table says: the last version has 25 for key
            // 8004, which is checked after the loop while that table is still installed.
            EXPECT_EQ(e->size, 16) << "version " << version;
            EXPECT_EQ(e->attr, 0);
            EXPECT_EQ(entryName(*e), key == 8004 ? "login" : "passwd");
        }
        // Other keys are answered from the active table. The null check that follows matters,
        // since two nulls would compare equal as well.
        EXPECT_EQ(altSettingsGetGprsEntry(8006), altSettingsGetEntry(8006));
        ASSERT_NE(altSettingsGetGprsEntry(8006), nullptr);
        EXPECT_EQ(altSettingsGetGprsEntry(8004 - 1)->key, 8003);
    }
    EXPECT_EQ(altSettingsGetEntry(8004)->size, 25);
}

TEST_F(DbSchemaTest, SchemaTypeKeepsTheLowByte)
{
    // The return value is the type as stored, cut to one byte: 0x105 becomes 5 and -1 becomes 255.
    EXPECT_EQ(altSettingsSetSchemaType(0x105), 5);
    EXPECT_EQ(altSettingsGetSchemaType(), 5);
    EXPECT_EQ(altSettingsSetSchemaType(3), 3);
    EXPECT_EQ(altSettingsGetSchemaType(), 3);
    EXPECT_EQ(altSettingsSetSchemaType(-1), 255);
}

TEST_F(DbSchemaTest, GroupBaseKeys)
{
    // Lists 0 to 2 give 4000 + 100 * list. The other indexes tried fall back to 4000, so the
    // result does not tell a bad index from list 0.
    const int lists[][2] = {{-1, 4000}, {0, 4000}, {1, 4100}, {2, 4200}, {3, 4000}, {100, 4000}};
    for (const auto &c : lists)
        EXPECT_EQ(callListBaseKey(c[0]), c[1]) << c[0];
    // The same rule for channels 0 to 7: channel 3 gives 5300, while 8 and -1 fall back to 5000.
    const int channels[][2] = {{-1, 5000}, {0, 5000}, {3, 5300}, {7, 5700}, {8, 5000}};
    for (const auto &c : channels)
        EXPECT_EQ(ioChannelBaseKey(c[0]), c[1]) << c[0];
}

TEST_F(DbSchemaTest, StatusTableLayout)
{
    EXPECT_EQ(rtsetGetTableSize(), 134);
    // At 32 bytes a row the table takes 4288 bytes, so a change in the padding or fields of
    // SchemaEntry that alters its size fails here.
    EXPECT_EQ(sizeof rtsetKeyTable, 134u * 32u);
    int texts = 0;
    for (int i = 0; i < 134; ++i) {
        const SchemaEntry &e = rtsetKeyTable[i];
        if (i > 0) {
            // Strictly rising keys also rule out duplicates.
            EXPECT_LT(rtsetKeyTable[i - 1].key, e.key);
        }
        EXPECT_EQ(e.reserved0, 0);
        EXPECT_EQ(e.reserved1, 0);
        // Rows 132 and 133 close the table and carry the terminator attribute, unlike the markers
        // between the groups, whose attribute is 0.
        if (i >= 132) {
            EXPECT_EQ(e.type, FREE);
            EXPECT_EQ(e.attr, SCHEMA_ATTR_TERMINATOR);
            continue;
        }
        EXPECT_EQ(e.attr, 0);
        if (isMarker(e)) {
            EXPECT_EQ(e.size, 0);
            EXPECT_EQ(entryName(e), "");
            continue;
        }
        EXPECT_LT(e.key, 8000);
        if (e.type == STR_28)
            ++texts;
        else
            EXPECT_EQ(e.type, UINT) << e.key;
    }
    EXPECT_EQ(texts, 4);
    EXPECT_EQ(rtsetKeyTable[132].key, 8000);
    EXPECT_EQ(rtsetKeyTable[133].key, 65535);
}

struct StatusRowCase {
    uint16_t key;
    const char *name;
    uint8_t type;
    uint16_t size;
};

TEST_F(DbSchemaTest, StatusTableHoldsTheListedRows)
{
    const StatusRowCase cases[] = {
        {1001, "chNr", UINT, 1},           {1704, "value", UINT, 2},
        {1705, "nrPulse", UINT, 4},        {1707, "lowerStatus", UINT, 1},
        {3181, "pwrFailId", UINT, 1},      {3182, "pwrFailActive", UINT, 1},
        {3191, "errorId", UINT, 1},        {3194, "errorActive", UINT, 1},
        {3221, "errorId", UINT, 1},        {3222, "errorActive", UINT, 1},
        {4002, "powerFailNrFail", UINT, 4}, {4003, "powerLastrunSupercapFull", UINT, 1},
        {4004, "powerCurrRunSupercapFull", UINT, 1}, {5010, "nrRstRsnBoardAssert", UINT, 4},
        {6001, "imei", STR_28, 18},        {6003, "swversion", STR_28, 20},
        {6004, "provider", STR_28, 16},    {6006, "ipAddress", UINT, 4},
        {7001, "nrMinUptime", UINT, 4},
    };
    for (const StatusRowCase &c : cases) {
        const SchemaEntry *e = rtsetGetEntry(c.key);
        ASSERT_NE(e, nullptr) << c.key;
        EXPECT_EQ(entryName(*e), c.name) << c.key;
        EXPECT_EQ(e->type, c.type) << c.key;
        EXPECT_EQ(e->size, c.size) << c.key;
    }
    // A 24-character name fills the field and is ended by the attribute byte.
    const SchemaEntry *full = rtsetGetEntry(4003);
    ASSERT_NE(full, nullptr);
    // No zero lies within the name field, so reading the name as a C string runs on into attr and
    // stops there only because attr is 0. A full-length name on a row with another attribute would
    // not end at that byte.
    EXPECT_EQ(memchr(full->name, 0, SCHEMA_NAME_SIZE), nullptr);
    EXPECT_EQ(full->attr, 0);
    EXPECT_STREQ(full->name, "powerLastrunSupercapFull");
}

} // namespace
