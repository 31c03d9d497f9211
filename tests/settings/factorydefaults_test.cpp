/*
 * Runs setFactorySettings on store images prepared with a serial text, a hardware type and a
 * revision, then reads back the keys it wrote. The cases vary the store version, the debug
 * address, the model letter and the channel digits, since each of these changes what is written.
 * Key numbers are mostly spelled out, so the expectations do not depend on named constants. The
 * last case removes one key from the table to show how far the writing gets when a step fails.
 */
#include "settings/factorydefaults.h"
#include "settings/channelconversions.h"
#include "settings/hwcapabilities.h"
#include "settings/settingtexts.h"
#include "settings/typedsettings.h"

#include "tests/support/storeimage.h"

namespace {

const uint16_t kKeySerial = 65004;

class FactoryDefaults : public ::testing::Test
{
protected:
    // Prepares the identity that the defaults are derived from, so it must run before
    // setFactorySettings: the serial is copied to key 1001, and the hardware type and revision
    // decide the channel kinds. Revision 6 selects the newer channel rules.
    void openUnit(int version, const char *hwtype, uint8_t revision = 6)
    {
        m_image.open(QStringLiteral("unit%1.kls").arg(version), version);
        putTextKey(kKeySerial, "SN0042");
        putTextKey(KEY_HWTYPE, hwtype);
        putU8Key(KEY_HWREVISION, revision);
        DbStoreInit(0);
    }

    static uint8_t ioType(int ch) { return getUint8SettingValue(ioChannelKey(ch, IOCH_IO_TYPE)); }

    StoreImage m_image;
};

class FactoryDefaultsPerVersion : public FactoryDefaults, public ::testing::WithParamInterface<int> {};

// Keys common to all versions are checked first. After that, a group that appears or disappears
// with the version is checked through hasRecord, which tells a missing key from one that holds
// zero.
TEST_P(FactoryDefaultsPerVersion, FillsABlankImage)
{
    const int version = GetParam();
    openUnit(version, "KLT4401");
    ASSERT_TRUE(setFactorySettings(static_cast<uint8_t>(version), QString(), 0));

    EXPECT_EQ(DbStoreInit(0), DBS_STATUS_HAS_DATA); // neither fixed nor settings empty
    // a few keys of every group, committed
    EXPECT_EQ(getQStringSettingValue(1001), QStringLiteral("SN0042"));
    EXPECT_EQ(getQStringSettingValue(1003), QStringLiteral("Active"));
    EXPECT_EQ(getUint8SettingValue(1007), TEMP_CELSIUS);
    EXPECT_EQ(storedBytes(1010), QByteArray(12, '\0'));
    EXPECT_EQ(getUint16SettingValue(1013), 30);
    EXPECT_EQ(getUint8SettingValue(1016), 0x3C);
    EXPECT_EQ(getUint8SettingValue(1022), 0x3F);
    EXPECT_EQ(getUint8SettingValue(1026), 0x10);
    EXPECT_EQ(getUint8SettingValue(2001), 1);
    EXPECT_EQ(getUint16SettingValue(2011), 1);
    EXPECT_EQ(getQStringSettingValue(3001), defaultServerHost());
    EXPECT_EQ(getQStringSettingValue(3003), QStringLiteral("/norda"));
    EXPECT_EQ(getUint16SettingValue(3002), 80);
    EXPECT_EQ(getQStringSettingValue(3005), defaultMqttHost());
    EXPECT_EQ(getUint16SettingValue(3006), 1883);
    EXPECT_TRUE(hasRecord(4224)); // acceptTime of the last item of the last list
    EXPECT_EQ(getQStringSettingValue(5006), QStringLiteral("Input 1"));
    EXPECT_EQ(getQStringSettingValue(5714), QStringLiteral("Threshold 1"));
    EXPECT_EQ(getInt32SettingValue(5722), 100000);
    EXPECT_EQ(getUint16SettingValue(5726), 3600);
    EXPECT_EQ(getQStringSettingValue(5020), QStringLiteral("%"));
    EXPECT_FALSE(hasRecord(5012)); // alarmToServer is not written
    EXPECT_EQ(getUint16SettingValue(8008), 45);
    EXPECT_EQ(getUint8SettingValue(9001), 1);
    EXPECT_EQ(getUint8SettingValue(6002), 1);
    EXPECT_EQ(getQStringSettingValue(6008), QStringLiteral("Power fail"));
    EXPECT_EQ(getUint8SettingValue(10009), 4);
    EXPECT_EQ(getUint8SettingValue(10013), 1);
    EXPECT_TRUE(hasRecord(10023));

    // the fixed settings are left alone
    EXPECT_EQ(getQStringSettingValue(KEY_HWTYPE), QStringLiteral("KLT4401"));
    EXPECT_FALSE(hasRecord(65001));

    // version-dependent keys
    const bool v4 = version > 3;
    // Keys 1027, 1030, 9007 and 10024 exist from version 4 on, while 10015 exists up to version 3.
    // Key 3007 starts one version earlier, at 3.
    EXPECT_EQ(hasRecord(1027), v4);
    EXPECT_EQ(hasRecord(1030), v4);
    EXPECT_EQ(hasRecord(9007), v4);
    EXPECT_EQ(hasRecord(10024), v4);
    EXPECT_EQ(hasRecord(10015), !v4);
    EXPECT_EQ(hasRecord(3007), version > 2);
}

// Range leaves out its end value, so versions 1 to 5 are run.
INSTANTIATE_TEST_SUITE_P(Versions, FactoryDefaultsPerVersion, ::testing::Range(1, 6));

TEST_F(FactoryDefaults, ErrorReportsListTheSystemErrors)
{
    openUnit(5, "KLT4401");
    sysErrorSet(101, 1, 0); // reset before the reports are written
    ASSERT_TRUE(setFactorySettings(5, QString(), 0));
    // The reports are key pairs starting at 7001, the id on the odd key and a zero on the even
    // one. The order is part of the expectation: 107 comes third, at key 7005, not in numeric
    // place.
    const uint8_t ids[] = {100, 101, 107, 102, 103, 104, 105, 106, 108, 109, 110};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(getUint8SettingValue(static_cast<uint16_t>(7001 + 2 * i)), ids[i]) << i;
        EXPECT_EQ(getUint8SettingValue(static_cast<uint16_t>(7002 + 2 * i)), 0) << i;
    }
}

TEST_F(FactoryDefaults, DebugServerAddressEnablesUdpDebugOutput)
{
    openUnit(5, "KLT4401");
    // The port is passed with a bit set above the low 16, and the stored value must be 10223, the
    // low 16 bits.
    ASSERT_TRUE(setFactorySettings(5, QStringLiteral("192.168.1.10"), 0x10000u + 10223u));
    EXPECT_EQ(getUint8SettingValue(2004), 1);
    EXPECT_EQ(getUint32SettingValue(2012), textToIpv4(QStringLiteral("192.168.1.10")));
    EXPECT_EQ(getUint16SettingValue(2013), 10223);

    // Without an address the debug output is off, and the port is cleared too although 10223 is
    // passed. This call follows one that stored an address, so it also shows that old values are
    // overwritten.
    ASSERT_TRUE(setFactorySettings(5, QString(), 10223));
    EXPECT_EQ(getUint8SettingValue(2004), 0);
    EXPECT_EQ(getUint32SettingValue(2012), 0u);
    EXPECT_EQ(getUint16SettingValue(2013), 0);

    ASSERT_TRUE(setFactorySettings(5, QStringLiteral("not an address"), 10223));
    EXPECT_EQ(getUint8SettingValue(2004), 0);
    EXPECT_EQ(getUint32SettingValue(2012), 0u);
}

// ethernetAndPlc is the value expected in keys 2001, 2005 and 10001 alike; mqttKeepAlive is the
// one expected in key 3007.
struct KindCase {
    const char *hwtype;
    uint8_t ethernetAndPlc;
    uint8_t mqttKeepAlive;
};

class FactoryDefaultsPerHardwareKind : public FactoryDefaults, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FactoryDefaultsPerHardwareKind, FollowTheModelLetter)
{
    const KindCase c = GetParam();
    openUnit(5, c.hwtype);
    ASSERT_TRUE(setFactorySettings(5, QString(), 0));
    EXPECT_EQ(getUint8SettingValue(2001), c.ethernetAndPlc);
    EXPECT_EQ(getUint8SettingValue(2005), c.ethernetAndPlc);
    EXPECT_EQ(getUint8SettingValue(10001), c.ethernetAndPlc);
    EXPECT_EQ(getUint8SettingValue(3007), c.mqttKeepAlive);
}

// The third letter decides: R switches the first group off, and Q alone among these models sets
// key 3007 to 1.
INSTANTIATE_TEST_SUITE_P(Models, FactoryDefaultsPerHardwareKind,
                         ::testing::Values(KindCase{"KLR4401", 0, 0}, KindCase{"KLQ4401", 1, 1},
                                           KindCase{"KLT4401", 1, 0}, KindCase{"KLX4401", 1, 0}));

TEST_F(FactoryDefaults, ChannelsGetNamesAndAllowedKinds)
{
    struct Case {
        const char *hwtype;
        bool outputs;
    };
    const Case cases[] = {{"KLT4400", false}, {"KLT4402", true}, {"KLT0440", false}, {"KLT0020", false}};
    for (const Case &c : cases) {
        openUnit(5, c.hwtype);
        ASSERT_TRUE(setFactorySettings(5, QString(), 0)) << c.hwtype;
        for (int ch = 0; ch < 8; ++ch) {
            // Of these types, KLT4402 has outputs, on channels 4 and 5. Names count from 1, so
            // channel 4 is called Output 5.
            const bool output = c.outputs && (ch == 4 || ch == 5);
            const QString name = QString::fromLatin1(output ? "Output %1" : "Input %1").arg(ch + 1);
            EXPECT_EQ(getQStringSettingValue(ioChannelKey(ch, IOCH_IO_NAME)), name) << c.hwtype << " " << ch;
            // The default kind is compared with the allowed list rather than a fixed code, so this
            // loop still holds when the choice within that list changes. An empty list has to give
            // IOTYPE_NONE.
            const QByteArray allowed = allowedChannelKindsForRevision(QString::fromLatin1(c.hwtype), ch, 6);
            if (allowed.isEmpty())
                EXPECT_EQ(ioType(ch), IOTYPE_NONE) << c.hwtype << " " << ch;
            else
                EXPECT_TRUE(allowed.contains(static_cast<char>(ioType(ch)))) << c.hwtype << " " << ch;
        }
    }
    // KLT4402: relays on channels 4 and 5
    openUnit(5, "KLT4402");
    ASSERT_TRUE(setFactorySettings(5, QString(), 0));
    EXPECT_EQ(ioType(4), IOTYPE_RELAY);
    EXPECT_EQ(ioType(5), IOTYPE_RELAY);
    EXPECT_EQ(ioType(0), IOTYPE_DIGITAL_CONTACT);
    EXPECT_EQ(ioType(6), IOTYPE_NONE);
}

TEST_F(FactoryDefaults, AnalogChannelsGetRawThresholdsFromTheDefaultScale)
{
    openUnit(5, "KLT4400");
    ASSERT_TRUE(setFactorySettings(5, QString(), 0));
    // Only the kind is changed here; the scopes and thresholds are those the factory settings
    // left, so raw values of 5000 and 5 show that these defaults already form a usable scale.
    putU8Key(ioChannelKey(1, IOCH_IO_TYPE), IOTYPE_ANALOG_4_20MA);
    recalcRawThresholds(1);
    EXPECT_EQ(getUint16SettingValue(ioChannelKey(1, IOCH_CALC_THR_ACTIVE1)), 5000);
    EXPECT_EQ(getUint16SettingValue(ioChannelKey(1, IOCH_CALC_THR_IDLE2)), 5);
}

TEST_F(FactoryDefaults, FirstFailingWriteStopsTheChain)
{
    // ETHERNET's gateway is missing from the installed table: SYSTEM and the ETHERNET keys
    // before it are written, everything after it is skipped.
    std::vector<SchemaEntry> rows = tableWithoutKey(5, 2007);
    m_image.openWithTable(QStringLiteral("broken.kls"), rows.data(), static_cast<uint16_t>(rows.size()), 5);
    putTextKey(kKeySerial, "SN0042");
    putTextKey(KEY_HWTYPE, "KLT0020");
    putU8Key(KEY_HWREVISION, 6);
    // A relay is not allowed on this channel of a KLT0020, so the value can only become
    // IOTYPE_NONE if the channel correction runs after the failure.
    putU8Key(ioChannelKey(4, IOCH_IO_TYPE), IOTYPE_RELAY);
    // This key belongs to a group after the failing one; its value must survive, which shows that
    // the later groups are skipped and not cleared.
    putU32Key(3004, 0x01020304);
    DbStoreInit(0);

    EXPECT_FALSE(setFactorySettings(5, QString(), 0));
    EXPECT_EQ(getQStringSettingValue(1001), QStringLiteral("SN0042"));
    EXPECT_EQ(getUint8SettingValue(1026), 0x10);
    EXPECT_EQ(getUint32SettingValue(2006), 0u);
    EXPECT_FALSE(hasRecord(2008));
    EXPECT_FALSE(hasRecord(3001));
    EXPECT_EQ(getUint32SettingValue(3004), 0x01020304u); // kept its previous value
    EXPECT_FALSE(hasRecord(5006));
    EXPECT_FALSE(hasRecord(10023));
    // the channel corrections still ran, and everything is committed
    EXPECT_EQ(ioType(4), IOTYPE_NONE);
    // Starts at a value other than the expected 0x3C, so a read that delivers nothing cannot pass.
    uint8_t committed = 0xFF;
    getKeyValue(1016, &committed, 1);
    EXPECT_EQ(committed, 0x3C);
}

} // namespace
