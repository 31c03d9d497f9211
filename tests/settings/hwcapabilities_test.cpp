/*
 * Checks how a hardware type text and a revision determine which kinds each of the eight channels
 * may have, and which channel carries the third wire of a PT100 3-wire input. Tables first drive
 * the functions that get type and revision as arguments. The store-based cases then write both
 * into an image and check the variants that read them there, ending with the correction of a
 * stored kind that the hardware does not allow. Revisions from 6 on and earlier ones follow
 * different rules, so several types appear under both.
 */
#include "settings/hwcapabilities.h"
#include "settings/channelconversions.h"
#include "settings/typedsettings.h"

#include "tests/support/storeimage.h"

namespace {

// Builds a list with one byte per kind code. The lists are compared as byte arrays, so the order
// of the codes counts: 1, 5, 7 does not equal 1, 7, 5.
QByteArray kinds(std::initializer_list<int> codes)
{
    QByteArray list;
    for (int code : codes)
        list.append(static_cast<char>(code));
    return list;
}

// perChannel is indexed by channel number, 0 to 7, and an empty entry means that nothing may be
// configured there.
struct KindsCase {
    const char *hwtype;
    int revision;
    QByteArray perChannel[8];
};

class AllowedKinds : public ::testing::TestWithParam<KindsCase> {};

TEST_P(AllowedKinds, FollowTheHardwareDigits)
{
    const KindsCase &c = GetParam();
    for (int ch = 0; ch < 8; ++ch) {
        EXPECT_EQ(allowedChannelKindsForRevision(QString::fromLatin1(c.hwtype), ch, c.revision), c.perChannel[ch])
            << c.hwtype << " revision " << c.revision << " channel " << ch;
    }
}

const QByteArray kNone;
const QByteArray kDigitalAnalog = kinds({1, 2, 3, 4, 8});
const QByteArray kPt3Input = kinds({1, 5, 7});
const QByteArray kPtThirdWire = kinds({1, 5, 6});
const QByteArray kAnalogThirdWire = kinds({1, 2, 3, 4, 8, 6});
const QByteArray kOldPt3Input = kinds({1, 2, 3, 4, 8, 5, 7});

// In KLT4401 the last digit, 1, puts code 9 on channel 4; in KLQ8002 the 2 adds it to channels 4
// and 5. KLT0020 shows the change of rules: from revision 6 its inputs 0 and 1 have their third
// wires on channels 2 and 3, while under revision 5 those two channels allow nothing.
INSTANTIATE_TEST_SUITE_P(
    HwTypes, AllowedKinds,
    ::testing::Values(
        // revision 6 and later
        KindsCase{"KLT4401", 6,
                  {kDigitalAnalog, kDigitalAnalog, kDigitalAnalog, kDigitalAnalog, kinds({9}), kNone, kNone, kNone}},
        KindsCase{"KLT0020", 6,
                  {kPt3Input, kPt3Input, kPtThirdWire, kPtThirdWire, kNone, kNone, kNone, kNone}},
        KindsCase{"KLT0440", 7,
                  {kPt3Input, kPt3Input, kPt3Input, kPt3Input, kAnalogThirdWire, kAnalogThirdWire, kAnalogThirdWire,
                   kAnalogThirdWire}},
        KindsCase{"KLQ8002", 6,
                  {kinds({1, 2}), kinds({1, 2}), kinds({1, 2}), kinds({1, 2}), kinds({1, 2, 9}), kinds({1, 2, 9}),
                   kinds({1, 2}), kinds({1, 2})}},
        // digits that would mark channels above 7 mark only up to 7
        KindsCase{"KLT9900", 6,
                  {kDigitalAnalog, kDigitalAnalog, kDigitalAnalog, kDigitalAnalog, kDigitalAnalog, kDigitalAnalog,
                   kDigitalAnalog, kDigitalAnalog}},
        // earlier revisions
        KindsCase{"KLT0020", 5, {kOldPt3Input, kOldPt3Input, kNone, kNone, kNone, kNone, kNone, kNone}},
        KindsCase{"KLT0440", 0,
                  {kOldPt3Input, kOldPt3Input, kOldPt3Input, kOldPt3Input, kAnalogThirdWire, kAnalogThirdWire,
                   kAnalogThirdWire, kAnalogThirdWire}},
        KindsCase{"KLT0040", 5,
                  {kOldPt3Input, kOldPt3Input, kinds({1, 2, 3, 4, 8, 5, 6}), kinds({1, 2, 3, 4, 8, 5, 6}), kNone,
                   kNone, kNone, kNone}},
        KindsCase{"KLR2011", 3,
                  {kinds({1, 2, 3, 4, 8, 5, 7}), kinds({1, 2}), kNone, kNone, kinds({9}), kNone, kNone,
                   kNone}},
        // no family letters, or nothing fitted
        KindsCase{"XXT4401", 6, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
        KindsCase{"KLT4401", 5 /* old rules */,
                  {kDigitalAnalog, kDigitalAnalog, kDigitalAnalog, kDigitalAnalog, kinds({9}), kNone, kNone, kNone}},
        KindsCase{"", 6, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
        KindsCase{"KL", 6, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}}));

TEST(AllowedKinds, ChannelsOutsideTheUnitAllowNothing)
{
    EXPECT_TRUE(parseHwTypeChannelKinds(QStringLiteral("KLT4401"), 8).isEmpty());
    EXPECT_TRUE(parseOldHwTypeChannelKinds(QStringLiteral("KLT4401"), -1).isEmpty());
}

// The index counts characters of the whole text, not digits: in KLTx4, index 3 is the x and counts
// 0, index 4 is the 4. Positions before the start or past the end also give 0, so short type texts
// need no length check by the caller.
TEST(HwTypeDigits, NonDigitsAndMissingCharactersCountZero)
{
    const QString hw = QStringLiteral("KLTx4");
    EXPECT_EQ(hwTypeDigit(hw, 3), 0);
    EXPECT_EQ(hwTypeDigit(hw, 4), 4);
    EXPECT_EQ(hwTypeDigit(hw, 5), 0);
    EXPECT_EQ(hwTypeDigit(hw, -1), 0);
}

// ioType is the kind set on channel ch; partner is the expected channel, or -1 for none.
struct PairCase {
    const char *hwtype;
    int revision;
    int ch;
    int ioType;
    int partner;
};

class PairedChannel : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairedChannel, FindsThePartnerWithinTheUnit)
{
    const PairCase c = GetParam();
    EXPECT_EQ(pairedChannelFor(c.ch, c.ioType, QString::fromLatin1(c.hwtype), c.revision), c.partner);
}

// Kind 7 looks upward for its third wire and kind 6 looks back down to its input. In the revision
// 6 rows the third digit is the distance: with KLT0020 channel 0 pairs with 2 and 2 with 0, with
// KLT0440 channel 5 pairs with 1. KLT0080 would lead from 0 to 8, outside the unit, so the result
// is -1.
INSTANTIATE_TEST_SUITE_P(
    HwTypes, PairedChannel,
    ::testing::Values(PairCase{"KLT0020", 6, 0, 7, 2}, PairCase{"KLT0020", 6, 2, 6, 0},
                      PairCase{"KLT0020", 6, 1, 7, 3}, PairCase{"KLT0440", 6, 3, 7, 7},
                      PairCase{"KLT0440", 6, 5, 6, 1}, PairCase{"KLT0020", 5, 0, 7, 1},
                      PairCase{"KLT0440", 5, 0, 7, 4}, PairCase{"KLT0440", 5, 4, 6, 0},
                      // not a PT100 3-wire kind
                      PairCase{"KLT0020", 6, 0, 5, -1}, PairCase{"KLT0020", 6, 0, 0, -1},
                      // no 3-wire code allowed on the channel
                      PairCase{"KLT0020", 6, 5, 7, -1},
                      // partner outside channels 0 to 7: none instead of a wrapped number
                      PairCase{"KLT0080", 6, 0, 7, -1}, PairCase{"KLT0080", 6, 7, 6, -1},
                      PairCase{"KLT0090", 5, 3, 7, -1}));

// Functions that read the unit's hardware and channel kinds from the store.
class HwStore : public ::testing::Test
{
protected:
    void SetUp() override { m_image.open(QStringLiteral("hw.kls"), 5); }

    static void setHardware(const char *hwtype, uint8_t revision)
    {
        putTextKey(KEY_HWTYPE, hwtype);
        putU8Key(KEY_HWREVISION, revision);
        DbStoreInit(0);
    }

    static uint8_t ioType(int ch) { return getUint8SettingValue(ioChannelKey(ch, IOCH_IO_TYPE)); }

    StoreImage m_image;
};

// The type is passed in but the revision comes from the store, so rewriting that one key changes
// the answer for channel 2 from three codes to none. The map has an entry for all eight channels,
// including those with an empty list.
TEST_F(HwStore, AllowedKindsFollowTheStoredRevision)
{
    setHardware("KLT0020", 6);
    EXPECT_EQ(allowedChannelKinds(QStringLiteral("KLT0020"), 2), kPtThirdWire);
    putU8Key(KEY_HWREVISION, 5);
    EXPECT_TRUE(allowedChannelKinds(QStringLiteral("KLT0020"), 2).isEmpty());
    const QMap<int, QByteArray> map = allowedChannelKindsMap(QStringLiteral("KLT0020"));
    ASSERT_EQ(map.size(), 8);
    EXPECT_EQ(map.value(0), kOldPt3Input);
}

// Channel 1 holds a 2-wire kind and therefore has no partner, although the hardware would allow a
// 3-wire input there.
TEST_F(HwStore, PairedChannelReadsKindAndHardware)
{
    setHardware("KLT0020", 6);
    putU8Key(ioChannelKey(0, IOCH_IO_TYPE), IOTYPE_PT100_3WIRE);
    putU8Key(ioChannelKey(2, IOCH_IO_TYPE), IOTYPE_PT100_THIRD_WIRE);
    putU8Key(ioChannelKey(1, IOCH_IO_TYPE), IOTYPE_PT100_2WIRE);
    EXPECT_EQ(pairedChannel(0), 2);
    EXPECT_EQ(pairedChannel(2), 0);
    EXPECT_EQ(pairedChannel(1), -1);
    EXPECT_EQ(pairedChannel(8), -1);
}

TEST_F(HwStore, FixChannelIoTypeRepairsOnlyWhatIsNotAllowed)
{
    setHardware("KLT0020", 6);
    putU8Key(ioChannelKey(0, IOCH_IO_TYPE), IOTYPE_PT100_3WIRE); // allowed
    putU8Key(ioChannelKey(2, IOCH_IO_TYPE), IOTYPE_PT100_3WIRE); // not allowed: 1, 5, 6
    putU8Key(ioChannelKey(5, IOCH_IO_TYPE), IOTYPE_RELAY);       // nothing allowed
    DbStoreInit(0);

    // Passed in empty and filled from the store by the first call; the later calls receive the
    // same string.
    QString hwtype;
    fixChannelIoType(0, hwtype);
    EXPECT_EQ(hwtype, QStringLiteral("KLT0020"));
    EXPECT_EQ(ioType(0), IOTYPE_PT100_3WIRE);

    // The stored 3-wire input is not in this channel's list of 1, 5 and 6, so it falls back to a
    // digital contact.
    fixChannelIoType(2, hwtype);
    EXPECT_EQ(ioType(2), IOTYPE_DIGITAL_CONTACT);
    uint8_t committed = 0;
    getKeyValue(ioChannelKey(2, IOCH_IO_TYPE), &committed, 1);
    EXPECT_EQ(committed, IOTYPE_DIGITAL_CONTACT); // the correction is committed at once

    fixChannelIoType(5, hwtype);
    EXPECT_EQ(ioType(5), IOTYPE_NONE);
}

// Without the family letters no kind is allowed, so even a plain digital contact is replaced by
// IOTYPE_NONE.
TEST_F(HwStore, FixChannelIoTypeWithoutFamilySetsNone)
{
    setHardware("XYZ4401", 6);
    putU8Key(ioChannelKey(0, IOCH_IO_TYPE), IOTYPE_DIGITAL_CONTACT);
    QString hwtype;
    fixChannelIoType(0, hwtype);
    EXPECT_EQ(ioType(0), IOTYPE_NONE);
}

} // namespace
