/*
 * Checks how unpackPackageFile() splits a firmware package into files, and when it refuses one.
 * The tests build the bytes with packageEntry(), write them as klpack.fw into a temporary folder
 * and unpack into that same folder. files() and contents() then tell what was written, leaving the
 * package itself out. The suites for planted names and malformed packages run on the same fixture,
 * once for each parameter.
 */
#include "update/firmwarepackage.h"

#include "tests/support/plantedname.h"
#include "tests/update/packagebuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FirmwarePackageTest : public ::testing::Test
{
protected:
    // The local QFile closes on return, so the bytes are on disk before the caller unpacks them. A
    // second call replaces the first package.
    QString writePackage(const QByteArray &bytes)
    {
        const QString path = folder.path() + "/klpack.fw";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Hidden files are listed too, or an entry such as ".hidden" could be written without a test
    // noticing. The list is sorted by name, not in package order.
    QStringList files() const
    {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll("klpack.fw");
        return names;
    }
    QByteArray contents(const QString &name) const
    {
        // "<missing>" keeps a file that is not there apart from an empty one.
        QFile file(folder.path() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir folder;
};

TEST_F(FirmwarePackageTest, SplitsEveryEntryIntoItsFile)
{
    // 70000 is more than 65535, so the entry's length does not fit in 16 bits.
    const QByteArray image(70000, '\xA5');
    const QString package = writePackage(packageEntry("VersionInfo.txt", "KL.bin:v=KL-1.6.5\n")
                                         + packageEntry("KL.bin", image) + packageEntry("4G_KL.bin", "")
                                         + packageEntry("X", "short"));
    ASSERT_TRUE(unpackPackageFile(package, folder.path()));
    // "X" is no firmware file: not written.
    EXPECT_EQ(files(), QStringList({"4G_KL.bin", "KL.bin", "VersionInfo.txt"}));
    EXPECT_EQ(contents("KL.bin"), image);
    // An entry of length 0 still makes its file; contents() would give "<missing>" otherwise.
    EXPECT_EQ(contents("4G_KL.bin"), QByteArray());
}

class PlantedNamePackageTest : public FirmwarePackageTest, public ::testing::WithParamInterface<PlantedName>
{
};

// A link or a second name of another file at an entry's path is replaced by the entry's
// file; the other file keeps its bytes.
TEST_P(PlantedNamePackageTest, AnEntryReplacesItAndLeavesItsTargetAlone)
{
    const PlantedTarget target;
    ASSERT_TRUE(target.plantAt(GetParam(), folder.path() + "/KL.bin"));

    ASSERT_TRUE(unpackPackageFile(writePackage(packageEntry("KL.bin", "image")), folder.path()));

    EXPECT_TRUE(target.untouched());
    // Reading through a link left in place would show the right bytes as well, so the link itself
    // has to be ruled out.
    EXPECT_FALSE(QFileInfo(folder.path() + "/KL.bin").isSymLink());
    EXPECT_EQ(contents("KL.bin"), "image");
    EXPECT_EQ(files(), QStringList{"KL.bin"});
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedNamePackageTest, ::testing::ValuesIn(plantedNames()), plantedNameOf);

TEST_F(FirmwarePackageTest, EntriesThatAreNoPlainFileNameAreSkipped)
{
    // The folder must exist: without it "sub/file" could not be written anyway and its absence
    // would prove nothing.
    QDir(folder.path()).mkdir("sub");
    const QString package = writePackage(packageEntry("../escape.txt", "x") + packageEntry("sub/file", "x")
                                         + packageEntry("..", "x") + packageEntry(".hidden", "x")
                                         + packageEntry("a\\b", "x") + packageEntry("KL.bin", "image"));
    // Skipped names are no error, and the valid entry behind them is still reached.
    ASSERT_TRUE(unpackPackageFile(package, folder.path()));
    EXPECT_EQ(files(), QStringList{"KL.bin"});
    EXPECT_TRUE(QDir(folder.path() + "/sub").isEmpty());
    EXPECT_FALSE(QFile::exists(folder.path() + "/../escape.txt"));
}

struct Malformed
{
    const char *name;
    QByteArray bytes;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of dumping the
// object's bytes.
void PrintTo(const Malformed &m, std::ostream *out)
{
    *out << m.name;
}

class MalformedPackageTest : public FirmwarePackageTest, public ::testing::WithParamInterface<Malformed>
{
};

TEST_P(MalformedPackageTest, WritesNothing)
{
    // The valid entry in front shows that the package is checked to its end before the first file
    // is written.
    const QString package = writePackage(packageEntry("VersionInfo.txt", "first") + GetParam().bytes);
    EXPECT_FALSE(unpackPackageFile(package, folder.path()));
    EXPECT_TRUE(files().isEmpty()) << files().join(",").toStdString();
}

// Lengths are given because the bytes contain zeros. "LengthCutOff" has two of the four length
// bytes, "LengthPastTheEnd" promises 16 bytes (least significant byte first) and has 3, and
// "HugeLength" would overflow a 32-bit sum of offset and length.
INSTANTIATE_TEST_SUITE_P(
    Packages, MalformedPackageTest,
    ::testing::Values(Malformed{"EmptyName", QByteArray("\0\1\0\0\0x", 6)},
                      Malformed{"NameWithoutEnd", QByteArray(40, 'n')},
                      Malformed{"NameNotAscii", QByteArray("K\xC3\xA4.bin\0\0\0\0\0", 11)},
                      Malformed{"LengthCutOff", QByteArray("KL.bin\0\5\0", 9)},
                      Malformed{"LengthPastTheEnd", QByteArray("KL.bin\0\x10\0\0\0abc", 14)},
                      Malformed{"HugeLength", QByteArray("KL.bin\0\xFF\xFF\xFF\xFF", 11)}),
    [](const ::testing::TestParamInfo<Malformed> &info) { return std::string(info.param.name); });

TEST_F(FirmwarePackageTest, EmptyPackageHoldsNoEntry)
{
    // No bytes at all is a valid package with nothing in it, unlike a package file that cannot be
    // opened.
    EXPECT_TRUE(unpackPackageFile(writePackage(QByteArray()), folder.path()));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(FirmwarePackageTest, MissingPackageFails)
{
    EXPECT_FALSE(unpackPackageFile(folder.path() + "/none.fw", folder.path()));
}

} // namespace
