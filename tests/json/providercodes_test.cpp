// The provider list: its lines, what is skipped, and when the file is read again.
#include "json/providercodes.h"
#include "json/tofromjson.h"
#include "settings/typedsettings.h"
#include "tests/json/unitstore.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Codes = QMap<QString, QString>;

namespace {

// Gives each test a temporary folder of its own, which QTemporaryDir deletes with its content when
// the fixture goes. The list does not exist until write() is called, so a test that skips write()
// sees a missing file.
class ProviderListTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works in a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path() const { return dir.filePath(QStringLiteral("providercode.csv")); }

    // Replaces the whole list. The QFile closes at the end of the function, so the content has
    // reached the file before a reader opens it.
    void write(const QByteArray &content)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ProviderListTest, LinesGiveCodesToNames)
{
    const struct {
        const char *what;
        QByteArray content;
        // Keyed by code with the name as value, the reverse of the order in a line.
        Codes codes;
    } cases[] = {
        {"two lines", "Telekom,26201\nVodafone,26202\n",
         Codes{{"26201", "Telekom"}, {"26202", "Vodafone"}}},
        {"a blank after the comma stays", "Telekom, 26201\n", Codes{{" 26201", "Telekom"}}},
        {"the third field is ignored", "Telekom,26201,Germany\n", Codes{{"26201", "Telekom"}}},
        {"empty fields are dropped", ",,Telekom,,26201\n", Codes{{"26201", "Telekom"}}},
        {"quotes are characters", "\"KPN\",\"20408\"\n", Codes{{"\"20408\"", "\"KPN\""}}},
        {"the later line wins", "Old,20408\nKPN,20408\n", Codes{{"20408", "KPN"}}},
        {"CR LF line ends", "KPN,20408\r\nVodafone,20404\r\n", Codes{{"20408", "KPN"}, {"20404", "Vodafone"}}},
        {"no line end at the end", "KPN,20408", Codes{{"20408", "KPN"}}},
        {"UTF-8 names", "Telef\xc3\xb3nica,21407\n", Codes{{"21407", QStringLiteral("Telef\u00f3nica")}}},
        {"an empty file", "", Codes{}},
    };
    for (const auto &c : cases) {
        write(c.content);
        EXPECT_EQ(readProviderCodes(path()), c.codes) << c.what;
    }
}

TEST_F(ProviderListTest, AShortLineIsSkippedWithItsNumber)
{
    // The reported numbers count from zero: the empty line is the third and is logged as 2,
    // "only-a-name" as 3 and the lone comma as 5. The comma's two empty fields are dropped, which
    // leaves too few. Good lines after a bad one still count.
    write("KPN,20408\nVodafone,20404\n\nonly-a-name\nTele2,20416\n,\n");
    tarntest::LogCapture log;
    EXPECT_EQ(readProviderCodes(path()), (Codes{{"20408", "KPN"}, {"20404", "Vodafone"}, {"20416", "Tele2"}}));
    EXPECT_EQ(log.lines(QtDebugMsg), (QStringList{"default Invalid value found on line  2",
                                                  "default Invalid value found on line  3",
                                                  "default Invalid value found on line  5"}));
}

TEST_F(ProviderListTest, AMissingFileGivesNoCodes)
{
    tarntest::LogCapture log;
    EXPECT_TRUE(readProviderCodes(path()).isEmpty());
    EXPECT_EQ(log.lines(QtDebugMsg), QStringList{"default File not found! " + path()});
}

TEST_F(ProviderListTest, TheMissingFileIsNamedWithItsFullPath)
{
    // The working folder's list is named relatively; the terminal says where it was looked for.
    const QString saved = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back before the results are
    // compared.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    tarntest::LogCapture log;
    EXPECT_TRUE(readProviderCodes(QStringLiteral("./providercode.csv")).isEmpty());
    ProviderCodeCache cache(QStringLiteral("./providercode.csv"), 0);
    EXPECT_TRUE(cache.names().isEmpty());
    ASSERT_TRUE(QDir::setCurrent(saved));
    const QString line = "default File not found! " + path();
    // One line comes from the direct read and one from the cache. Both were given the relative
    // name and must log the full path.
    EXPECT_EQ(log.lines(QtDebugMsg), (QStringList{line, line}));
}

TEST_F(ProviderListTest, AnOversizedFileIsNotRead)
{
    // A line is 10 bytes long, so one line more than the limit divided by 10 always exceeds it: a
    // limit of 1000 would give 101 lines, or 1010 bytes.
    write(QByteArray("KPN,20408\n").repeated(int(maxProviderFileBytes / 10) + 1));
    tarntest::LogCapture log;
    // The lines themselves are valid, so an empty result shows that the file is refused whole and
    // not read up to the limit.
    EXPECT_TRUE(readProviderCodes(path()).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("File too large!")));
}

TEST_F(ProviderListTest, AnUnchangedFileIsReadOnce)
{
    write("KPN,20408\n");
    // The second argument is the age in milliseconds below which a file is read at every look.
    // With 0, only a change to the file leads to another read.
    ProviderCodeCache cache(path(), 0);
    for (int look = 0; look < 5; ++look)
        EXPECT_EQ(cache.names(), (Codes{{"20408", "KPN"}}));
    EXPECT_EQ(cache.reads(), 1);
}

TEST_F(ProviderListTest, AChangedFileIsReadAtTheNextLook)
{
    write("KPN,20408\n");
    ProviderCodeCache cache(path(), 0);
    EXPECT_EQ(cache.names(), (Codes{{"20408", "KPN"}}));
    write("KPN,20408\nTele2,20416\n");
    EXPECT_EQ(cache.names(), (Codes{{"20408", "KPN"}, {"20416", "Tele2"}}));

    // Replaced by another file of the same size.
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    // The new content has 22 bytes like the one before, so its size alone can't reveal the change.
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Ben,20408\nTele2,20416\n");
    file.close();
    // QFile::rename does not overwrite an existing file, so the old list has to go first.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::rename(other, path()));
    EXPECT_EQ(cache.names(), (Codes{{"20408", "Ben"}, {"20416", "Tele2"}}));
    // One read for each of the three contents.
    EXPECT_EQ(cache.reads(), 3);
}

TEST_F(ProviderListTest, ARecentlyWrittenFileIsReadUntilItSettles)
{
    // Two writes of the same size within one tick of the file times look alike; a file this
    // young is therefore read at every look.
    write("KPN,20408\n");
    // With an hour to settle, the file stays young for the whole test. The second write keeps the
    // size at 10 bytes and must still be seen.
    ProviderCodeCache cache(path(), 60 * 60 * 1000);
    EXPECT_EQ(cache.names(), (Codes{{"20408", "KPN"}}));
    write("KPN,20409\n");
    EXPECT_EQ(cache.names(), (Codes{{"20409", "KPN"}}));
    EXPECT_EQ(cache.reads(), 2);
}

TEST_F(ProviderListTest, AFileThatGoesMissingIsReportedOnce)
{
    ProviderCodeCache cache(path(), 0);
    tarntest::LogCapture log;
    EXPECT_TRUE(cache.names().isEmpty());
    EXPECT_TRUE(cache.names().isEmpty());
    // The second look finds the file still missing and stays silent.
    EXPECT_EQ(log.count(QStringLiteral("File not found!")), 1);

    write("KPN,20408\n");
    EXPECT_EQ(cache.names(), (Codes{{"20408", "KPN"}}));
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_TRUE(cache.names().isEmpty());
    EXPECT_TRUE(cache.names().isEmpty());
    // Finding the file in between arms the message again, so the second loss is logged once more,
    // and again only once for two looks.
    EXPECT_EQ(log.count(QStringLiteral("File not found!")), 2);
}

namespace {

// Converters made while the working folder holds a provider list.
class WorkingFolderListTest : public ProviderListTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the overriding SetUp, so the check of the folder has to be called
        // here.
        ProviderListTest::SetUp();
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        unit.open(5);
        // Stored with a hyphen, while the list and the output have 20408: the hyphen is removed
        // before the lookup.
        ASSERT_TRUE(rtsetSetQStringSetting(6004, QStringLiteral("204-08"), false));
        ASSERT_TRUE(rtsetSetUint8Setting(6007, 4, 255, false));
    }
    // Runs even after a failed assertion, and before the members are destroyed, so the process has
    // left the folder by the time it is deleted.
    void TearDown() override { QDir::setCurrent(previous); }

    // Makes a new converter for each call, so a changed list has to reach converters made after
    // the change.
    static QString provider()
    {
        ToFromJson json;
        return QJsonDocument::fromJson(json.gsmStatusToJson(nullptr)).object().value(QStringLiteral("provider")).toString();
    }

    QString previous;
    jsontest::UnitStore unit;
};

} // namespace

TEST_F(WorkingFolderListTest, TheNextConverterSeesAChangedList)
{
    // Without a list the code itself stands in for the name.
    EXPECT_EQ(provider(), QStringLiteral("20408 (4G)"));
    write("KPN,20408\n");
    EXPECT_EQ(provider(), QStringLiteral("KPN (4G)"));
    write("KPN Mobile,20408\n");
    EXPECT_EQ(provider(), QStringLiteral("KPN Mobile (4G)"));
    ASSERT_TRUE(QFile::remove(path()));
    // Once the list is gone the code shows again; the last known name is not kept.
    EXPECT_EQ(provider(), QStringLiteral("20408 (4G)"));
}
