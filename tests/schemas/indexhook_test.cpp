// Installing a schema table and the settings index built under the previous table.
#include <gtest/gtest.h>

#include <vector>

#include "store/dbschema.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

namespace {

// Builds indexes 15 and 14, then attempts a refused and an accepted table install: the refusal
// must leave index 15 valid, and the acceptance must drop it but spare index 14.
TEST(SchemaIndexHookTest, OnlyAnInstalledTableClearsTheSettingsIndex)
{
    altSettingsResetForTest();
    dbsPrintMask = 0;
    BuildIndex(15);
    BuildIndex(14);
    ASSERT_EQ(IndexIsValid(15), 1);

    std::vector<SchemaEntry> tooLong(DBS_SETTINGS_INDEX_ROWS + 1, defaultSettingsSchema[0]);
    EXPECT_EQ(altSettingsSetSchemaTable(tooLong.data(), uint16_t(tooLong.size())), -1);
    EXPECT_EQ(IndexIsValid(15), 1);

    EXPECT_EQ(altSettingsSetSchemaTable(defaultSettingsSchema, DBS_DEFAULT_SCHEMA_ROWS), 0);
    EXPECT_EQ(IndexIsValid(15), 0);
    EXPECT_EQ(IndexIsValid(14), 1);

    // Index 14 outlives the install, so it is cleared by hand before later tests run.
    ClearIndex(14);
    dbsPrintMask = DBS_PRINT_MASK_DEFAULT;
    altSettingsResetForTest();
}

} // namespace
