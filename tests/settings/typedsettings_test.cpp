/*
 * Checks the typed getters and setters on top of the key store: which values they accept, what a
 * refused or failed call leaves behind, and what gets logged. Most tests write through a setter
 * and read back through the matching getter, so both sides must agree on width and sign. Others go
 * through raw bytes for the MAC address and the scrambled password, or compare the newest value
 * with the committed one. Tests that loop over cases empty the store between them where an old
 * value could hide a failure.
 */
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "tests/support/logcapture.h"
#include "tests/support/storefixture.h"
#include "store/keyaccess.h"
#include "settings/typedsettings.h"

#include <QStringList>

#include <string.h>

namespace {

class TypedSettingsTest : public StoreFixture {};

// Keys of the built-in table used below.
const quint16 tempUnit = 1007;        // UINT 1
const quint16 periodicReset = 1002;   // UINT 2
const quint16 ipaddr = 2006;          // UINT 4
const quint16 deltaT0 = 5013;         // SINT 4
// The last number is the field size in bytes. A text has to stay below it: 47 characters fit here,
// 48 are refused.
const quint16 ioName0 = 5006;         // STR_60, 48
const quint16 pwdLogin = 1010;        // BIN_28, 12
const quint16 mac = 65003;            // BIN_12, 6
const quint16 hwtype = 65005;         // STR_28, 21

struct SetterCase {
    const char *name;
    // The value travels as qint32 so that -1 or 65536 reaches the setter unchanged and can be
    // refused there. The unsigned 32-bit setter has another signature and is tested separately.
    bool (*set)(quint16, qint32, qint32, bool);
    quint16 key;
    qint32 value;
    qint32 max;
    bool accepted;
    qint64 stored;  // what the getter reads afterwards (when accepted)
};

} // namespace

TEST_F(TypedSettingsTest, NumericSetterBoundaries)
{
    // A value must pass the caller's maximum and also fit the type: 256 is refused for u8 even
    // with a maximum of 1000. The key's width must match too, so 5 is refused by the 16-bit setter
    // on a 1-byte key.
    const SetterCase cases[] = {
        {"u8 max", setUint8Setting, tempUnit, 255, 255, true, 255},
        {"u8 above max", setUint8Setting, tempUnit, 300, 255, false, 0},
        {"u8 above type", setUint8Setting, tempUnit, 256, 1000, false, 0},
        {"u8 negative", setUint8Setting, tempUnit, -1, 255, false, 0},
        {"u8 zero", setUint8Setting, tempUnit, 0, 255, true, 0},
        {"u16 max", setUint16Setting, periodicReset, 65535, 65535, true, 65535},
        {"u16 above type", setUint16Setting, periodicReset, 65536, 70000, false, 0},
        {"u16 negative", setUint16Setting, periodicReset, -1, 65535, false, 0},
        {"u16 on a 1-byte key", setUint16Setting, tempUnit, 5, 65535, false, 0},
        {"i32 value", setInt32Setting, deltaT0, 100000, 2147483647, true, 100000},
        {"i32 negative", setInt32Setting, deltaT0, -250, 2147483647, true, -250},
        {"i32 above max", setInt32Setting, deltaT0, 11, 10, false, 0},
        {"unknown key", setUint8Setting, 1234, 1, 255, false, 0},
    };
    for (const SetterCase &c : cases) {
        // The framework runs SetUp once per test, so the loop repeats it for each case. Otherwise
        // the 255 stored by the first case would still be read after the refused 300, where 0 is
        // expected.
        DbStoreResetForTest();
        SetUp();
        EXPECT_EQ(c.set(c.key, c.value, c.max, false), c.accepted) << c.name;
        // Stays 0 for the unknown key, which has no getter here. The 64-bit type holds the result
        // of each getter without changing its sign.
        qint64 got = 0;
        if (c.key == tempUnit)
            got = getUint8SettingValue(c.key);
        else if (c.key == periodicReset)
            got = getUint16SettingValue(c.key);
        else if (c.key == deltaT0)
            got = getInt32SettingValue(c.key);
        EXPECT_EQ(got, c.stored) << c.name;
    }
}

TEST_F(TypedSettingsTest, UnsignedThirtyTwoBitTestsUnsigned)
{
    // As a signed number this value would be -1 and fail a test for negatives; here it has to pass
    // as the largest allowed one.
    EXPECT_TRUE(setUint32Setting(ipaddr, 4294967295u, 4294967295u, false));
    EXPECT_EQ(getUint32SettingValue(ipaddr), 4294967295u);
    EXPECT_FALSE(setUint32Setting(ipaddr, 7, 6, false));
    // A refused write leaves the earlier value in place.
    EXPECT_EQ(getUint32SettingValue(ipaddr), 4294967295u);
}

TEST_F(TypedSettingsTest, FirstFamilyGivesEntryAndSuccess)
{
    ASSERT_TRUE(setUint16Setting(periodicReset, 1440, 65535, false));
    const SchemaEntry *entry = nullptr;
    quint16 value = 0;
    EXPECT_TRUE(getUint16Setting(periodicReset, entry, value));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "periodicReset");
    EXPECT_EQ(value, 1440);

    // Starts at 7 to show that a failed getter sets the output to zero instead of leaving it
    // alone.
    quint8 small = 7;
    EXPECT_FALSE(getUint8Setting(periodicReset, entry, small));  // width differs
    EXPECT_EQ(small, 0);
    // The entry still points somewhere from the calls above, so the null shows that an unknown key
    // clears it.
    EXPECT_FALSE(getUint8Setting(4242, entry, small));
    EXPECT_EQ(entry, nullptr);
    QString text = QStringLiteral("x");
    EXPECT_FALSE(getQStringSetting(ioName0, entry, text));  // no record yet
    EXPECT_TRUE(text.isEmpty());
    // This family returns only the value. A key without a record reads as 0 or empty, which a
    // caller cannot tell from a stored 0 or empty text.
    EXPECT_EQ(getUint8SettingValue(tempUnit), 0);
    EXPECT_TRUE(getQStringSettingValue(ioName0).isEmpty());
}

TEST_F(TypedSettingsTest, TextSetterLimitsAndCuts)
{
    struct Case {
        QString text;
        bool accepted;
        QString stored;
    };
    const QString e47(47, QLatin1Char('e'));
    const QString e48(48, QLatin1Char('e'));
    // 30 two-byte characters: fewer characters than the field, but 60 UTF-8 bytes; cut
    // at a character boundary within 47 bytes (23 characters).
    const QString umlauts(30, QChar(0x00FC));
    // The refusal goes by characters, the cut by bytes. The 30 umlauts pass the first test and are
    // then shortened: 23 take 46 bytes, a 24th would make 48.
    const Case cases[] = {
        {e47, true, e47},
        {e48, false, QString()},
        {QStringLiteral("Gemaal Zuid"), true, QStringLiteral("Gemaal Zuid")},
        {umlauts, true, QString(23, QChar(0x00FC))},
    };
    for (const Case &c : cases) {
        DbStoreResetForTest();
        SetUp();
        EXPECT_EQ(setQStringSetting(ioName0, c.text, false), c.accepted) << c.text.size();
        EXPECT_EQ(getQStringSettingValue(ioName0), c.stored) << c.text.size();
    }
}

TEST_F(TypedSettingsTest, CommitFalseIsVisibleAndCommitPromotes)
{
    ASSERT_TRUE(setUint8Setting(tempUnit, 1, 3, true));
    // Written without commit, so the typed getter sees 2 while getKeyValue still returns the
    // committed 1.
    ASSERT_TRUE(setUint8Setting(tempUnit, 2, 3, false));
    EXPECT_EQ(getUint8SettingValue(tempUnit), 2);  // newest value
    quint8 committed = 0;
    getKeyValue(tempUnit, &committed, 1);
    EXPECT_EQ(committed, 1);
    ASSERT_TRUE(setUint8Setting(tempUnit, 3, 3, true));
    getKeyValue(tempUnit, &committed, 1);
    EXPECT_EQ(committed, 3);
}

TEST_F(TypedSettingsTest, RawAccessChecksBufferSizes)
{
    const quint8 bytes[6] = {0x02, 0x00, 0x11, 0xFF, 0xD0, 0x0A};
    EXPECT_FALSE(setRawSetting(mac, bytes, 5, false));
    EXPECT_TRUE(setRawSetting(mac, bytes, 6, false));
    quint8 back[6] = {};
    EXPECT_TRUE(getRawSettingValue(mac, back, 6));
    EXPECT_EQ(0, memcmp(back, bytes, 6));
    // Filled with ones to show that a refused read clears the buffer, so no old bytes pass for a
    // setting.
    quint8 tooSmall[5] = {1, 1, 1, 1, 1};
    EXPECT_FALSE(getRawSettingValue(mac, tooSmall, 5));
    EXPECT_EQ(tooSmall[0], 0);
    EXPECT_EQ(macAddressText(), QStringLiteral("02:00:11:ff:d0:0a"));
}

TEST_F(TypedSettingsTest, MacTextOfAnUnreadableMac)
{
    // Nothing is stored here; the text keeps its full form with zeros instead of being empty.
    EXPECT_EQ(macAddressText(), QStringLiteral("00:00:00:00:00:00"));
}

TEST_F(TypedSettingsTest, HardwareKindFromTheThirdCharacter)
{
    struct Case {
        const char *hwtype;
        int kind;
    };
    // Q, T and R in third place give 1, 2 and 3. Another letter gives 0, as does a text too short
    // to have a third character.
    const Case cases[] = {{"KLQ-8", 1}, {"KLT-4", 2}, {"KLR-2", 3}, {"KLX", 0}, {"KL", 0}, {"", 0}};
    for (const Case &c : cases) {
        DbStoreResetForTest();
        SetUp();
        // The empty case stores nothing, so it covers a key without a record.
        if (*c.hwtype) {
            ASSERT_TRUE(setQStringSetting(hwtype, QString::fromLatin1(c.hwtype), false));
        }
        EXPECT_EQ(hardwareKind(), c.kind) << c.hwtype;
    }
}

TEST_F(TypedSettingsTest, PasswordScramblingRoundTripAndFlagRestored)
{
    // Both flag values are tried because the password functions must work under either and put
    // back the one they found.
    for (quint8 flag : {quint8(0), quint8(1)}) {
        klcpSetEncrypt(flag);
        quint8 stored[12];
        scramblePassword(stored, "geheim", 12);
        EXPECT_EQ(klcpGetEncrypt(), flag);
        EXPECT_NE(0, memcmp(stored, "geheim", 6));
        EXPECT_TRUE(setRawSetting(pwdLogin, stored, 12, false));
        quint8 back[12] = {};
        getRawSettingValue(pwdLogin, back, 12);
        EXPECT_EQ(unscramblePassword(back, 12), QStringLiteral("geheim"));
        EXPECT_EQ(klcpGetEncrypt(), flag);
    }
    // The flag outlives this test, so it is set back to 0 for those that follow.
    klcpSetEncrypt(0);

    // In place, and a text longer than len uses only its first len bytes.
    char text[20] = "abcdefghijklmnop";
    // Source and target are the same buffer. The 16 letters are cut to 12, which leaves no room
    // for a terminator, so reading back has to stop at the given length.
    scramblePassword(reinterpret_cast<quint8 *>(text), text, 12);
    EXPECT_EQ(unscramblePassword(reinterpret_cast<const quint8 *>(text), 12),
              QStringLiteral("abcdefghijkl"));

    quint8 empty[12];
    scramblePassword(empty, "", 12);
    // An empty text does not come back empty but as "0".
    EXPECT_EQ(unscramblePassword(empty, 12), QStringLiteral("0"));
}

TEST_F(TypedSettingsTest, StatusAreaAccessors)
{
    EXPECT_TRUE(rtsetSetUint8Setting(1003, 4, 255, false));
    EXPECT_EQ(rtsetGetUint8SettingValue(1003), 4);
    // 513 is 0x0201 and needs both bytes; 70000 below needs more than 16 bits.
    EXPECT_TRUE(rtsetSetUint16Setting(1004, 513, 65535, false));
    EXPECT_EQ(rtsetGetUint16SettingValue(1004), 513);
    EXPECT_TRUE(rtsetSetUint32Setting(1005, 70000, 0xFFFFFFFFu, false));
    EXPECT_EQ(rtsetGetUint32SettingValue(1005), 70000u);
    // The same range rule as for the settings: the negative value is refused and the 4 stays.
    EXPECT_FALSE(rtsetSetUint8Setting(1003, -1, 255, false));
    EXPECT_EQ(rtsetGetUint8SettingValue(1003), 4);
    EXPECT_TRUE(rtsetSetQStringSetting(6004, QStringLiteral("Vodafone"), false));
    EXPECT_EQ(rtsetGetQStringSettingValue(6004), QStringLiteral("Vodafone"));
    const SchemaEntry *entry = nullptr;
    quint8 value = 0;
    EXPECT_TRUE(rtsetGetUint8Setting(1003, entry, value));
    EXPECT_EQ(value, 4);
}

TEST_F(TypedSettingsTest, RefusalsAreCriticalMessagesInTheDefaultCategory)
{
    // Has to exist before the calls whose messages it collects.
    tarntest::LogCapture log;
    setUint8Setting(tempUnit, 300, 255, false);
    setUint8Setting(tempUnit, -1, 255, false);
    setUint32Setting(ipaddr, 4000000000u, 5, false);
    setQStringSetting(ioName0, QString(48, QLatin1Char('x')), false);
    setUint8Setting(tempUnit, 3, 255, false);  // accepted: no message
    // The whole list is compared, so an extra line from the accepted call would fail. The unsigned
    // value is printed without a sign, and a refused text is logged by its length, not its
    // content.
    EXPECT_EQ(log.lines(QtCriticalMsg),
              (QStringList{QStringLiteral("default setUint8Setting value= 300"),
                           QStringLiteral("default setUint8Setting value= -1"),
                           QStringLiteral("default setUint32Setting value= 4000000000"),
                           QStringLiteral("default setQStringSetting valSz= 48")}));
}
