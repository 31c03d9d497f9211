/*
 * Checks the level names and the conversion of a server address between two stored forms: one URL
 * under key 3001, or host, port and path under 3001, 3002 and 3003. The URL tests store one form,
 * call normaliseServerUrl with false to join or true to split, and read all three keys back. Key
 * 3001 serves both forms, so each conversion overwrites its own input.
 */
#include "tests/support/storefixture.h"
#include "settings/settingtexts.h"
#include "settings/typedsettings.h"

namespace {

class SettingTextsTest : public StoreFixture {
protected:
    // The asserts leave only this helper when a store fails; the calling test runs on and fails in
    // its later expectations.
    void storeSplit(const QString &host, int port, const QString &path)
    {
        ASSERT_TRUE(setQStringSetting(3001, host, false));
        ASSERT_TRUE(setUint16Setting(3002, port, 65535, false));
        ASSERT_TRUE(setQStringSetting(3003, path, false));
    }
    void expectSplit(const QString &host, int port, const QString &path, const QString &context)
    {
        EXPECT_EQ(getQStringSettingValue(3001), host) << context.toStdString();
        EXPECT_EQ(getUint16SettingValue(3002), port) << context.toStdString();
        EXPECT_EQ(getQStringSettingValue(3003), path) << context.toStdString();
    }
};

} // namespace

TEST(SettingTexts, DebugLevels)
{
    struct Case {
        quint8 mask;
        const char *name;
    };
    // Levels build up from 0x08 over 0x04 to 0x02: 0x3C has the first two and reads "debug". 0x34
    // has 0x04 without 0x08, so it is "off".
    const Case toText[] = {{0x30, "off"},  {0x10, "off"},     {0x38, "info"}, {0x3C, "debug"},
                           {0x3E, "details"}, {0x3F, "details"}, {0x34, "off"}, {0x0E, "details"}};
    for (const Case &c : toText)
        EXPECT_EQ(dbgLvlToStr(c.mask), QLatin1String(c.name)) << int(c.mask);
    // Not a full inverse: 0x3F is written as "details", but only "verbose" gives 0x3F back. Names
    // are case sensitive, and an unknown or empty one gives 0x30.
    const Case fromText[] = {{0x38, "info"},   {0x3C, "debug"}, {0x3E, "details"},
                             {0x3F, "verbose"}, {0x30, "off"},   {0x30, "Info"}, {0x30, ""}};
    for (const Case &c : fromText)
        EXPECT_EQ(dbgLvlFromStr(QLatin1String(c.name)), c.mask) << c.name;
}

TEST_F(SettingTextsTest, JoinForms)
{
    struct Case {
        const char *host;
        int port;
        const char *path;
        const char *url;
    };
    // Port 0 means no port in the URL, while 80 is written out. The scheme is added only when the
    // host lacks it.
    const Case cases[] = {
        {"h", 80, "/norda", "http://h:80/norda"},
        {"h", 0, "", "http://h"},
        {"http://h", 0, "/x", "http://h/x"},
        {"data.example.org", 8080, "/a/b", "http://data.example.org:8080/a/b"},
    };
    for (const Case &c : cases) {
        storeSplit(QLatin1String(c.host), c.port, QLatin1String(c.path));
        EXPECT_TRUE(normaliseServerUrl(false)) << c.url;
        expectSplit(QLatin1String(c.url), 0, QString(), QLatin1String(c.url));
    }
}

TEST_F(SettingTextsTest, JoinTooLongKeepsTheSplitForm)
{
    // The host fits its key alone, but the joined text would need 7 + 50 + 5 + 10 = 72 characters.
    const QString host(50, QLatin1Char('h'));
    storeSplit(host, 8080, QStringLiteral("/a/b/c/d/e"));
    EXPECT_FALSE(normaliseServerUrl(false));
    expectSplit(host, 8080, QStringLiteral("/a/b/c/d/e"), QStringLiteral("too long"));
}

TEST_F(SettingTextsTest, SplitForms)
{
    struct Case {
        const char *url;
        const char *host;
        int port;
        const char *path;
    };
    // Without a scheme a missing path becomes "/", with one it stays empty. A missing or empty
    // port gives 0, also for https.
    const Case cases[] = {
        {"http://h:8080/a/b", "h", 8080, "/a/b"},
        {"https://h/x", "h", 0, "/x"},
        {"http://h", "h", 0, ""},
        {"h", "h", 0, "/"},
        {"h:8080", "h", 8080, "/"},
        {"h/a/b", "h", 0, "/a/b"},
        {"h:8080/a", "h", 8080, "/a"},
        {"h:/a", "h", 0, "/a"},
    };
    for (const Case &c : cases) {
        // Port and path still hold the preceding case's result, so the split must overwrite them
        // even when the URL has neither.
        ASSERT_TRUE(setQStringSetting(3001, QLatin1String(c.url), false));
        EXPECT_TRUE(normaliseServerUrl(true)) << c.url;
        expectSplit(QLatin1String(c.host), c.port, QLatin1String(c.path), QLatin1String(c.url));
    }
}

TEST_F(SettingTextsTest, SplitRefusesPartsThatDoNotFitAndWritesNothing)
{
    const char *cases[] = {
        "h:70000/a",                                 // port above 65535
        "h:80x/a",                                   // port no number
        "h/a-path-that-is-far-too-long-for-its-key",  // path of 25 or more characters
        "http://h/a-path-that-is-far-too-long-for-it",
        "/only/a/path",                              // no host
        ":8080/x",                                   // no host
    };
    for (const char *url : cases) {
        // The old port and path would reveal a split that writes some parts before it refuses
        // another.
        storeSplit(QStringLiteral("old"), 1, QStringLiteral("/old"));
        ASSERT_TRUE(setQStringSetting(3001, QLatin1String(url), false));
        EXPECT_FALSE(normaliseServerUrl(true)) << url;
        expectSplit(QLatin1String(url), 1, QStringLiteral("/old"), QLatin1String(url));
    }
}

TEST_F(SettingTextsTest, SplitJoinSplitIsStable)
{
    const char *urls[] = {"http://h:8080/a/b", "http://data.example.org/upload.php", "http://h"};
    for (const char *url : urls) {
        ASSERT_TRUE(setQStringSetting(3001, QLatin1String(url), false));
        ASSERT_TRUE(normaliseServerUrl(true));
        // Read before joining, which clears port and path.
        const QString host = getQStringSettingValue(3001);
        const int port = getUint16SettingValue(3002);
        const QString path = getQStringSettingValue(3003);
        ASSERT_TRUE(normaliseServerUrl(false));
        EXPECT_EQ(getQStringSettingValue(3001), QLatin1String(url));
        ASSERT_TRUE(normaliseServerUrl(true));
        expectSplit(host, port, path, QLatin1String(url));
    }
}

TEST_F(SettingTextsTest, EmptyUrlSplitsToNothing)
{
    // With no URL stored the split still succeeds, and the path stays empty instead of becoming
    // "/".
    EXPECT_TRUE(normaliseServerUrl(true));
    expectSplit(QString(), 0, QString(), QStringLiteral("empty"));
}
