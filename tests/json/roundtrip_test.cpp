// Every group of a unit's settings goes out as JSON and comes back into a second, empty
// store of the same settings version with every value as it was.
#include "tests/json/groupcalls.h"
#include "tests/json/unitstore.h"

using namespace jsontest;

namespace {

// Moves settings through SettingsToFromJson group by group and compares snapshots of the store
// taken before and after. One test fills a store, writes the documents and reads them into a
// second store; the other reads each document back into the store it came from, where nothing may
// change. The settings functions name no store, so the documents and the first snapshot must be
// taken before the second store is opened. Both tests run for versions 1 to 5, and the version
// decides which keys are filled.
quint16 fieldSize(quint16 key)
{
    return altSettingsGetEntry(key)->size;
}

// Values that differ from the factory defaults wherever the group's forms allow it.
void storeDistinctValues(int version)
{
    // On for versions 1, 3 and 5, off for 2 and 4, so the runs together carry both values.
    const bool dhcp = version % 2 == 1;
    ASSERT_TRUE(setQStringSetting(1001, QStringLiteral("Pumpstation S\u00fcd"), false));
    ASSERT_TRUE(setUint16Setting(1002, 24, 65535, false));
    ASSERT_TRUE(setQStringSetting(1003, QStringLiteral("Alarm"), false));
    ASSERT_TRUE(setQStringSetting(1004, QStringLiteral("Ruhe"), false));
    ASSERT_TRUE(setUint8Setting(1005, 1, 1, false));
    ASSERT_TRUE(setUint8Setting(1007, 3, 3, false));
    ASSERT_TRUE(setUint8Setting(1008, 1, 1, false));
    ASSERT_TRUE(setQStringSetting(1011, QStringLiteral("+31612345678"), false));
    // The length comes from the settings table and stays one below the field's size, so a text cut
    // on the way would show.
    ASSERT_TRUE(setQStringSetting(1012, QString(fieldSize(1012) - 1, QLatin1Char('e')), false));
    ASSERT_TRUE(setUint16Setting(1013, 65535, 65535, false));
    // The four levels the words carry; other bytes are kept only by their own store.
    const quint8 levels[] = {0x30, 0x38, 0x3C, 0x3E};
    // The remainder picks the level: 1016 % 4 = 0 gives 0x30, 1017 gives 0x38, and 1020 starts
    // over. The eleven keys use each level at least twice.
    for (quint16 key = 1016; key <= 1026; ++key)
        ASSERT_TRUE(setUint8Setting(key, levels[key % 4], 255, false));
    if (version > 3) {
        ASSERT_TRUE(setUint8Setting(1027, 24, 24, false));
        ASSERT_TRUE(setUint16Setting(1028, 1440, 1440, false));
        ASSERT_TRUE(setQStringSetting(1029, QStringLiteral("0612345678"), false));
        ASSERT_TRUE(setQStringSetting(1030, QStringLiteral("still alive"), false));
    }

    ASSERT_TRUE(setUint8Setting(2002, dhcp ? 1 : 0, 1, false));
    ASSERT_TRUE(setUint8Setting(2004, 1, 1, false));
    ASSERT_TRUE(setUint32Setting(2006, 0x0A01A8C0u, 0xFFFFFFFFu, false));  // 192.168.1.10
    ASSERT_TRUE(setUint32Setting(2007, 0x0101A8C0u, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint32Setting(2008, 0x00FFFFFFu, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint32Setting(2009, 0x08080808u, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint16Setting(2010, 502, 65535, false));
    ASSERT_TRUE(setUint16Setting(2011, 65535, 65535, false));
    ASSERT_TRUE(setUint32Setting(2012, 0x0500007Fu, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint16Setting(2013, 10223, 65535, false));
    ASSERT_TRUE(setUint32Setting(2014, 0xFFFFFFFFu, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint16Setting(2015, 10233, 65535, false));

    ASSERT_TRUE(setQStringSetting(3001, QStringLiteral("https://data.example.org"), false));
    ASSERT_TRUE(setUint16Setting(3002, 8443, 65535, false));
    ASSERT_TRUE(setQStringSetting(3003, QStringLiteral("/ingest?unit=7"), false));
    ASSERT_TRUE(setUint32Setting(3004, 0x01010101u, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setQStringSetting(3005, QStringLiteral("broker.example.org"), false));
    ASSERT_TRUE(setUint16Setting(3006, 8883, 65535, false));
    if (version > 2) {
        ASSERT_TRUE(setUint8Setting(3007, 200, 255, false));
    }

    ASSERT_TRUE(setUint8Setting(8001, 0, 1, false));
    ASSERT_TRUE(setQStringSetting(8003, QStringLiteral("internet.example"), false));
    ASSERT_TRUE(setQStringSetting(8004, QString(fieldSize(8004) - 1, QLatin1Char('l')), false));
    ASSERT_TRUE(setQStringSetting(8005, QString(fieldSize(8005) - 1, QLatin1Char('p')), false));
    ASSERT_TRUE(setUint16Setting(8006, 65535, 65535, false));
    ASSERT_TRUE(setQStringSetting(8007, QStringLiteral("START"), false));

    ASSERT_TRUE(setUint8Setting(9002, 0, 1, false));
    ASSERT_TRUE(setUint8Setting(9003, 1, 1, false));
    ASSERT_TRUE(setQStringSetting(9004, QStringLiteral("1234"), false));
    ASSERT_TRUE(setQStringSetting(9005, QStringLiteral("87654321"), false));
    ASSERT_TRUE(setQStringSetting(9006, QStringLiteral("12345678"), false));
    if (version > 3) {
        ASSERT_TRUE(setUint32Setting(9007, 0xFFFFFFFFu, 0xFFFFFFFFu, false));
    }

    // Stored as the raw bytes that scramblePassword() makes, not as text. It is set so that the
    // round trip can prove its absence from the document; without it that check would pass for
    // want of a password.
    quint8 password[12];
    scramblePassword(password, "geheim", sizeof password);
    ASSERT_TRUE(setRawSetting(1010, password, sizeof password, false));
    DbStoreInit(0);
}

class RoundTripTest : public ::testing::TestWithParam<int> {
protected:
    UnitStore unit;
};

} // namespace

TEST_P(RoundTripTest, EveryGroupComesBackIntoAnEmptyStore)
{
    const int version = GetParam();
    unit.open(version, QStringLiteral("first.kls"));
    storeDistinctValues(version);
    SettingsToFromJson json;
    json.setAllowEditFixedSettings(true);

    QMap<Group, QByteArray> documents;
    for (Group g : allGroups)
        documents.insert(g, writeGroup(json, g));
    // Limited to the keys that belong to a group, since no document carries the others.
    const StoreValues sent = StoreValues::read(isGroupKey);
    // A password is stored at this point, yet the member is empty.
    EXPECT_EQ(objectOf(documents.value(Group::System)).value(QStringLiteral("pwdLogin")).toString(), QString());

    // This store starts without values, so what matches afterwards must have come from the
    // documents and not from defaults that both stores share.
    unit.openEmpty(version, QStringLiteral("second.kls"));
    for (Group g : allGroups)
        EXPECT_TRUE(readGroup(json, g, documents.value(g))) << groupName(g) << "\n" << documents.value(g).constData();
    const StoreValues received = StoreValues::read(isGroupKey);

    // The login password never travels: the second store has none.
    EXPECT_EQ(sent.differences(received), QList<quint16>{1010});
    // The key has no entry at all, which is different from an entry holding an empty password.
    EXPECT_EQ(received.values.value(1010).newestResult, DBS_NOT_FOUND);
}

TEST_P(RoundTripTest, AnUnchangedDocumentLeavesTheStoreAsItIs)
{
    const int version = GetParam();
    unit.open(version);  // factory defaults: levels such as verbose (0x3F) that the words merge
    SettingsToFromJson json;
    json.setAllowEditFixedSettings(true);
    for (Group g : allGroups) {
        // Read without the group filter, so a group that touches a key outside its own, or outside
        // all groups, is noticed too.
        const StoreValues before = StoreValues::read();
        const QByteArray document = writeGroup(json, g);
        EXPECT_TRUE(StoreValues::read().differences(before).isEmpty()) << groupName(g) << ": the writer changed the store";
        EXPECT_TRUE(readGroup(json, g, document)) << groupName(g);
        // A level such as 0x3F shares its word with another byte. Reading that word back must
        // leave the stored byte alone instead of replacing it with the word's usual one.
        EXPECT_EQ(StoreValues::read().differences(before), QList<quint16>()) << groupName(g);
    }
}

// The end of Range is exclusive, so this runs versions 1 to 5; a new settings version needs a
// higher end here.
INSTANTIATE_TEST_SUITE_P(SettingsVersions, RoundTripTest, ::testing::Range(1, 6),
                         [](const ::testing::TestParamInfo<int> &info) { return "version" + std::to_string(info.param); });
