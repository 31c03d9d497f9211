// The unit's live status documents: the eight channels, the modem and the counters, from
// the all-status records of older firmware and from the store's status area.
#include "json/modemstatusjson.h"
#include "json/tofromjson.h"
#include "settings/channelconversions.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "store/dbschema.h"
#include "tests/json/unitstore.h"
#include "tests/support/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <string.h>

using namespace jsontest;

namespace {

// Checks a unit's live status documents by parsing them back: the eight channels, the modem and
// the counters. The fixture opens a unit and makes every channel a digital contact; a test then
// changes settings with configure and readings with report, which writes the same reading to the
// record array and to the status area. The document is asked for with the records or with null, so
// one expectation can run over both forms, and tests where the forms differ pick one. Settings go
// by channel number but readings by position, and the two need not agree.
enum class Form { Records, StatusArea };

const char *formName(Form form)
{
    return form == Form::Records ? "records" : "status area";
}

// Takes the list by value, so the caller's list keeps its order.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// Gives the reading in hundredths of an ohm: 20 degrees are about 107.79 ohms, so about 10779. The
// cast cuts off the rest, which is less than 0.01 ohm or about 0.03 degrees.
quint16 pt100Raw(double celsius)
{
    return static_cast<quint16>(pt100CelsiusToResistance(celsius) * 100);
}

class UnitStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit.open(5);  // hwtype KLT4-4220: PT100 3-wire inputs 0 to 3, their third wires 4 to 7
        // Gives all channels one plain kind with zero scales and no offset, so a test configures
        // only the channels it is about.
        for (int c = 0; c < IO_CHANNEL_COUNT; ++c)
            configure(c, IOTYPE_DIGITAL_CONTACT, "none");
    }

    // A channel's settings.
    static void configure(int c, int ioType, const QString &unitName, qint32 unitMin = 0, qint32 unitMax = 0,
                          quint16 minScope = 0, quint16 maxScope = 0, qint32 deltaT = 0)
    {
        // The keys follow the channel number c. The scales and the offset are in thousandths: a
        // unitMax of 10000 stands for 10.
        ASSERT_TRUE(setUint8Setting(ioChannelKey(c, IOCH_IO_TYPE), ioType, IOTYPE_RELAY, false));
        ASSERT_TRUE(setQStringSetting(ioChannelKey(c, 20), unitName, false));
        ASSERT_TRUE(setInt32Setting(ioChannelKey(c, IOCH_UNIT_MIN_SCOPE), unitMin, INT32_MAX, false));
        ASSERT_TRUE(setInt32Setting(ioChannelKey(c, IOCH_UNIT_MAX_SCOPE), unitMax, INT32_MAX, false));
        ASSERT_TRUE(setUint16Setting(ioChannelKey(c, IOCH_MIN_SCOPE), minScope, 65535, false));
        ASSERT_TRUE(setUint16Setting(ioChannelKey(c, IOCH_MAX_SCOPE), maxScope, 65535, false));
        ASSERT_TRUE(setInt32Setting(ioChannelKey(c, IOCH_DELTA_T), deltaT, INT32_MAX, false));
    }

    // What the unit reports at a position, in both forms.
    void report(int position, quint8 chNr, quint8 mode, quint8 status, quint16 value, quint32 nrPulse = 0)
    {
        // chNr is part of the reading, so a position can name another channel, or a number that is
        // no channel.
        records[position] = IoChannelStatus{chNr, mode, status, value, nrPulse, 0, 0};
        // Position 2 has the base 1200 and its reading in keys 1201 to 1205.
        const int base = 1000 + 100 * position;
        ASSERT_TRUE(rtsetSetUint8Setting(quint16(base + 1), chNr, 255, false));
        ASSERT_TRUE(rtsetSetUint8Setting(quint16(base + 2), mode, 255, false));
        ASSERT_TRUE(rtsetSetUint8Setting(quint16(base + 3), status, 255, false));
        ASSERT_TRUE(rtsetSetUint16Setting(quint16(base + 4), value, 65535, false));
        ASSERT_TRUE(rtsetSetUint32Setting(quint16(base + 5), nrPulse, UINT32_MAX, false));
    }

    QJsonArray channels(Form form)
    {
        const QByteArray text = json.ioStatusToJson(form == Form::Records ? records : nullptr);
        return QJsonDocument::fromJson(text).object().value(QStringLiteral("ioStatus")).toArray();
    }

    // QJsonArray gives an undefined value for a position past its end, which becomes an empty
    // object here; a missing channel then fails on its members.
    QJsonObject channel(Form form, int position) { return channels(form).at(position).toObject(); }

    // A null record selects the status area, as it does for the channels.
    QJsonObject modem(const GsmInfoStatus *record)
    {
        return QJsonDocument::fromJson(json.gsmStatusToJson(record)).object();
    }

    UnitStore unit;
    ToFromJson json;
    // Starts as zeros, so a position that a test does not report names channel 0 in the record
    // form.
    IoChannelStatus records[IO_CHANNEL_COUNT] = {};
};

const Form bothForms[] = {Form::Records, Form::StatusArea};

} // namespace

TEST_F(UnitStatusTest, EveryPositionHasItsChannelAndValue)
{
    // The channel numbers run against the positions, 7 at position 0 down to 0 at position 7, so a
    // mix-up of the two shows.
    for (int p = 0; p < IO_CHANNEL_COUNT; ++p)
        report(p, quint8(7 - p), 0, 0, quint16(100 + p));
    for (Form form : bothForms) {
        const QJsonArray array = channels(form);
        ASSERT_EQ(array.size(), IO_CHANNEL_COUNT) << formName(form);
        for (int p = 0; p < IO_CHANNEL_COUNT; ++p) {
            // The default of -1 tells a missing member from channel 0, which position 7 reports.
            EXPECT_EQ(array.at(p).toObject().value(QStringLiteral("channel")).toInt(-1), 7 - p) << formName(form);
            EXPECT_EQ(array.at(p).toObject().value(QStringLiteral("value")).toInt(-1), 100 + p) << formName(form);
        }
    }
}

TEST_F(UnitStatusTest, APulseModeShowsOnlyTheCount)
{
    // The record form shows 0 whatever the count. The status area shows the count as a signed
    // 32-bit number, so 0x80000000 becomes INT32_MIN and 0xFFFFFFFF becomes -1.
    const struct {
        quint8 mode;
        quint32 nrPulse;
        int statusAreaValue;
    } cases[] = {{1, 12, 12}, {3, 123456, 123456}, {5, 0x80000000u, INT32_MIN}, {3, 0xFFFFFFFFu, -1}};
    for (const auto &c : cases) {
        report(2, 2, c.mode, 3, 999, c.nrPulse);
        for (Form form : bothForms) {
            const QJsonObject object = channel(form, 2);
            // The status of 3 and the value 999 are reported too, but neither may appear in a
            // pulse mode.
            EXPECT_EQ(sorted(object.keys()), (QStringList{"channel", "value"})) << formName(form);
            // The default is -7 because -1 is a real expectation in the last case.
            EXPECT_EQ(object.value(QStringLiteral("value")).toInt(-7), form == Form::Records ? 0 : c.statusAreaValue)
                << formName(form) << " mode " << int(c.mode);
        }
    }
}

TEST_F(UnitStatusTest, AlarmFlagsAreNumbersAndThresholdsBelongToAnalogChannels)
{
    // Any status but 0 counts as active. Bit 0 is the first threshold and bit 1 the second: 2
    // gives 0 and 1, while 4 is active with neither threshold set. A digital contact has no
    // threshold members at all.
    const struct {
        int ioType;
        quint8 status;
        int active;
        int threshold1;  // -1: absent
        int threshold2;
    } cases[] = {
        {IOTYPE_DIGITAL_CONTACT, 0, 0, -1, -1},
        {IOTYPE_DIGITAL_CONTACT, 1, 1, -1, -1},
        {IOTYPE_ANALOG_0_10V, 3, 1, 1, 1},
        {IOTYPE_ANALOG_0_10V, 2, 1, 0, 1},
        {IOTYPE_ANALOG_4_20MA, 1, 1, 1, 0},
        {IOTYPE_ANALOG_4_20MA, 0, 0, 0, 0},
        {IOTYPE_ANALOG_4_20MA, 4, 1, 0, 0},
    };
    for (const auto &c : cases) {
        configure(5, c.ioType, QStringLiteral("bar"), 0, 10000, 0, 1000);
        report(5, 5, 0, c.status, 500);
        for (Form form : bothForms) {
            const QJsonObject object = channel(form, 5);
            const QJsonValue active = object.value(QStringLiteral("statusActive"));
            // toInt(-1) alone would report a boolean as -1, so this line shows that the member has
            // the wrong type.
            EXPECT_TRUE(active.isDouble());
            EXPECT_EQ(active.toInt(-1), c.active);
            EXPECT_EQ(object.value(QStringLiteral("statusThreshold1Active")).toInt(-1), c.threshold1);
            EXPECT_EQ(object.value(QStringLiteral("statusThreshold2Active")).toInt(-1), c.threshold2);
            EXPECT_EQ(object.value(QStringLiteral("unitName")).toString(), QStringLiteral("bar"));
            EXPECT_FALSE(object.contains(QStringLiteral("unitValueWithDeltaT")));
        }
    }
}

TEST_F(UnitStatusTest, AnAnalogValueIsScaledToItsUnit)
{
    // Maps raw 0 to 1000 onto 0 to 10000 thousandths: raw 125 becomes 1250, shown as 1.25 without
    // trailing zeros.
    configure(6, IOTYPE_ANALOG_4_20MA, QStringLiteral("m3/h"), 0, 10000, 0, 1000);
    const struct {
        quint16 raw;
        const char *text;
    } cases[] = {{500, "5"}, {0, "0"}, {1000, "10"}, {125, "1.25"}};
    for (const auto &c : cases) {
        report(6, 6, 0, 0, c.raw);
        for (Form form : bothForms) {
            EXPECT_EQ(channel(form, 6).value(QStringLiteral("unitValue")).toString(), QLatin1String(c.text));
            EXPECT_EQ(channel(form, 6).value(QStringLiteral("value")).toInt(), c.raw);
        }
    }
}

TEST_F(UnitStatusTest, AThreeWireInputConvertsWithItsPartnersSettings)
{
    configure(0, IOTYPE_PT100_3WIRE, QStringLiteral("own"));
    configure(4, IOTYPE_PT100_THIRD_WIRE, QStringLiteral("partner"));
    // The pairing depends on the hardware type the unit was opened with; without it the unit name
    // expected below could not come from channel 4.
    ASSERT_EQ(pairedChannel(0), 4);
    report(0, 0, 0, 0, pt100Raw(20));
    for (Form form : bothForms) {
        const QJsonObject object = channel(form, 0);
        EXPECT_EQ(object.value(QStringLiteral("channel")).toInt(-1), 0);
        // The settings come from channel 4 although the document still names channel 0.
        EXPECT_EQ(object.value(QStringLiteral("unitName")).toString(), QStringLiteral("partner"));
        EXPECT_TRUE(object.contains(QStringLiteral("statusThreshold1Active")));
        EXPECT_TRUE(object.contains(QStringLiteral("unitValueWithDeltaT")));
    }
}

TEST_F(UnitStatusTest, ThePt100TestGoesByThePosition)
{
    configure(1, IOTYPE_PT100_2WIRE, QStringLiteral("C"));
    configure(2, IOTYPE_ANALOG_0_10V, QStringLiteral("V"), 0, 10000, 0, 1000);
    // Positions 1 and 2 report each other's channel, so the kind at the position and the kind of
    // the reported channel differ in both.
    report(1, 2, 0, 0, 500);  // position 1 is a PT100 input, channel 2 is not
    report(2, 1, 0, 0, pt100Raw(20));
    for (Form form : bothForms) {
        // Position 1 is a PT100 input and gets the member although it reports analog channel 2;
        // position 2 goes without it although it reports PT100 channel 1.
        EXPECT_TRUE(channel(form, 1).contains(QStringLiteral("unitValueWithDeltaT"))) << formName(form);
        EXPECT_FALSE(channel(form, 2).contains(QStringLiteral("unitValueWithDeltaT"))) << formName(form);
    }
}

TEST_F(UnitStatusTest, WithoutDeltaTBothTemperaturesAgreeAboveZero)
{
    configure(1, IOTYPE_PT100_2WIRE, QStringLiteral("C"));
    for (double celsius : {0.0, 0.5, 21.5, 100.0, 250.0, 600.0}) {
        report(1, 1, 0, 0, pt100Raw(celsius));
        const QJsonObject object = channel(Form::StatusArea, 1);
        // The same number, in the one-decimal form and in the engineering form ("100.0", "100").
        EXPECT_EQ(object.value(QStringLiteral("unitValue")).toString().toDouble(),
                  object.value(QStringLiteral("unitValueWithDeltaT")).toString().toDouble())
            << celsius;
        // Rounding to one decimal moves the number by up to 0.05, and the rest leaves room for
        // what pt100Raw cuts off.
        EXPECT_NEAR(object.value(QStringLiteral("unitValue")).toString().toDouble(), celsius, 0.06);
    }
}

TEST_F(UnitStatusTest, TheRecordFormAddsDeltaTToTheTemperature)
{
    // The offset of 500 is in thousandths, so half a degree.
    configure(1, IOTYPE_PT100_2WIRE, QStringLiteral("C"), 0, 0, 0, 0, 500);
    ASSERT_TRUE(setUint8Setting(KEY_TEMP_UNIT, TEMP_CELSIUS, 3, false));
    for (double celsius : {-20.0, 0.0, 21.5, 80.0}) {
        report(1, 1, 0, 0, pt100Raw(celsius));
        const QJsonObject object = channel(Form::Records, 1);
        const double shown = object.value(QStringLiteral("unitValue")).toString().toDouble();
        EXPECT_NEAR(shown, celsius, 0.06);
        // The offset is added in unitValueWithDeltaT only: 21.5 degrees stay about 21.5 in
        // unitValue and become about 22. The wider tolerance allows for two rounded numbers.
        EXPECT_NEAR(object.value(QStringLiteral("unitValueWithDeltaT")).toString().toDouble(), shown + 0.5, 0.11)
            << celsius;
    }
}

TEST_F(UnitStatusTest, TheStatusAreaTakesDeltaTOffTheResistance)
{
    // 3.9083 ohms are 10 degrees near 0 degrees Celsius.
    configure(1, IOTYPE_PT100_2WIRE, QStringLiteral("C"), 0, 0, 0, 0, 3908);
    // About 107.79 ohms less 3.908 leave about 103.88, just under 10 degrees. Here unitValue
    // carries the offset and unitValueWithDeltaT shows the plain reading, the other way round from
    // the record form.
    report(1, 1, 0, 0, pt100Raw(20));
    const QJsonObject object = channel(Form::StatusArea, 1);
    EXPECT_NEAR(object.value(QStringLiteral("unitValueWithDeltaT")).toString().toDouble(), 20, 0.06);
    EXPECT_NEAR(object.value(QStringLiteral("unitValue")).toString().toDouble(), 10, 0.2);
}

TEST_F(UnitStatusTest, AChannelNumberBeyondTheChannelsConvertsAsZeroSettings)
{
    // Channel 10 would read the settings of keys 6000 and up, which are no channel's: it
    // reads none, so its value converts as that of a channel whose settings are all zero,
    // "0"; at a PT100 position the status area shows the temperature of the resistance at
    // 0 degrees less a zero offset. Position 3 is a PT100 input with an offset and a unit
    // name that must not be taken.
    configure(3, IOTYPE_PT100_2WIRE, QStringLiteral("C"), 0, 0, 0, 0, 1500);
    // With these settings a raw 7700 would show as 77, so the 0 expected for position 5 proves
    // that they are not used.
    configure(5, IOTYPE_ANALOG_0_10V, QStringLiteral("V"), 0, 100000, 0, 10000);
    const QString absent = QStringLiteral("(absent)");
    // 8 is the first number past the channels 0 to 7 and 255 the largest a byte holds. Only
    // position 3 is a PT100 input, so only its cases expect the second temperature.
    const struct {
        int position;
        quint8 chNr;
        Form form;
        QString unitValue;
        QString unitValueWithDeltaT;
    } cases[] = {
        {3, 8, Form::Records, "0", "0"},
        {3, 8, Form::StatusArea, "0.0", "0"},
        {3, 255, Form::Records, "0", "0"},
        {3, 255, Form::StatusArea, "0.0", "0"},
        {5, 10, Form::Records, "0", absent},
        {5, 10, Form::StatusArea, "0", absent},
        {7, 9, Form::Records, "0", absent},
        {7, 9, Form::StatusArea, "0", absent},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 channel %2 at %3")
                         .arg(QLatin1String(formName(c.form)))
                         .arg(c.chNr)
                         .arg(c.position)
                         .toStdString());
        report(c.position, c.chNr, 0, 3, 7700);
        // A new capture for each case, so a warning from an earlier one cannot satisfy the check
        // at the end.
        tarntest::LogCapture log;
        const QJsonObject object = channel(c.form, c.position);
        // The status of 3 has both threshold bits set, yet no threshold members are expected,
        // because zero settings do not make an analog channel.
        QStringList keys{"channel", "statusActive", "unitName", "unitValue", "value"};
        if (c.unitValueWithDeltaT != absent)
            keys << "unitValueWithDeltaT";
        EXPECT_EQ(sorted(object.keys()), sorted(keys));
        EXPECT_EQ(object.value(QStringLiteral("channel")).toInt(), c.chNr);
        EXPECT_EQ(object.value(QStringLiteral("value")).toInt(), 7700);
        EXPECT_EQ(object.value(QStringLiteral("statusActive")).toInt(), 1);
        EXPECT_EQ(object.value(QStringLiteral("unitValue")), QJsonValue(c.unitValue));
        if (c.unitValueWithDeltaT != absent) {
            EXPECT_EQ(object.value(QStringLiteral("unitValueWithDeltaT")), QJsonValue(c.unitValueWithDeltaT));
        }
        // The name must be present and empty; a missing member would be undefined and compare
        // unequal.
        EXPECT_EQ(object.value(QStringLiteral("unitName")), QJsonValue(QString()));
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("reports channel %1 which is no channel").arg(c.chNr)));
    }
}

TEST_F(UnitStatusTest, TheModemRecordHasNoSimIdentityProviderOrAddress)
{
    GsmInfoStatus record;
    // Clears the whole record first, so members that are not set below read as zero or as empty
    // text.
    memset(&record, 0, sizeof record);
    qstrncpy(record.imei, "356938035643809", sizeof record.imei);
    qstrncpy(record.swversion, "EC25EFAR06A03M4G", sizeof record.swversion);
    qstrncpy(record.cimi, "204080123456789", sizeof record.cimi);
    qstrncpy(record.provider, "20408", sizeof record.provider);
    record.antennaLevel = 23;
    record.ipAddress = 0x0A01A8C0;
    const QJsonObject object = modem(&record);
    // The identity, provider and address are filled in above but come out empty or 0, and their
    // members are still present. The address is a number here, while the status area gives text.
    EXPECT_EQ(object, (QJsonObject{{"imei", "356938035643809"}, {"cimi", ""}, {"swversion", "EC25EFAR06A03M4G"},
                                   {"provider", ""}, {"antennaLevel", 23}, {"ipAddress", 0}}));

    // Fields filled to their last byte are read to their end only.
    memset(record.swversion, 'S', sizeof record.swversion);
    EXPECT_EQ(modem(&record).value(QStringLiteral("swversion")).toString(), QString(sizeof record.swversion, 'S'));
}

TEST_F(UnitStatusTest, TheStatusAreaModemHasAllItsMembers)
{
    ASSERT_TRUE(rtsetSetQStringSetting(6001, QStringLiteral("356938035643809"), false));
    ASSERT_TRUE(rtsetSetQStringSetting(6002, QStringLiteral("204080123456789"), false));
    ASSERT_TRUE(rtsetSetQStringSetting(6003, QStringLiteral("EC25"), false));
    ASSERT_TRUE(rtsetSetQStringSetting(6004, QStringLiteral("204-08"), false));
    ASSERT_TRUE(rtsetSetUint8Setting(6005, 255, 255, false));
    ASSERT_TRUE(rtsetSetUint32Setting(6006, 0x0A01A8C0u, UINT32_MAX, false));
    ASSERT_TRUE(rtsetSetUint8Setting(6007, 3, 255, false));
    // The lowest byte of the address comes first: 0x0A01A8C0 holds C0, A8, 01, 0A from the bottom,
    // which is 192.168.1.10. Network 3 adds its suffix and leaves the provider code as stored.
    EXPECT_EQ(modem(nullptr), (QJsonObject{{"imei", "356938035643809"}, {"cimi", "204080123456789"}, {"swversion", "EC25"},
                                           {"provider", "204-08 (3G)"}, {"antennaLevel", 255},
                                           {"ipAddress", "192.168.1.10"}}));
    ASSERT_TRUE(rtsetSetUint32Setting(6006, 0, UINT32_MAX, false));
    EXPECT_EQ(modem(nullptr).value(QStringLiteral("ipAddress")), QJsonValue(QStringLiteral("0.0.0.0")));
}

TEST(ProviderTextTest, TheNetworkDecidesNameAndSuffix)
{
    const QMap<QString, QString> names{{"20408", "KPN"}};
    // Network 4, and network 2 on the type ending in a capital I, take the dash out of the code
    // and look up the name; a code without a name shows its digits. Otherwise the code stays as it
    // is. Networks 2 to 4 add a suffix; 0, 1 and 5 add none.
    const struct {
        const char *code;
        quint8 network;
        const char *hwtype;
        const char *text;
    } cases[] = {
        {"204-08", 4, "KLT4-4220", "KPN (4G)"},
        {"20408", 4, "KLT4-4220", "KPN (4G)"},
        {"204-16", 4, "KLT4-4220", "20416 (4G)"},
        {"204-08", 3, "KLT4-4220", "204-08 (3G)"},
        {"204-08", 2, "KLT4-4220I", "KPN (2G)"},
        {"204-16", 2, "KLT4-4220I", "20416 (2G)"},
        {"204-08", 2, "KLT4-4220", "204-08 (2G)"},
        {"204-08", 2, "KLT4-4220i", "204-08 (2G)"},
        {"204-08", 1, "KLT4-4220I", "204-08"},
        {"204-08", 0, "KLT4-4220", "204-08"},
        {"204-08", 5, "KLT4-4220", "204-08"},
        {"", 4, "KLT4-4220", " (4G)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(providerText(QLatin1String(c.code), c.network, QLatin1String(c.hwtype), names), QLatin1String(c.text))
            << c.code << " " << int(c.network) << " " << c.hwtype;
}

TEST_F(UnitStatusTest, TheCountersAreTheFifteenStatusKeys)
{
    const quint16 keys[] = {4001, 4002, 4003, 4004, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 7001};
    QJsonObject expected;
    int n = 0;
    for (quint16 key : keys) {
        // The size in the schema row decides which setter and which expectation a counter gets.
        const SchemaEntry *row = rtsetGetEntry(key);
        ASSERT_NE(row, nullptr);
        // Gives each key its own value, so two counters exchanged would show; 200 + 15 still fits
        // a byte.
        ++n;
        if (row->size == 1) {
            ASSERT_TRUE(rtsetSetUint8Setting(key, 200 + n, 255, false));
            expected.insert(QLatin1String(row->name), 200 + n);
        } else {
            ASSERT_TRUE(rtsetSetUint32Setting(key, 0xFFFFFF00u + n, UINT32_MAX, false));
            // The document shows the 32-bit counters as signed numbers: 0xFFFFFF01 is expected as
            // -255.
            expected.insert(QLatin1String(row->name), qint32(0xFFFFFF00u + n));
        }
    }
    // Compares the whole object, so a counter beyond these fifteen would fail too.
    EXPECT_EQ(QJsonDocument::fromJson(json.countersToJson()).object(), expected);
}

TEST_F(UnitStatusTest, AnEmptyStatusAreaGivesZeros)
{
    // Replaces the unit that SetUp opened with one that has no values.
    unit.openEmpty(5, QStringLiteral("empty.kls"));
    const QJsonObject counters = QJsonDocument::fromJson(json.countersToJson()).object();
    EXPECT_EQ(counters.size(), 15);
    for (const QJsonValue &value : counters)
        EXPECT_EQ(value, QJsonValue(0));
    // Without values the members all remain: the address is still written as text, and network 0
    // adds no suffix to the empty provider.
    EXPECT_EQ(modem(nullptr), (QJsonObject{{"imei", ""}, {"cimi", ""}, {"swversion", ""}, {"provider", ""},
                                           {"antennaLevel", 0}, {"ipAddress", "0.0.0.0"}}));
    EXPECT_EQ(channels(Form::StatusArea).size(), IO_CHANNEL_COUNT);
}
