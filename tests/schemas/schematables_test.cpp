// Invariants of the settings tables of every version, and the differences between versions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "schemas/tables/schematables.h"
#include "tests/schemas/schematestutil.h"

namespace {

// Checks the settings tables row by row, with each table carried as a pointer and a row count. The
// parameterized tests hold versions 1 to 5 to the same layout rules: ascending keys, zeroed
// padding, groups between markers and two closing terminators. The plain tests then pin version 5
// to a sample of listed rows and to the built-in table, and derive the earlier versions from it. A
// change to version 5 therefore also changes what is expected of versions 1 to 4.
struct Table {
    const SchemaEntry *rows;
    uint16_t count;
};

Table tableOf(int version)
{
    Table t{};
    t.rows = schemaTableOfVersion(version, &t.count);
    return t;
}

// Marker keys of the groups, the same in every version.
std::set<uint16_t> markerKeys()
{
    // Most keys come in pairs that open and close a group, such as 2000 and 2016; 6000 has no
    // closing partner. With the loops below the set holds 17 + 6 + 16 = 39 keys.
    std::set<uint16_t> keys = {1000, 1031, 2000, 2016, 3000, 3008, 6000, 7000, 7099,
                               8000, 8009, 9000, 9008, 10000, 10025, 65000, 65012};
    for (int l = 0; l < 3; ++l) {
        keys.insert(uint16_t(4000 + 100 * l));
        keys.insert(uint16_t(4099 + 100 * l));
    }
    for (int c = 0; c < 8; ++c) {
        keys.insert(uint16_t(5000 + 100 * c));
        keys.insert(uint16_t(5099 + 100 * c));
    }
    return keys;
}

// Both bounds are included, so the group's own markers 65000 and 65012 must carry the fixed
// attribute like the values between them.
bool inFixedGroup(uint16_t key)
{
    return key >= 65000 && key <= 65012;
}

class VersionTableTest : public ::testing::TestWithParam<int> {
protected:
    // The parameter is already set when the fixture is constructed, so the initializer can load
    // the table anew for each test.
    Table table = tableOf(GetParam());
};

TEST_P(VersionTableTest, HasTheRowCountOfItsVersion)
{
    static const std::map<int, uint16_t> rows = {{1, 526}, {2, 526}, {3, 527}, {4, 533}, {5, 533}};
    ASSERT_NE(table.rows, nullptr);
    EXPECT_EQ(table.count, rows.at(GetParam()));
    // altSettingsSetSchemaTable refuses a table with more rows than this, so a version that
    // outgrew the limit could not be installed.
    EXPECT_LE(table.count, DBS_SETTINGS_INDEX_ROWS);
}

TEST_P(VersionTableTest, KeysAscendStrictly)
{
    // The strict comparison rules out duplicate keys as well as wrong order.
    for (int i = 1; i < table.count; ++i)
        ASSERT_LT(table.rows[i - 1].key, table.rows[i].key) << "row " << i;
}

TEST_P(VersionTableTest, ReservedBytesAreZeroAndNamesNulPadded)
{
    for (int i = 0; i < table.count; ++i) {
        unsigned char raw[sizeof(SchemaEntry)];
        // Copying the row to raw bytes reaches the ones checked by position. The name starts at
        // byte 6 and its field ends before byte 30: "pwdLogin" fills bytes 6 to 13, so bytes 14 to
        // 29 must be zero.
        memcpy(raw, &table.rows[i], sizeof raw);
        EXPECT_EQ(raw[3], 0) << "row " << i;
        EXPECT_EQ(raw[31], 0) << "row " << i;
        const size_t len = strnlen(table.rows[i].name, SCHEMA_NAME_SIZE);
        EXPECT_LE(len, 22u) << "row " << i;
        for (size_t b = 6 + len; b < 30; ++b)
            EXPECT_EQ(raw[b], 0) << "row " << i << " byte " << b;
    }
}

TEST_P(VersionTableTest, GroupsAreBracketedByTheirMarkers)
{
    const std::set<uint16_t> expected = markerKeys();
    std::set<uint16_t> found;
    // The last two rows are terminators, which are FREE as well and would otherwise be collected
    // as markers.
    for (int i = 0; i < table.count - 2; ++i) {
        const SchemaEntry &e = table.rows[i];
        if (!isMarker(e))
            continue;
        found.insert(e.key);
        EXPECT_EQ(e.size, 0) << e.key;
        EXPECT_EQ(entryName(e), "") << e.key;
        EXPECT_EQ(e.attr, inFixedGroup(e.key) ? SCHEMA_ATTR_FIXED : SCHEMA_ATTR_ORDINARY) << e.key;
    }
    // Comparing whole sets catches an unexpected marker as well as a missing one.
    EXPECT_EQ(found, expected);
}

TEST_P(VersionTableTest, EndsWithTwoTerminators)
{
    const SchemaEntry &a = table.rows[table.count - 2];
    const SchemaEntry &b = table.rows[table.count - 1];
    EXPECT_EQ(a.key, KEY_TERMINATOR);
    EXPECT_EQ(b.key, KEY_TERMINATOR_LAST);
    for (const SchemaEntry *e : {&a, &b}) {
        EXPECT_EQ(e->type, FREE);
        EXPECT_EQ(e->size, 0);
        EXPECT_EQ(e->attr, SCHEMA_ATTR_TERMINATOR);
        EXPECT_EQ(entryName(*e), "");
    }
    // The terminator attribute may appear nowhere before the last two rows.
    for (int i = 0; i < table.count - 2; ++i)
        EXPECT_NE(table.rows[i].attr, SCHEMA_ATTR_TERMINATOR) << "row " << i;
}

TEST_P(VersionTableTest, ValueRowsUseTheShippedTypesAndSizes)
{
    static const std::map<uint8_t, std::set<uint16_t>> sizes = {
        {SINT, {2, 4}},         {UINT, {1, 2, 4}},  {STR_12, {5, 8, 9}}, {STR_28, {13, 16, 17, 21, 25}},
        {STR_60, {32, 40, 48}}, {STR_124, {65}},    {BIN_12, {6}},       {BIN_28, {12}},
    };
    for (int i = 0; i < table.count; ++i) {
        const SchemaEntry &e = table.rows[i];
        if (isMarker(e))
            continue;
        // The type has to be known before the next line, because at() throws for a key the map
        // lacks.
        ASSERT_TRUE(sizes.count(e.type)) << e.key << " type " << int(e.type);
        EXPECT_TRUE(sizes.at(e.type).count(e.size)) << e.key << " size " << e.size;
        EXPECT_FALSE(entryName(e).empty()) << e.key;
        EXPECT_EQ(e.attr, inFixedGroup(e.key) ? SCHEMA_ATTR_FIXED : SCHEMA_ATTR_ORDINARY) << e.key;
    }
}

TEST_P(VersionTableTest, RepeatedGroupsHaveTheirItems)
{
    // Integer division sorts the keys into blocks of a hundred: 4224 falls in 42, call list 2, and
    // 5737 in 57, channel 7. Markers and terminators are left out, and a block without values
    // reads as 0, so a missing group fails its count.
    std::map<int, int> valuesPerHundred;
    for (int i = 0; i < table.count; ++i) {
        if (!isMarker(table.rows[i]))
            ++valuesPerHundred[table.rows[i].key / 100];
    }
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(valuesPerHundred[40 + l], 24) << "call list " << l;
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(valuesPerHundred[50 + c], c < 4 ? 37 : 35) << "channel " << c;
    EXPECT_EQ(valuesPerHundred[60], 8);
    EXPECT_EQ(valuesPerHundred[70], 22);
    // Channels 4 to 7 have no 2-wire calibration.
    for (int c = 0; c < 8; ++c) {
        // Looks directly for one of the two rows that channels 4 to 7 lack: 5134 must exist for
        // channel 1, 5434 must not for channel 4.
        bool has34 = false;
        for (int i = 0; i < table.count; ++i)
            has34 |= table.rows[i].key == 5034 + 100 * c;
        EXPECT_EQ(has34, c < 4) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionTableTest, ::testing::Values(1, 2, 3, 4, 5));

// Rows of version 5 as listed for the settings (a sample from every group and kind).
struct RowCase {
    uint16_t key;
    const char *name;
    uint8_t type;
    uint16_t size;
};

TEST(SchemaTablesTest, VersionFiveHoldsTheListedRows)
{
    const RowCase cases[] = {
        {1001, "locationName", STR_60, 48},   {1010, "pwdLogin", BIN_28, 12},
        {1012, "pwdRecEmail", STR_28, 25},    {1030, "periodicText", STR_60, 48},
        {2005, "dbgTcpCliClientEnable", UINT, 1}, {2015, "dbgTcpCliServerPort", UINT, 2},
        {3001, "serverurl", STR_124, 65},     {3007, "mqtt3GliveOn", UINT, 1},
        {4001, "name", STR_60, 32},           {4224, "acceptTime", UINT, 1},
        {4023, "telnr", STR_60, 40},          {5013, "deltaT", SINT, 4},
        {5120, "unit", STR_12, 8},            {5335, "calibrateOffset2Wire", SINT, 2},
        {5737, "calibrateOffset3Wire", SINT, 2}, {5736, "calibrateVr3Wire", UINT, 4},
        {6008, "pwrFailName", STR_60, 48},    {7021, "errorId", UINT, 1},
        {7022, "reportEnable", UINT, 1},      {8004, "login", STR_28, 25},
        {8005, "passwd", STR_28, 25},         {8008, "connectTime", UINT, 2},
        {9004, "pincode", STR_12, 9},         {9007, "providercode", UINT, 4},
        {10023, "connectString", STR_28, 13}, {10024, "remSrvUrl", STR_124, 65},
        {65001, "allowEditFixedSettings", UINT, 1}, {65003, "mac", BIN_12, 6},
        {65005, "hwtype", STR_28, 21},        {65010, "swspecial", STR_12, 5},
    };
    const Table t = tableOf(5);
    for (const RowCase &c : cases) {
        const SchemaEntry *found = nullptr;
        for (int i = 0; i < t.count; ++i)
            if (t.rows[i].key == c.key)
                found = &t.rows[i];
        ASSERT_NE(found, nullptr) << c.key;
        EXPECT_EQ(entryName(*found), c.name) << c.key;
        EXPECT_EQ(found->type, c.type) << c.key;
        EXPECT_EQ(found->size, c.size) << c.key;
    }
}

// Each earlier version is version 5 with the listed rows missing or in their older form.
std::vector<SchemaEntry> expectedTable(int version)
{
    // The conditions are cumulative, so version 1 gets the changes of all later steps. The row
    // counts follow: 533 less the six rows dropped below version 4 gives 527, and less key 3007
    // gives 526 for versions 2 and 1.
    const Table v5 = tableOf(5);
    std::vector<SchemaEntry> rows;
    for (int i = 0; i < v5.count; ++i) {
        // A copy, so the older sizes and types are never written into the shared table.
        SchemaEntry e = v5.rows[i];
        const uint16_t k = e.key;
        if (version < 3 && k == 3007)
            continue;
        if (version < 4 && ((k >= 1027 && k <= 1030) || k == 9007 || k == 10024))
            continue;
        if (version < 5 && (k == 8004 || k == 8005))
            e.size = 16;
        // Picks every third item of each call list: offsets 2, 5, 8 and so on up to 23, eight per
        // list. Key 4223 matches because 23 % 3 is 2; 4224 does not. The bound of 24 keeps the
        // closing marker at offset 99 out.
        if (version < 2 && k >= 4000 && k < 4300 && k % 100 >= 1 && k % 100 <= 24 && (k % 100) % 3 == 2) {
            e.type = STR_28;
            e.size = 16;
        }
        rows.push_back(e);
    }
    return rows;
}

TEST(SchemaTablesTest, EarlierVersionsDifferOnlyByTheListedChanges)
{
    for (int v = 1; v <= 4; ++v) {
        const Table t = tableOf(v);
        const std::vector<SchemaEntry> expected = expectedTable(v);
        // The loop runs over the expected rows and indexes the real table with them, so the counts
        // have to agree first.
        ASSERT_EQ(t.count, expected.size()) << "version " << v;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(memcmp(&t.rows[i], &expected[i], sizeof(SchemaEntry)), 0)
                << "version " << v << " key " << expected[i].key;
    }
}

TEST(SchemaTablesTest, AllVersionsTogetherUse147DistinctNames)
{
    // The set counts a name once however many versions, channels or call lists repeat it.
    std::set<std::string> names;
    size_t longest = 0;
    for (int v = SCHEMA_VERSION_FIRST; v <= SCHEMA_VERSION_LAST; ++v) {
        const Table t = tableOf(v);
        for (int i = 0; i < t.count; ++i) {
            const std::string n = entryName(t.rows[i]);
            // Markers and terminators have empty names, which would add one more entry to the set.
            if (n.empty())
                continue;
            names.insert(n);
            longest = std::max(longest, n.size());
        }
    }
    EXPECT_EQ(names.size(), 147u);
    EXPECT_EQ(longest, 22u);
}

TEST(SchemaTablesTest, VersionFiveIsTheBuiltInTable)
{
    const Table t = tableOf(5);
    ASSERT_EQ(t.count, DBS_DEFAULT_SCHEMA_ROWS);
    EXPECT_EQ(memcmp(t.rows, defaultSettingsSchema, sizeof defaultSettingsSchema), 0);
    // Pins the row at 32 bytes, the size on which the byte positions checked above rest.
    EXPECT_EQ(sizeof defaultSettingsSchema, 533u * 32u);
}

TEST(SchemaTablesTest, VersionsWithoutTableGiveNullAndZeroRows)
{
    for (int v : {0, 6, 255, 0x100, -1}) {
        // The preset shows that the count is really written as zero and not just left alone.
        uint16_t count = 0xBEEF;
        EXPECT_EQ(schemaTableOfVersion(v, &count), nullptr) << v;
        EXPECT_EQ(count, 0) << v;
    }
}

} // namespace
