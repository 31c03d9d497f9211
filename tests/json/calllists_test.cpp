// The call lists: one list or all three, the channels that alarm a list, entries without a
// name, accept times by model, and telephone numbers by settings version.
#include "tests/json/unitgroups.h"

using namespace jsontest;

namespace {

// Opens a version 5 store filled with call lists for each test. The helpers read the stored values
// by key, so the tests can compare the JSON documents with the store itself.
class CallListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit.open(5);
        storeCallLists();
    }

    // Lists lie 100 keys apart and entries 3 apart, in the order name, number, accept time. Entry
    // 1 of list 1 has its name at 4001 + 100 + 3 = 4104, its number at 4105 and its accept time at
    // 4106.
    QString name(int list, int entry) const { return getQStringSettingValue(static_cast<quint16>(4001 + 100 * list + 3 * entry)); }
    QString telnr(int list, int entry) const { return getQStringSettingValue(static_cast<quint16>(4002 + 100 * list + 3 * entry)); }
    int acceptTime(int list, int entry) const { return getUint8SettingValue(static_cast<quint16>(4003 + 100 * list + 3 * entry)); }

    UnitStore unit;
    SettingsToFromJson json;
};

QJsonArray numbers(std::initializer_list<int> values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return array;
}

} // namespace

TEST_F(CallListsTest, OneListOrAllThree)
{
    for (int list = 0; list < 3; ++list) {
        const QJsonObject document = objectOf(json.setCallListToJsonKeyVal(list));
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and also rules
        // out extra members.
        EXPECT_EQ(document.keys(), (QStringList{QStringLiteral("inputs"), QStringLiteral("items"), QStringLiteral("listNr")}));
        EXPECT_EQ(document.value(QStringLiteral("listNr")).toInt(), list);
        const QJsonArray items = document.value(QStringLiteral("items")).toArray();
        ASSERT_EQ(items.size(), 8);
        for (int entry = 0; entry < 8; ++entry) {
            const QJsonObject item = items.at(entry).toObject();
            EXPECT_EQ(item.value(QStringLiteral("name")).toString(), name(list, entry));
            EXPECT_EQ(item.value(QStringLiteral("telnr")).toString(), telnr(list, entry));
            EXPECT_EQ(item.value(QStringLiteral("acceptTime")).toInt(), acceptTime(list, entry));
        }
    }
    // A number outside 0 to 2, negative ones included, selects the document of all three lists,
    // whose elements equal the single-list documents.
    for (int listNr : {3, 200, -1}) {
        const QJsonObject document = objectOf(json.setCallListToJsonKeyVal(listNr));
        EXPECT_EQ(document.keys(), QStringList{QStringLiteral("callLists")});
        const QJsonArray lists = document.value(QStringLiteral("callLists")).toArray();
        ASSERT_EQ(lists.size(), 3);
        for (int list = 0; list < 3; ++list)
            EXPECT_EQ(lists.at(list).toObject(), objectOf(json.setCallListToJsonKeyVal(list))) << list;
    }
}

TEST_F(CallListsTest, FourEntriesOfEveryListComeBackAsSent)
{
    for (int list = 0; list < 3; ++list) {
        // Taken anew for each list, so the differences below come from this list's body alone.
        const QMap<quint16, QByteArray> before = valuesOf(isCallListKey);
        QJsonArray items;
        // Every value depends on both list and entry, so a mixed-up key shows: entry 2 of list 1
        // gets "Liste 1 Nr 2", "+493012" and 21.
        for (int entry = 0; entry < 4; ++entry)
            items.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Liste %1 Nr %2").arg(list).arg(entry)},
                                     {QStringLiteral("telnr"), QStringLiteral("+4930%1%2").arg(list).arg(entry)},
                                     {QStringLiteral("acceptTime"), 10 * entry + list}});
        ASSERT_TRUE(json.setCallListFromJsonKeyVal(
            QJsonDocument(QJsonObject{{QStringLiteral("listNr"), list}, {QStringLiteral("items"), items}}).toJson()));
        const QJsonArray shown = objectOf(json.setCallListToJsonKeyVal(list)).value(QStringLiteral("items")).toArray();
        for (int entry = 0; entry < 4; ++entry)
            EXPECT_EQ(shown.at(entry).toObject(), items.at(entry).toObject()) << list << " " << entry;
        // Four entries use 12 keys, so for list 1 the first key that must stay is 4001 + 100 + 12
        // = 4113, the name of entry 4.
        for (quint16 key : differingKeys(before, valuesOf(isCallListKey)))
            EXPECT_LT(key, 4001 + 100 * list + 12) << list;  // entries 4 to 7 as they were
    }
}

TEST_F(CallListsTest, TheInputsAreTheChannelsWithAKindThatNameTheList)
{
    // Read the two arrays by column, one per channel. Channel 1 names list 1 but has kind 0, so it
    // is left out; channel 5 has a kind but names 3, which is none of the lists.
    const int kinds[] = {1, 0, 2, 9, 5, 1, 3, 1};
    const int lists[] = {1, 1, 1, 0, 2, 3, 1, 0};
    for (int c = 0; c < 8; ++c) {
        ASSERT_TRUE(setUint8Setting(channelKey(c, 7), kinds[c], 9, false));
        ASSERT_TRUE(setUint8Setting(channelKey(c, 5), lists[c], 3, false));
    }
    DbStoreInit(0);
    // Array comparison depends on order, so the channels must also come in ascending order.
    EXPECT_EQ(objectOf(json.setCallListToJsonKeyVal(0)).value(QStringLiteral("inputs")).toArray(), numbers({3, 7}));
    EXPECT_EQ(objectOf(json.setCallListToJsonKeyVal(1)).value(QStringLiteral("inputs")).toArray(), numbers({0, 2, 6}));
    EXPECT_EQ(objectOf(json.setCallListToJsonKeyVal(2)).value(QStringLiteral("inputs")).toArray(), numbers({4}));
}

TEST_F(CallListsTest, AnEntryWithoutANameKeepsNoNumber)
{
    // Three cases in one body: entry 0 gets an empty name and ends without a number, entry 1 sends
    // only a number and keeps its name, entry 2 sends both.
    ASSERT_TRUE(json.setCallListFromJsonKeyVal(
        R"({"listNr": 1, "items": [{"name": ""}, {"telnr": "0456"}, {"name": "Jo", "telnr": "0789"}]})"));
    EXPECT_EQ(name(1, 0), QString());
    EXPECT_EQ(telnr(1, 0), QString());
    EXPECT_EQ(name(1, 1), QStringLiteral("Fr\u00e4nzi 1.1"));  // kept, and the number with it
    EXPECT_EQ(telnr(1, 1), QStringLiteral("0456"));
    EXPECT_EQ(name(1, 2), QStringLiteral("Jo"));
    EXPECT_EQ(telnr(1, 2), QStringLiteral("0789"));

    // A number for an entry that ends without a name would not be kept: refused.
    const QMap<quint16, QByteArray> before = valuesOf(isCallListKey);
    // The first body empties the name of entry 1 while giving it a number; the second gives a
    // number to entry 4, which has no name. In the second, the valid name for entry 0 must not be
    // stored either: a refusal covers the whole body.
    for (const char *body : {R"({"listNr": 1, "items": [{}, {"name": "", "telnr": "0123"}]})",
                             R"({"listNr": 1, "items": [{"name": "A"}, {}, {}, {}, {"telnr": "0123"}]})"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(json.setCallListFromJsonKeyVal(body));
        EXPECT_EQ(differingKeys(before, valuesOf(isCallListKey)), QList<quint16>());
    }
}

TEST_F(CallListsTest, ANumberTheUnitHoldsWithoutANameComesBackAsItIs)
{
    // Entry 1 of list 1 as a unit programmed by other means may hold it: a number, no name.
    const QString held = telnr(1, 1);
    ASSERT_FALSE(held.isEmpty());
    // taken is the expected return value and stored the number expected afterwards; a refused item
    // leaves the held number.
    struct Case {
        QJsonObject item;
        bool taken;
        QString stored;
    };
    const Case cases[] = {
        {QJsonObject{{QStringLiteral("name"), QString()}, {QStringLiteral("telnr"), held}}, true, held},
        {QJsonObject{{QStringLiteral("telnr"), held}}, true, held},
        {QJsonObject{{QStringLiteral("name"), QString()}}, true, held},
        {QJsonObject(), true, held},
        {QJsonObject{{QStringLiteral("telnr"), QString()}}, true, QString()},
        {QJsonObject{{QStringLiteral("name"), QStringLiteral("Jo")}, {QStringLiteral("telnr"), QStringLiteral("0123")}}, true,
         QStringLiteral("0123")},
        // A new or changed number for an entry without a name is still refused.
        {QJsonObject{{QStringLiteral("telnr"), QStringLiteral("0123")}}, false, held},
        {QJsonObject{{QStringLiteral("name"), QString()}, {QStringLiteral("telnr"), held + QLatin1Char('1')}}, false, held},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.item).toJson(QJsonDocument::Compact).toStdString());
        // Each case starts from the same state, an empty name at 4104 and the held number at 4105,
        // because earlier cases may have changed both.
        ASSERT_TRUE(setQStringSetting(4104, QString(), true));
        ASSERT_TRUE(setQStringSetting(4105, held, true));
        DbStoreInit(0);
        const QMap<quint16, QByteArray> before = valuesOf(isCallListKey);
        // The leading empty object changes nothing and only moves the case's item to entry 1.
        const QJsonObject body{{QStringLiteral("listNr"), 1}, {QStringLiteral("items"), QJsonArray{QJsonObject(), c.item}}};
        EXPECT_EQ(json.setCallListFromJsonKeyVal(QJsonDocument(body).toJson()), c.taken);
        EXPECT_EQ(telnr(1, 1), c.stored);
        // When the number stays, no other call list key may change either, whether the body was
        // taken or refused.
        if (c.stored == held) {
            EXPECT_EQ(differingKeys(before, valuesOf(isCallListKey)), QList<quint16>());
        }
    }
    // The list as its document shows it comes back as it is.
    ASSERT_TRUE(setQStringSetting(4104, QString(), true));
    ASSERT_TRUE(setQStringSetting(4105, held, true));
    DbStoreInit(0);
    const QMap<quint16, QByteArray> before = valuesOf(isCallListKey);
    // The document also carries inputs and listNr, so this shows that a reader's own output is
    // accepted whole.
    ASSERT_TRUE(json.setCallListFromJsonKeyVal(json.setCallListToJsonKeyVal(1)));
    EXPECT_EQ(differingKeys(before, valuesOf(isCallListKey)), QList<quint16>());
}

TEST_F(CallListsTest, ABodyChangesTheEntriesItHolds)
{
    const QMap<quint16, QByteArray> before = valuesOf(isCallListKey);
    ASSERT_TRUE(json.setCallListFromJsonKeyVal(R"({"listNr": 2, "items": [{"name": "A", "telnr": "1"}, {"name": "B", "telnr": "2"}], "inputs": [7]})"));
    // List 2 starts at 4201. The accept times 4203 and 4206 are missing from the differences
    // because the items did not send them.
    EXPECT_EQ(differingKeys(before, valuesOf(isCallListKey)), (QList<quint16>{4201, 4202, 4204, 4205}));
    ASSERT_TRUE(json.setCallListFromJsonKeyVal(R"({"listNr": 0, "items": []})"));
    // Still compared with the first snapshot: the same four keys mean that the empty items array
    // was accepted and changed nothing.
    EXPECT_EQ(differingKeys(before, valuesOf(isCallListKey)), (QList<quint16>{4201, 4202, 4204, 4205}));
}

TEST_F(CallListsTest, AcceptTimesOnlyOnTheModelsThatAnswerCalls)
{
    // The others keep 0: an accept time they could not hold is refused, the one they hold
    // (the document's) is taken back as it is.
    struct Case {
        const char *hwtype;
        const char *item;
        int stored;  // -1: refused, the stored 33 kept
    };
    // On KLR2200, 0 and the held 33 are taken while 20 is refused, so the rule depends on the
    // stored value as well as the model. A number given as text is refused too.
    const Case cases[] = {
        {"KLT4-4220", R"({"name": "a", "acceptTime": 20})", 20}, {"KLQ4400", R"({"name": "a", "acceptTime": 255})", 255},
        {"KLT4-4220", R"({"name": "a"})", 33},  // absent: kept, on every model
        {"KLR2200", R"({"name": "a"})", 33},
        {"KLR2200", R"({"name": "a", "acceptTime": 20})", -1},   {"KLR2200", R"({"name": "a", "acceptTime": 999})", -1},
        {"VLX1234", R"({"name": "a", "acceptTime": 20})", -1},   {"XX", R"({"name": "a"})", 33},
        {"KLR2200", R"({"name": "a", "acceptTime": 0})", 0},     {"KLR2200", R"({"name": "a", "acceptTime": 33})", 33},
        {"KLR2200", R"({"name": "a", "acceptTime": "20"})", -1},
    };
    for (const Case &c : cases) {
        putTextKey(65005, c.hwtype);
        // Key 4006 is the accept time of entry 1 in list 0, the entry that the row's item reaches
        // behind {"name": "x"}. It is set back to 33 for each row, since an accepted row may have
        // changed it.
        ASSERT_TRUE(setUint8Setting(4006, 33, 255, true));
        const QByteArray body = QStringLiteral(R"({"listNr": 0, "items": [{"name": "x"}, %1]})").arg(QLatin1String(c.item)).toUtf8();
        EXPECT_EQ(json.setCallListFromJsonKeyVal(body), c.stored >= 0) << c.hwtype << " " << c.item;
        EXPECT_EQ(acceptTime(0, 1), c.stored >= 0 ? c.stored : 33) << c.hwtype << " " << c.item;
    }
}

// Uses no fixture, because each round needs a store of its own version.
TEST(CallListVersions, TelephoneNumbersFitTheFieldOfTheVersion)
{
    for (int version = 1; version <= 5; ++version) {
        UnitStore unit;
        unit.open(version);
        SettingsToFromJson json;
        // Version 1 must hold 15 characters and the later ones 39. Reading key 4002 back shows
        // that the number was stored uncut.
        const QString longest(version == 1 ? 15 : 39, QLatin1Char('1'));
        const QJsonObject item{{QStringLiteral("name"), QStringLiteral("n")}, {QStringLiteral("telnr"), longest}};
        const QJsonObject body{{QStringLiteral("listNr"), 0}, {QStringLiteral("items"), QJsonArray{item}}};
        EXPECT_TRUE(json.setCallListFromJsonKeyVal(QJsonDocument(body).toJson())) << version;
        EXPECT_EQ(getQStringSettingValue(4002), longest) << version;
    }
}
