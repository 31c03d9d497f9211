// The schema library as the program uses it: loaded by file name, schemaLib resolved by name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibrary>

#include <cstring>

#include "schemas/tables/schematables.h"
#include "store/dbschema.h"
#include "tests/schemas/schematestutil.h"

namespace {

using SchemaLibFn = const SchemaEntry *(*)(int, uint16_t *);

// Loads the schema library at run time and compares the tables it hands out with the copies linked
// into the test program. The suite setup loads the library and resolves schemaLib, the tests call
// it through the shared static pointer, and the teardown unloads it. The parameterized fixture
// derives from this one and is a suite of its own, so the library is loaded and unloaded once for
// each of the two.
class SchemaLibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library = new QLibrary(QCoreApplication::applicationDirPath() + "/libklnschemas.so");
        ASSERT_TRUE(library->load()) << library->errorString().toStdString();
        // The cast is unchecked, so SchemaLibFn has to match the exported signature exactly.
        schemaLib = reinterpret_cast<SchemaLibFn>(library->resolve("schemaLib"));
    }
    static void TearDownTestSuite()
    {
        library->unload();
        delete library;
        library = nullptr;
        // The next suite loads again; if that fails, SetUp must find null here and not an address
        // inside the unloaded library.
        schemaLib = nullptr;
    }
    // A fatal failure in SetUp skips the test body, so a failed load or resolve is reported
    // without a call through null.
    void SetUp() override { ASSERT_NE(schemaLib, nullptr); }

    static QLibrary *library;
    static SchemaLibFn schemaLib;
};

QLibrary *SchemaLibTest::library = nullptr;
SchemaLibFn SchemaLibTest::schemaLib = nullptr;

struct VersionCase {
    int version;
    int tableVersion;  // 0: no table
    uint16_t rows;
};

class SchemaLibVersionTest : public SchemaLibTest, public ::testing::WithParamInterface<VersionCase> {
};

TEST_P(SchemaLibVersionTest, HandsOutTheTableOfTheVersion)
{
    const VersionCase c = GetParam();
    // A preset that no case expects, so a call that leaves the count unwritten fails.
    uint16_t count = 0xBEEF;
    const SchemaEntry *table = schemaLib(c.version, &count);
    EXPECT_EQ(count, c.rows);
    if (c.tableVersion == 0) {
        EXPECT_EQ(table, nullptr);
        return;
    }
    ASSERT_NE(table, nullptr);
    uint16_t expectedCount = 0;
    const SchemaEntry *expected = schemaTableOfVersion(c.tableVersion, &expectedCount);
    ASSERT_EQ(count, expectedCount);
    EXPECT_EQ(memcmp(table, expected, count * sizeof(SchemaEntry)), 0);
    // The same pointer on every call: the tables are constant data of the library.
    EXPECT_EQ(schemaLib(c.version, &count), table);
}

// 0x105 must give table 5 and 0x100 none, which fits a choice by the low byte: 0x105 & 0xFF is 5,
// 0x100 & 0xFF is 0.
INSTANTIATE_TEST_SUITE_P(Versions, SchemaLibVersionTest,
                         ::testing::Values(VersionCase{0, 0, 0}, VersionCase{1, 1, 526}, VersionCase{2, 2, 526},
                                           VersionCase{3, 3, 527}, VersionCase{4, 4, 533},
                                           VersionCase{5, 5, 533}, VersionCase{6, 0, 0},
                                           VersionCase{0x105, 5, 533}, VersionCase{0x100, 0, 0},
                                           VersionCase{255, 0, 0}, VersionCase{-1, 0, 0}));

TEST_F(SchemaLibTest, VersionFiveEqualsTheBuiltInTableByteForByte)
{
    uint16_t count = 0;
    const SchemaEntry *table = schemaLib(5, &count);
    // The compare length comes from the built-in array, so a shorter library table has to stop the
    // test here.
    ASSERT_EQ(count, DBS_DEFAULT_SCHEMA_ROWS);
    EXPECT_EQ(memcmp(table, defaultSettingsSchema, sizeof defaultSettingsSchema), 0);
}

TEST_F(SchemaLibTest, VersionDifferencesShowThroughTheLibrary)
{
    // Turns the row number into a pointer, and DBS_ROW_NOT_FOUND into null so that absence can be
    // asserted directly.
    auto find = [](const SchemaEntry *table, uint16_t count, uint16_t key) -> const SchemaEntry * {
        const uint16_t row = altSettingsGetIndexInTable(key, table, count);
        return row == DBS_ROW_NOT_FOUND ? nullptr : &table[row];
    };
    uint16_t n1 = 0, n2 = 0, n3 = 0, n4 = 0;
    const SchemaEntry *v1 = schemaLib(1, &n1);
    const SchemaEntry *v2 = schemaLib(2, &n2);
    const SchemaEntry *v3 = schemaLib(3, &n3);
    const SchemaEntry *v4 = schemaLib(4, &n4);

    const SchemaEntry *e = find(v3, n3, 3007);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(entryName(*e), "mqtt3GliveOn");
    EXPECT_EQ(find(v2, n2, 3007), nullptr);
    EXPECT_EQ(find(v3, n3, 1027), nullptr);
    e = find(v4, n4, 1027);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(entryName(*e), "periodicCheck");
    ASSERT_NE(find(v1, n1, 4002), nullptr);
    EXPECT_EQ(find(v1, n1, 4002)->size, 16);
    EXPECT_EQ(find(v1, n1, 4002)->type, STR_28);
    EXPECT_EQ(find(v2, n2, 4002)->size, 40);
    EXPECT_EQ(find(v4, n4, 8004)->size, 16);
}

TEST_F(SchemaLibTest, ANullCountIsTolerated)
{
    EXPECT_NE(schemaLib(5, nullptr), nullptr);
    EXPECT_EQ(schemaLib(9, nullptr), nullptr);
}

TEST_F(SchemaLibTest, ExportsOnlySchemaLib)
{
    // The second name is the C++ mangled form of the first, so the function may be visible under
    // neither linkage.
    for (const char *hidden : {"schemaTableOfVersion", "_Z20schemaTableOfVersioniPt", "schemaRowsVersion5",
                               "defaultSettingsSchema", "altSettingsGetIndexInTable"})
        EXPECT_EQ(library->resolve(hidden), nullptr) << hidden;
}

} // namespace
