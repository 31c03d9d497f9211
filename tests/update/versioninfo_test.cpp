/*
 * Tests how single version lines and a whole version file are read. The table runs
 * parseFirmwareLine() and parseToolLine() on the same text, so a row also shows which of them must
 * refuse it. The file tests write bytes into a temporary folder and check what
 * readVersionInfoFile() leaves in a VersionInfo.
 */
#include "update/versioninfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One line and what both parsers must make of it; the expected texts count only when the flag
// before them is true.
struct LineCase
{
    const char *line;
    bool firmware;
    const char *binVersion;
    const char *md5;
    bool tool;
    const char *toolVersion;
    const char *installer;
};

// gtest calls this for failure messages; without it a case would show as raw bytes.
void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << '"' << c.line << '"';
}

class VersionLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(VersionLineTest, ReadsOnlyWhatTheLineHolds)
{
    const LineCase &c = GetParam();
    const auto firmware = parseFirmwareLine(QString::fromLatin1(c.line));
    ASSERT_EQ(firmware.has_value(), c.firmware) << c.line;
    if (firmware) {
        EXPECT_EQ(firmware->version, c.binVersion);
        EXPECT_EQ(firmware->md5, c.md5);
    }
    const auto tool = parseToolLine(QString::fromLatin1(c.line));
    ASSERT_EQ(tool.has_value(), c.tool) << c.line;
    if (tool) {
        EXPECT_EQ(tool->version, c.toolVersion);
        EXPECT_EQ(tool->installerFile, c.installer);
    }
}

// The md5 is expected from a line of three fields; a fourth field, as in md5:extra, leaves it
// empty. Both version= and v= are accepted before the number.
INSTANTIATE_TEST_SUITE_P(
    Lines, VersionLineTest,
    ::testing::Values(
        LineCase{"KL.bin:version=KL-1.6.5", true, "KL-1.6.5", "", false, "", ""},
        LineCase{"KL.bin:version=KL-1.6.5:0123456789abcdef0123456789abcdef", true, "KL-1.6.5",
                 "0123456789abcdef0123456789abcdef", false, "", ""},
        LineCase{"KL.bin:version=KL-1.6.5:md5:extra", true, "KL-1.6.5", "", false, "", ""},
        LineCase{"Tarn_Setup_1.3.0.run:version=1.3.0", false, "", "", true, "1.3.0", "Tarn_Setup_1.3.0.run"},
        // Three fields: not a tool line.
        LineCase{"Tarn_Setup.run:version=1.3.0:x", false, "", "", false, "", ""},
        // Without their parts the lines are not read.
        LineCase{"KL.bin", false, "", "", false, "", ""}, LineCase{"KL.bin:no value", false, "", "", false, "", ""},
        LineCase{"Tarn_Setup.run:1.3.0", false, "", "", false, "", ""},
        // Both kinds at once.
        LineCase{"Tarn-KL.bin:v=2.0", true, "2.0", "", true, "2.0", "Tarn-KL.bin"},
        LineCase{"tarn:kl.bin:v=1", false, "", "", false, "", ""}, LineCase{"", false, "", "", false, "", ""}));

class VersionFileTest : public ::testing::Test
{
protected:
    // Uses one path, so a second call in a test replaces the first file.
    QString write(const QByteArray &bytes)
    {
        const QString path = folder.path() + "/VersionInfo.txt";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(VersionFileTest, LastLineOfEachKindWinsAndLinesEndAtNul)
{
    VersionInfo info;
    ASSERT_TRUE(readVersionInfoFile(write("KL.bin:v=KL-1.6.4\r\n"
                                          "Tarn_1.2.21.0.run:v=1.2.21.0\r\n"
                                          "KL.bin:v=KL-1.6.5:abc\r\n"
                                          "Tarn_1.3.0.run:v=1.3.0\0garbage:x:y\r\n"
                                          "something else\n"),
                                    &info));
    EXPECT_EQ(info.binVersion, "KL-1.6.5");
    EXPECT_EQ(info.newToolVersion, "1.3.0");
    EXPECT_EQ(info.installerFile, "Tarn_1.3.0.run");
}

TEST_F(VersionFileTest, MissingOrOversizedFileGivesNothing)
{
    // Filled beforehand, so that the empty fields below prove a failed read clears old values.
    VersionInfo info{"a", "b", "c"};
    EXPECT_FALSE(readVersionInfoFile(folder.path() + "/none.txt", &info));
    EXPECT_TRUE(info.binVersion.isEmpty() && info.newToolVersion.isEmpty() && info.installerFile.isEmpty());

    // One byte over the limit is the smallest size that must be refused.
    EXPECT_FALSE(readVersionInfoFile(write(QByteArray(maxVersionFileSize + 1, 'x')), &info));
}

} // namespace
