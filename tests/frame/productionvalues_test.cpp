// The values of the production parameter file: a file that would switch production mode on
// is taken whole or refused whole, with the refused parameter named.
#include "frame/productionparams.h"
#include "tests/support/programtest.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Checks the values themselves, once the key count is right: their conversion to fixed types and
// the refusal of a file holding one that does not fit. Each test passes one replacement to
// readWith, which applies it to this text, writes the file and returns what was read. The numbers
// here stand at their upper limits, 65535 and 255, so that adding one gives a case that must be
// refused.
const QByteArray goodFile = "prod_mac_address=00:1A:2B:3C:4D:5E\n"
                            "prod_serial=KL1540002\n"
                            "prod_hwtype=KLR7500Q\n"
                            "prod_vlktype=65535\n"
                            "prod_hwrevision=255\n"
                            "prod_hwmodification=\n"
                            "prod_special=ab\n"
                            "prod_custom_settings=\n";

class ProductionValuesTest : public ProgramTest
{
protected:
    ProductionParams readWith(const QByteArray &from, const QByteArray &to)
    {
        QByteArray content = goodFile;
        // A from text that does not occur leaves the file good, so each one has to match goodFile
        // byte for byte.
        content.replace(from, to);
        const QString path = dir.path() + QStringLiteral("/prod%1.ini").arg(++fileCount);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The file is read while this object still exists, so it must be closed first or the
        // content could still be in its buffer.
        file.close();
        return ProductionParams::read(path, nullptr);
    }

    QTemporaryDir dir;
    int fileCount = 0;
};

TEST_F(ProductionValuesTest, GoodFileGivesTheFixedValues)
{
    // Two empty arguments replace nothing, so this reads goodFile as it stands.
    const ProductionParams p = readWith({}, {});
    EXPECT_TRUE(p.error.isEmpty());
    ProductionFixedValues v;
    QString error;
    ASSERT_TRUE(p.fixedValues(&v, &error)) << error.toStdString();
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // The raw arrays are wrapped as byte arrays because EXPECT_EQ on plain arrays would compare
    // their addresses.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(v.mac), 6), QByteArray(reinterpret_cast<const char *>(mac), 6));
    EXPECT_EQ(v.serial, "KL1540002");
    EXPECT_EQ(v.hwtype, "KLR7500Q");
    EXPECT_EQ(v.vlktype, 65535);
    EXPECT_EQ(v.hwrevision, 255);
    EXPECT_EQ(v.hwmodification, 0); // empty is 0
    EXPECT_EQ(v.special, "ab");
}

TEST_F(ProductionValuesTest, UnusableValueRefusesTheWholeFile)
{
    // Each row spoils one value and names the key that the error must mention. The MAC rows have
    // five groups, seven groups, a digit that is not hexadecimal, a group of three digits and an
    // empty group. The number rows go one past the limit, below zero, end in a letter or exceed 32
    // bits; the last three rows hold texts that are too long.
    const struct
    {
        const char *from;
        const char *to;
        const char *named;
    } cases[] = {
        {"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D", "prod_mac_address"},
        {"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5E:6F", "prod_mac_address"},
        {"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:G1", "prod_mac_address"},
        {"00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:1FF", "prod_mac_address"},
        {"00:1A:2B:3C:4D:5E", "00:1A::3C:4D:5E", "prod_mac_address"},
        {"prod_vlktype=65535", "prod_vlktype=65536", "prod_vlktype"},
        {"prod_vlktype=65535", "prod_vlktype=-1", "prod_vlktype"},
        {"prod_vlktype=65535", "prod_vlktype=42x", "prod_vlktype"},
        {"prod_hwrevision=255", "prod_hwrevision=256", "prod_hwrevision"},
        {"prod_hwmodification=", "prod_hwmodification=99999999999", "prod_hwmodification"},
        {"prod_serial=KL1540002", "prod_serial=KL15400020000", "prod_serial"},
        {"prod_hwtype=KLR7500Q", "prod_hwtype=KLR7500Q-0123456789abc", "prod_hwtype"},
        {"prod_special=ab", "prod_special=abcde", "prod_special"},
    };
    for (const auto &c : cases) {
        // Puts the replacement text into any failure message, since all rows share the same
        // checks.
        SCOPED_TRACE(c.to);
        const ProductionParams p = readWith(c.from, c.to);
        EXPECT_TRUE(p.error.contains(QLatin1String(c.named))) << p.error.toStdString();
        // Nothing of the file is kept: no production mode, no identity.
        EXPECT_FALSE(p.enablesProductionMode());
        // The other values in the file were good, yet they are dropped as well.
        EXPECT_TRUE(p.macAddress.isEmpty() && p.serial.isEmpty() && p.hwtype.isEmpty() && p.vlktype.isEmpty());
        EXPECT_TRUE(ProductionParams::refusedValuesText(p.error).contains(p.error));
    }
}

TEST_F(ProductionValuesTest, FileWithoutProductionModeIsNotChecked)
{
    // Without a MAC the file does not switch production mode on; its other values are unused.
    const ProductionParams p = readWith("prod_mac_address=00:1A:2B:3C:4D:5E", "prod_mac_address=");
    EXPECT_TRUE(p.error.isEmpty());
    // Unlike after a refusal, the values read are kept; the empty error tells the two cases apart,
    // as production mode is off in both.
    EXPECT_EQ(p.serial, "KL1540002");
    EXPECT_FALSE(p.enablesProductionMode());
}

} // namespace
