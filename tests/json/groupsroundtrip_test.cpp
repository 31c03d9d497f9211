// The channel, call-list, system-input and modem groups go out as JSON and come back into a
// second, empty store of the same settings version and hardware type with every value as it
// was; and an unchanged document changes nothing.
#include "tests/json/unitgroups.h"

using namespace jsontest;

namespace {

// Every case runs for settings versions 1 to 5 on each entry of hardwareTypes. A test opens a
// store, fills it through storeGroups and takes a snapshot of the stored bytes by key, limited by
// isGroupKey. The round trips then feed the written JSON to the readers and expect a second
// snapshot without a differing key. Writers and snapshots work on whichever store is open, so
// their results are collected before another one is opened.
class GroupsRoundTripTest : public ::testing::TestWithParam<std::tuple<int, Hardware>> {
protected:
    int version() const { return std::get<0>(GetParam()); }
    const Hardware &hardware() const { return std::get<1>(GetParam()); }
    // Stays within 1 to 3 and reaches all three: versions 1, 2, 3, 4 and 5 give 2, 3, 1, 2 and 3.
    int tempUnit() const { return version() % 3 + 1; }

    // The unit's fixed settings, temperature unit and readings, which the conversions use.
    void prepare()
    {
        useHardware(hardware());
        ASSERT_TRUE(setUint8Setting(KEY_TEMP_UNIT, tempUnit(), 3, true));
        storeReadings();
    }

    void storeGroups()
    {
        prepare();
        storeChannels(hardware());
        storeCallLists();
        storeSysInputs();
        storeModem(version());
    }

    bool isGroupKey(quint16 key) const
    {
        // Settings outside the four groups play no part in the comparison.
        return isChannelKey(key) || isCallListKey(key) || isSysInputsKey(key) || isModemKey(key, version());
    }

    UnitStore unit;
    SettingsToFromJson json;
};

} // namespace

TEST_P(GroupsRoundTripTest, EveryGroupComesBackIntoAnEmptyStore)
{
    unit.open(version(), QStringLiteral("first.kls"));
    storeGroups();
    const auto which = [this](quint16 key) { return isGroupKey(key); };
    const QMap<quint16, QByteArray> sent = valuesOf(which);
    QList<QByteArray> callLists;
    for (int list = 0; list < 3; ++list)
        callLists << json.setCallListToJsonKeyVal(list);
    QList<QByteArray> channels;
    for (int c = 0; c < 8; ++c)
        channels << json.setIoChannelToJsonKeyVal(c, tempUnitTypes);
    const QByteArray sysInputs = json.setSysInputsToJsonKeyVal();
    const QByteArray modem = json.setModemToJsonKeyVal();

    // Starting from an empty store makes a member lost in either direction show up as a missing
    // value; in the first store the old value would still be there and hide the loss.
    unit.openEmpty(version(), QStringLiteral("second.kls"));
    // The empty store lacks even its settings version, so that is written by hand before prepare
    // repeats the first store's temperature unit and readings.
    putU8Key(65002, static_cast<uint8_t>(version()));
    prepare();
    for (const QByteArray &list : qAsConst(callLists))
        EXPECT_TRUE(json.setCallListFromJsonKeyVal(list)) << list.constData();
    EXPECT_TRUE(json.setSysInputsFromJsonKeyVal(sysInputs)) << sysInputs.constData();
    EXPECT_TRUE(json.setModemFromJsonKeyVal(modem)) << modem.constData();
    for (int c = 0; c < 8; ++c) {
        quint8 partner = 0;
        EXPECT_TRUE(json.setIoChannelFromJsonKeyVal(c, channels.at(c), &partner, tempUnitTypes)) << channels.at(c).constData();
    }
    EXPECT_EQ(differingKeys(sent, valuesOf(which)), QList<quint16>());
}

TEST_P(GroupsRoundTripTest, AnUnchangedDocumentLeavesTheStoreAsItIs)
{
    unit.open(version());
    storeGroups();
    const auto which = [this](quint16 key) { return isGroupKey(key); };
    const QMap<quint16, QByteArray> before = valuesOf(which);
    for (int list = 0; list < 3; ++list)
        EXPECT_TRUE(json.setCallListFromJsonKeyVal(json.setCallListToJsonKeyVal(list))) << list;
    EXPECT_TRUE(json.setSysInputsFromJsonKeyVal(json.setSysInputsToJsonKeyVal()));
    EXPECT_TRUE(json.setModemFromJsonKeyVal(json.setModemToJsonKeyVal()));
    for (int c = 0; c < 8; ++c) {
        quint8 partner = 0;
        EXPECT_TRUE(json.setIoChannelFromJsonKeyVal(c, json.setIoChannelToJsonKeyVal(c, tempUnitTypes), &partner, tempUnitTypes))
            << c;
    }
    EXPECT_EQ(differingKeys(before, valuesOf(which)), QList<quint16>());
}

TEST_P(GroupsRoundTripTest, TheOverviewListsTheChannelsOfTheHardware)
{
    unit.open(version());
    storeGroups();
    const QMap<int, int> kinds = chosenKinds(hardware());
    const QJsonArray names = objectOf(json.setIoNamesToJsonKeyVal()).value(QStringLiteral("ioNames")).toArray();
    QList<int> listed;
    for (const QJsonValue &name : names) {
        const int c = name.toObject().value(QStringLiteral("chNr")).toInt();
        listed << c;
        const int shown = name.toObject().value(QStringLiteral("ioType")).toInt();
        const int stored = kinds.value(c);
        // The document swaps kinds 6 and 7: a stored 7 is shown as 6 and a stored 6 as 7, while a
        // 3 stays 3.
        EXPECT_EQ(shown, stored == 7 ? 6 : stored == 6 ? 7 : stored) << c;
        EXPECT_EQ(name.toObject().value(QStringLiteral("ioName")).toString(), getQStringSettingValue(channelKey(c, 6)));
    }
    QList<int> existing;
    for (int c = 0; c < 8; ++c) {
        if (!allowedChannelKinds(QLatin1String(hardware().hwtype), c).isEmpty())
            existing << c;
    }
    // Order counts too: existing rises from 0 to 7 with gaps where the hardware allows no kind, so
    // a doubled, missing or misplaced channel fails.
    EXPECT_EQ(listed, existing);
}

// Range leaves out its upper end, so a further settings version needs the 6 raised.
INSTANTIATE_TEST_SUITE_P(VersionsAndHardware, GroupsRoundTripTest,
                         ::testing::Combine(::testing::Range(1, 6), ::testing::ValuesIn(hardwareTypes)),
                         versionAndHardware);
