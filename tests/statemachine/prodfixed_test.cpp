// The production parameters laid over the unit's fixed settings in the store.
#include "frame/productionparams.h"
#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "settings/typedsettings.h"
#include "statemachine/programming/prodfixedsettings.h"
#include "store/dbschema.h"
#include "store/keyaccess.h"
#include "tests/support/logcapture.h"
#include "tests/support/storefixture.h"

namespace {

// Seeds the store with the fixed settings a unit has reported, then keeps a set of production
// parameters that differ from them, so each check can tell which of the two sources a stored value
// came from.
class ProdFixedTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        uint16_t rows = 0;
        // The table goes in before the values are checked, because raw() takes the length of each
        // value from its schema row.
        const SchemaEntry *table = schemaTableOfVersion(5, &rows);
        ASSERT_EQ(altSettingsSetSchemaTable(table, rows), 0);
        // What the unit reported.
        const quint8 mac[6] = {2, 0, 0, 0, 0, 1};
        ASSERT_TRUE(setUint8Setting(KEY_SETTINGS_VERSION, 5, 255, false) && setRawSetting(KEY_MAC, mac, 6, false)
                    && setQStringSetting(KEY_SERIAL, "SIM000001", false) && setQStringSetting(KEY_SWVERSION, "1.2.20", false)
                    && setQStringSetting(KEY_SWSPECIAL, "std", true));
        params.macAddress = "00:1A:2B:3C:4D:5E";
        params.serial = "KL1540002";
        params.hwtype = "KLR7500Q";
        params.vlktype = "4464";
        params.hwrevision = "";
        params.hwmodification = "7";
        params.special = "ab";
    }

    // Returns the stored bytes at the full size of the schema row, padding included. A key without
    // a row or a failed read gives an empty array, which no expected value here matches.
    static QByteArray raw(quint16 key)
    {
        const SchemaEntry *row = altSettingsGetEntry(key);
        QByteArray value(row ? row->size : 0, '\0');
        if (!row || !getRawSettingValue(key, reinterpret_cast<quint8 *>(value.data()), value.size()))
            return {};
        return value;
    }

    ProductionParams params;
};

TEST_F(ProdFixedTest, ProductionValuesReplaceTheUnitsIdentityOnly)
{
    tarntest::LogCapture log;
    ASSERT_TRUE(prodfixed::storeFixedSettingsFmProdParams(params));
    EXPECT_EQ(raw(KEY_MAC).toHex(), "001a2b3c4d5e");
    // The explicit length 10 makes the nine characters and their closing NUL part of the
    // comparison; what lies behind the NUL is left out.
    EXPECT_EQ(raw(KEY_SERIAL).left(10), QByteArray("KL1540002\0", 10));
    EXPECT_EQ(raw(KEY_FIXED_HWTYPE).left(9), QByteArray("KLR7500Q\0", 9));
    EXPECT_EQ(getUint16SettingValue(KEY_VLKTYPE), 4464);
    EXPECT_EQ(getUint8SettingValue(KEY_FIXED_HWREVISION), 0); // empty is 0
    EXPECT_EQ(getUint8SettingValue(KEY_HWMODIFICATION), 7);
    // "ab" is shorter than the reported "std", so the third byte matters: without a new NUL the
    // field would read "abd".
    EXPECT_EQ(raw(KEY_SWSPECIAL).left(3), QByteArray("ab\0", 3));
    // Not the parameters' to set: as the unit reported them.
    EXPECT_EQ(getUint8SettingValue(KEY_SETTINGS_VERSION), 5);
    EXPECT_EQ(getQStringSettingValue(KEY_SWVERSION), "1.2.20");
    EXPECT_TRUE(log.contains("serial=\"KL1540002\""));
    EXPECT_FALSE(log.contains(QtCriticalMsg, "Error! set fixed settings"));
}

TEST_F(ProdFixedTest, RefusedValuesWriteNothing)
{
    // A MAC of five bytes, a number one above the 16-bit maximum of 65535, and a serial of
    // thirteen characters.
    for (const auto &change : {std::make_pair(&ProductionParams::macAddress, QString("00:1A:2B:3C:4D")),
                               std::make_pair(&ProductionParams::vlktype, QString("65536")),
                               std::make_pair(&ProductionParams::serial, QString("KL15400020000"))}) {
        // A fresh copy each round leaves exactly one field bad. In the last two rounds the MAC is
        // good, so storing it before the later fields were checked would show below.
        ProductionParams bad = params;
        bad.*(change.first) = change.second;
        tarntest::LogCapture log;
        EXPECT_FALSE(prodfixed::storeFixedSettingsFmProdParams(bad)) << change.second.toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, "production parameters refused"));
        EXPECT_EQ(raw(KEY_MAC).toHex(), "020000000001");
        EXPECT_EQ(getQStringSettingValue(KEY_SERIAL), "SIM000001");
    }
}

} // namespace
