// The writes of a batch are all made or none: a write the store refuses puts back what the
// writes before it changed.
#include "json/settingswritebatch.h"
#include "tests/json/unitstore.h"

using namespace jsontest;

TEST(SettingsWriteBatch, AWriteTheStoreRefusesUndoesTheOnesBefore)
{
    UnitStore unit;
    unit.open(5);
    ASSERT_TRUE(setUint8Setting(2001, 1, 1, true));
    ASSERT_TRUE(setUint16Setting(2010, 7, 65535, false));  // a pending, uncommitted value
    const StoreValues before = StoreValues::read();
    unit.openEmpty(5, QStringLiteral("other.kls"));  // a key without any value comes next
    const StoreValues emptyBefore = StoreValues::read();
    unit.open(5, QStringLiteral("unit2.kls"));
    ASSERT_TRUE(setUint8Setting(2001, 1, 1, true));
    ASSERT_TRUE(setUint16Setting(2010, 7, 65535, false));
    ASSERT_EQ(StoreValues::read().differences(before), QList<quint16>());

    SettingsWriteBatch batch;
    batch.add(*altSettingsGetEntry(2001), numberBytes(*altSettingsGetEntry(2001), 0));
    batch.add(*altSettingsGetEntry(2010), numberBytes(*altSettingsGetEntry(2010), 9));
    batch.add(*altSettingsGetEntry(1001), textBytes(*altSettingsGetEntry(1001), QStringLiteral("changed")));
    batch.add(*altSettingsGetEntry(2002), QByteArray(2, '\1'));  // not the key's size: refused
    EXPECT_FALSE(batch.apply());
    EXPECT_EQ(StoreValues::read().differences(before), QList<quint16>());

    unit.openEmpty(5, QStringLiteral("other2.kls"));
    SettingsWriteBatch onEmpty;
    onEmpty.add(*altSettingsGetEntry(1001), textBytes(*altSettingsGetEntry(1001), QStringLiteral("new")));
    onEmpty.add(*altSettingsGetEntry(1002), QByteArray(1, '\1'));
    EXPECT_FALSE(onEmpty.apply());
    EXPECT_EQ(StoreValues::read().differences(emptyBefore), QList<quint16>());
    EXPECT_FALSE(hasRecord(1001));
}
