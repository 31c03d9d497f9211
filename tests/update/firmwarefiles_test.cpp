// What the firmware check and update read and compute on their own: the CRC of the update,
// the variant and the file names it forms, the names a package may carry, and the version
// marker in an image.
#include "update/crc16x25.h"
#include "update/firmwarefiles.h"
#include "update/firmwareimage.h"
#include "update/firmwarepackage.h"

#include "tests/update/packagebuilder.h"
#include "tests/update/updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// constData() gives a view into the array, not a copy, so the array must outlive the pointer and
// stay unmodified while it is used.
const uint8_t *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const uint8_t *>(bytes.constData());
}

// The published CRC-16/X-25 check value for "123456789" is 0x906E; this code hands it out as
// 0x6E90, high and low byte exchanged.
TEST(Crc16X25, GivesTheStandardValueWithItsBytesExchanged)
{
    const QByteArray check("123456789");
    EXPECT_EQ(Crc16X25(bytesOf(check), 9), 0x6E90);
    // No input leaves the start value 0xFFFF, which the final step turns into 0.
    EXPECT_EQ(Crc16X25(bytesOf(check), 0), 0);
    // The update step alone neither sets a start value nor inverts: with no bytes, the running
    // value comes back as it was.
    EXPECT_EQ(crc16X25Update(bytesOf(check), 0, 0x1234), 0x1234);
    EXPECT_EQ(crc16X25Final(0xFFFF), 0x0000); // the empty image's verify CRC
    EXPECT_EQ(crc16X25Final(0x0000), 0xFFFF);

    // Running over blocks in order equals the CRC of the whole.
    QByteArray image(1000, '\0');
    // Cut to a char, i * 7 + 3 takes all 256 byte values before it repeats, so high bytes are
    // covered too.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    // The running value must start at 0xFFFF. The blocks are 256 bytes long but for the last,
    // which has 1000 - 768 = 232.
    uint16_t crc = 0xFFFF;
    for (int at = 0; at < image.size(); at += 256)
        crc = crc16X25Update(bytesOf(image) + at, uint16_t(std::min(256, image.size() - at)), crc);
    // The final step belongs after the last block only; applied between blocks it would spoil the
    // running value.
    EXPECT_EQ(crc16X25Final(crc), Crc16X25(bytesOf(image), uint16_t(image.size())));
}

TEST(FirmwareVariant, ComesFromTheHardwareTypeAndTheSpecialCode)
{
    struct Case
    {
        QString hwtype, special, variant;
    };
    const QList<Case> cases = {
        {"KLQ8-ETHI", "AB", "4GAB"}, {"KLQ8-ETH", "", ""},      {"KLQ8-ETHI", "", "4G"},
        {"KLQ8-ETH", "std9", "std"}, {"KLQ8-ETHi", "X", "X"},   {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(firmwareVariant(c.hwtype, c.special), c.variant) << c.hwtype.toStdString();
        // The empty variant counts as valid too.
        EXPECT_TRUE(isFirmwareVariant(c.variant));
    }
    EXPECT_EQ(versionFileName("4GAB"), "4GAB_VersionInfo.txt");
    EXPECT_EQ(imageFileName("4GAB"), "4GAB_KL.bin");
    // Without a variant the underscore goes as well.
    EXPECT_EQ(versionFileName(""), "VersionInfo.txt");
    EXPECT_EQ(imageFileName(""), "KL.bin");
}

TEST(FirmwareVariant, OnlyLettersAndDigitsPass)
{
    // "4GABCD" holds nothing but letters and digits and is still refused, while "4GAB" passes; the
    // letter a with two dots shows that only ASCII letters count.
    for (const QString bad : {"../", "a/b", "a\\b", "..", "a b", "a?b", "%2f", "a#", "4G\xC3\xA4", "4GABCD"})
        EXPECT_FALSE(isFirmwareVariant(bad)) << bad.toStdString();
}

TEST(FirmwarePackageNames, OnlyTheFirmwareFilesOfAVariant)
{
    for (const QString good : {"VersionInfo.txt", "KL.bin", "4G_KL.bin", "4GAB_VersionInfo.txt", "std_KL.bin"})
        EXPECT_TRUE(isFirmwarePackageEntryName(good)) << good.toStdString();
    // "_KL.bin" fails because an empty variant takes no underscore, "kl.bin" because case matters,
    // and "4GABCD_KL.bin" because its variant is not valid.
    for (const QString bad : {"X", "_KL.bin", "a.b_KL.bin", "../KL.bin", "KL.bin.exe", "dhcpsrv.ini", "kl.bin",
                              "test_download.txt", "4GABCD_KL.bin", "VersionInfo.txt/"})
        EXPECT_FALSE(isFirmwarePackageEntryName(bad)) << bad.toStdString();
}

TEST(FirmwarePackageNames, UnknownEntriesAreNotWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile package(folder.path() + "/klpack.fw");
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write(packageEntry("dhcpsrv.ini", "evil") + packageEntry("4G_KL.bin", "image")
                  + packageEntry("Tarn.log", "x") + packageEntry("VersionInfo.txt", "KL.bin:v=KL-1.6.5"));
    package.close();
    // Entries with unknown names do not make the unpacking fail; they are passed over and the rest
    // is written.
    ASSERT_TRUE(unpackPackageFile(package.fileName(), folder.path()));
    QStringList files = QDir(folder.path()).entryList(QDir::Files);
    files.removeAll("klpack.fw");
    EXPECT_EQ(files, QStringList({"4G_KL.bin", "VersionInfo.txt"}));
}

TEST(VersionMarker, IsTheFirstRunWithOneDashAndTwoDots)
{
    struct Case
    {
        const char *name;
        QByteArray image;
        QString marker;
    };
    // Images with zero bytes need their length given, or the array would end at the first zero. In
    // "a second dash" the whole run KL-1.6.5-beta is passed over, not cut down to its valid
    // beginning.
    const QList<Case> cases = {
        {"plain", QByteArray("\x01\x02KL-1.6.5\x00rest", 15), "KL-1.6.5"},
        {"two dots only later", QByteArray("KL-1.6\x00KL-1.6.5\x00", 16), "KL-1.6.5"},
        {"a second dash", QByteArray("\x00KL-1.6.5-beta\x00KL-2.0.1", 24), "KL-2.0.1"},
        {"at signs split", QByteArray("xKL-1.6@KL-1.7.1@y"), "KL-1.7.1"},
        {"none", QByteArray("KL-1.6\x00KL_1.6.5", 15), ""},
        {"empty", QByteArray(), ""},
        {"at the end", QByteArray("\xFFKL-3.2.1"), "KL-3.2.1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findVersionMarker(c.image), c.marker) << c.name;
    // Each part has two decimal places: 1 * 10000 + 6 * 100 + 5 = 10605. So 1.6.10 ranks above
    // 1.6.5, and no marker gives 0, below both.
    EXPECT_EQ(markerVersion("KL-1.6.5"), 10605);
    EXPECT_EQ(markerVersion("KL-1.6.10"), 10610);
    EXPECT_EQ(markerVersion(""), 0);
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
