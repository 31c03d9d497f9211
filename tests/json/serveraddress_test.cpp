// The data server's address: three keys in the store, one text in the document. A body
// without an address keeps the stored one; a new address brings its own scheme and port.
// An import splits a whole address that an older tool left in the host key.
#include "json/serveraddress.h"
#include "tests/json/groupcalls.h"
#include "tests/json/unitstore.h"

using namespace jsontest;

namespace {

struct Parts {
    const char *host;
    int port;
    const char *path;
};

class ServerAddressTest : public ::testing::Test {
protected:
    void SetUp() override { unit.open(5); }

    void store(const Parts &p)
    {
        ASSERT_TRUE(setQStringSetting(3001, QLatin1String(p.host), false));
        ASSERT_TRUE(setUint16Setting(3002, p.port, 65535, false));
        ASSERT_TRUE(setQStringSetting(3003, QLatin1String(p.path), true));
    }
    void expectStored(const Parts &p, const char *context)
    {
        EXPECT_EQ(getQStringSettingValue(3001), QLatin1String(p.host)) << context;
        EXPECT_EQ(getUint16SettingValue(3002), p.port) << context;
        EXPECT_EQ(getQStringSettingValue(3003), QLatin1String(p.path)) << context;
    }

    UnitStore unit;
    SettingsToFromJson json;
};

} // namespace

TEST_F(ServerAddressTest, TheDocumentShowsTheWholeAddressAndLeavesTheStoreSplit)
{
    struct Case {
        Parts stored;
        const char *url;
    };
    const Case cases[] = {
        {{"10.1.2.3", 8080, "/data"}, "http://10.1.2.3:8080/data"},
        {{"10.1.2.3", 0, "/data"}, "http://10.1.2.3/data"},
        {{"h.example", 0, ""}, "http://h.example"},
        {{"https://h.example", 443, "/x"}, "https://h.example:443/x"},
        {{"http://old.example:81/whole", 0, ""}, "http://old.example:81/whole"},  // joined by an older tool
        {{"", 80, "/x"}, ""},
    };
    for (const Case &c : cases) {
        store(c.stored);
        const QJsonObject document = objectOf(json.setServerToJsonKeyVal());
        EXPECT_EQ(document.value(QStringLiteral("serverurl")).toString(), QLatin1String(c.url));
        EXPECT_EQ(document.value(QStringLiteral("port")).toInt(-1), 0);
        EXPECT_EQ(document.value(QStringLiteral("scriptPath")).toString(QStringLiteral("?")), QString());
        expectStored(c.stored, c.url);
    }
}

TEST_F(ServerAddressTest, BodiesSetWhatTheyNameAndKeepTheRest)
{
    struct Case {
        Parts stored;
        const char *body;
        Parts after;
    };
    const Case cases[] = {
        {{"a.example", 8080, "/old"}, R"({"serverurl": "http://10.1.2.3:8080/data", "port": 0})", {"10.1.2.3", 8080, "/data"}},
        {{"a.example", 8080, "/old"}, R"({"serverurl": "http://b.example/x", "port": 9000})", {"b.example", 9000, "/x"}},
        {{"a.example", 8080, "/old"}, R"({"serverurl": "http://b.example:81/x", "port": 9000})", {"b.example", 81, "/x"}},
        // A new address without a port has none, whatever port the address before had.
        {{"a.example", 8080, "/old"}, R"({"serverurl": "http://b.example/x"})", {"b.example", 0, "/x"}},
        {{"a.example", 8080, "/old"}, R"({"serverurl": "https://b.example/x"})", {"https://b.example", 0, "/x"}},
        {{"https://a.example", 8443, "/p"}, R"({"serverurl": "b.example"})", {"b.example", 0, ""}},
        {{"a.example", 8080, "/old"}, R"({"dnsserver": "1.1.1.1"})", {"a.example", 8080, "/old"}},
        {{"a.example", 8080, "/old"}, R"({"port": 9000})", {"a.example", 9000, "/old"}},
        {{"https://a.example", 8443, "/p"}, R"({"mqttport": 1883})", {"https://a.example", 8443, "/p"}},
        {{"https://a.example", 8443, "/p"}, R"({"serverurl": "https://a.example:8443/q", "port": 0})", {"https://a.example", 8443, "/q"}},
        {{"a.example", 0, "/p"}, R"({"serverurl": "HTTPS://b.example/p"})", {"https://b.example", 0, "/p"}},
        {{"a.example", 0, "/p"}, R"({"serverurl": "b.example:8080/p?unit=1"})", {"b.example", 8080, "/p?unit=1"}},
        {{"http://old.example:81/whole", 0, ""}, "{}", {"old.example", 81, "/whole"}},
        {{"", 0, ""}, R"({"port": 8080})", {"", 8080, ""}},
    };
    for (const Case &c : cases) {
        store(c.stored);
        EXPECT_TRUE(json.setServerFromJsonKeyVal(c.body)) << c.body;
        expectStored(c.after, c.body);
    }
}

// A body is taken whole or not at all: an address the keys cannot hold as sent, or a script
// path, which the address holds and the document shows empty, changes nothing.
TEST_F(ServerAddressTest, ABodyTheKeysCannotHoldAsSentIsRefusedAndChangesNothing)
{
    const Parts stored{"a.example", 8080, "/old"};
    for (const char *body : {R"({"serverurl": "http:/b.example/x"})", R"({"serverurl": "http://b.example:0/x"})",
                             R"({"serverurl": "b.example:/x", "port": 81})", R"({"serverurl": "http://%62.example/x"})",
                             R"({"scriptPath": "/other"})", R"({"serverurl": "http://b.example/x", "scriptPath": "/x"})",
                             R"({"port": 81, "scriptPath": "/old"})"}) {
        store(stored);
        EXPECT_FALSE(json.setServerFromJsonKeyVal(body)) << body;
        expectStored(stored, body);
    }
    // The empty script path that the document shows passes.
    EXPECT_TRUE(json.setServerFromJsonKeyVal(R"({"serverurl": "http://b.example/x", "scriptPath": ""})"));
    expectStored({"b.example", 0, "/x"}, "an empty script path");
}

TEST_F(ServerAddressTest, EveryDocumentServedIsTakenBack)
{
    const QString longHost = QStringLiteral("host-of-sixty-four-characters.in-several-labels.example.net");
    ASSERT_EQ(longHost.size(), 59);
    struct Case {
        QString host;
        int port;
        QString path;
        Parts after;  // the same parts unless named
    };
    const QString fullHost = longHost + QStringLiteral(".test");  // 64 characters, the whole field
    const QString fullPath = QStringLiteral("/") + QString(23, QLatin1Char('p'));
    const Case cases[] = {
        // Joined beyond the 64 characters of the host's field.
        {fullHost, 65535, fullPath, {}},
        {fullHost, 0, fullPath, {}},
        {QStringLiteral("https://secure-host-of-fifty-six-characters.in-labels.example.io"), 8443, fullPath, {}},
        {QStringLiteral("::1"), 8080, QStringLiteral("/x"), {}},
        {QStringLiteral("2001:db8::7"), 0, QString(), {}},
        {QStringLiteral("https://[fe80::1]"), 443, QStringLiteral("/x"), {}},
        {QStringLiteral("h.example"), 80, QStringLiteral("/p?unit=1"), {}},
        // Stored by other tools: no URL as they stand, so they stay as they are.
        {QString(64, QLatin1Char('a')), 80, QStringLiteral("/x"), {}},  // a label beyond 63 characters
        {QStringLiteral("bad host"), 0, QStringLiteral("/x"), {}},
        {QString(), 80, QStringLiteral("/x"), {}},
        {QStringLiteral("%68.example"), 0, QStringLiteral("/d"), {}},  // a percent-escaped host
        {QStringLiteral("http://h.example:0/d"), 0, QString(), {}},    // whole, with a port of 0
        // Normalised on the way: the path gets its "/", a whole address is split.
        {QStringLiteral("h.example"), 81, QStringLiteral("data"), {"h.example", 81, "/data"}},
        {QStringLiteral("http://old.example:81/whole"), 0, QString(), {"old.example", 81, "/whole"}},
    };
    for (const Case &c : cases) {
        const std::string context = c.host.toStdString() + " " + c.path.toStdString();
        ASSERT_TRUE(setQStringSetting(3001, c.host, false)) << context;
        ASSERT_TRUE(setUint16Setting(3002, c.port, 65535, false)) << context;
        ASSERT_TRUE(setQStringSetting(3003, c.path, true)) << context;
        const QByteArray document = json.setServerToJsonKeyVal();
        EXPECT_TRUE(json.setServerFromJsonKeyVal(document)) << context << "\n" << document.constData();
        if (c.after.host) {
            expectStored(c.after, context.c_str());
        } else {
            EXPECT_EQ(getQStringSettingValue(3001), c.host) << context;
            EXPECT_EQ(getUint16SettingValue(3002), c.port) << context;
            EXPECT_EQ(getQStringSettingValue(3003), c.path) << context;
        }
        EXPECT_EQ(json.setServerToJsonKeyVal(), document) << context;
    }
}

TEST_F(ServerAddressTest, AnImportSplitsAWholeAddressInTheHostKeyAndKeepsTheKeysAsStored)
{
    struct Case {
        Parts stored;
        Parts after;
        bool split;
    };
    const Case cases[] = {
        // As this tool stores them.
        {{"https://a.example", 8443, "/x/y"}, {"https://a.example", 8443, "/x/y"}, true},
        {{"https://a.example", 0, "/x/y"}, {"https://a.example", 0, "/x/y"}, true},
        {{"https://[fe80::1]", 443, ""}, {"https://[fe80::1]", 443, ""}, true},
        // Whole, as older tools left it: without a scheme the port and path keys are no part
        // of it; joined, they are 0 and empty.
        {{"old.example:8081/legacy", 99, "/stale"}, {"old.example", 8081, "/legacy"}, true},
        {{"old.example/legacy", 99, "/stale"}, {"old.example", 0, "/legacy"}, true},
        {{"b.example/", 8080, "/data"}, {"b.example", 0, "/"}, true},
        {{"10.1.2.3:8080/data?unit=1", 0, ""}, {"10.1.2.3", 8080, "/data?unit=1"}, true},
        {{"http://old.example:81/whole", 0, ""}, {"old.example", 81, "/whole"}, true},
        {{"https://old.example:8443/whole", 0, ""}, {"https://old.example", 8443, "/whole"}, true},
        // No address the keys can hold: left as it is.
        {{"ftp://old.example/x", 21, "/y"}, {"ftp://old.example/x", 21, "/y"}, false},
    };
    for (const Case &c : cases) {
        store(c.stored);
        EXPECT_EQ(splitStoredServerAddress(), c.split) << c.stored.host;
        expectStored(c.after, c.stored.host);
    }
}

TEST(ServerAddressParse, WhatAUrlMayHoldIsTakenAsTheKeysCanHoldIt)
{
    // As for the MQTT address, any URL of the two schemes that the keys can hold: an IPv6
    // literal in brackets, an "@" in the path.
    struct Case {
        const char *text;
        bool https;
        const char *host;
        int port;
        const char *path;
    };
    const Case cases[] = {
        {"http://[::1]:8080/x", false, "::1", 8080, "/x"},
        {"[2001:db8::7]/data", false, "2001:db8::7", -1, "/data"},
        {"https://[fe80::1]/", true, "fe80::1", -1, "/"},
        {"http://[::ffff:10.1.2.3]:81", false, "::ffff:10.1.2.3", 81, ""},
        {"http://h.example/%41?q=%20", false, "h.example", -1, "/%41?q=%20"},
        {"http://h.example/a@b", false, "h.example", -1, "/a@b"},
    };
    for (const Case &c : cases) {
        ServerAddress address;
        QString why;
        ASSERT_TRUE(ServerAddress::parse(QLatin1String(c.text), address, why)) << c.text << " " << why.toStdString();
        EXPECT_EQ(address.https, c.https) << c.text;
        EXPECT_EQ(address.host, QLatin1String(c.host)) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        EXPECT_EQ(address.path, QLatin1String(c.path)) << c.text;
        // What the keys make of it reads the same again.
        ServerAddress again;
        ASSERT_TRUE(ServerAddress::parse(address.text(), again, why)) << address.text().toStdString();
        EXPECT_EQ(again.text(), address.text());
        EXPECT_EQ(again.hostKeyText(), address.hostKeyText());
    }
}

TEST(ServerAddressParse, TheTextsTheKeysCannotHoldAreRefused)
{
    const char *refused[] = {"", "ftp://h/x", "http://", "http://h:65536/", "http://h:8o/x", ":80/x", "/x",
                             "http://[::1/x", "http://[::1]x/", "http://[]/x", "http://u@/x", "http://#x",
                             "http://bad host/x",
                             // user information and a fragment, which the keys have no place for
                             "http://u:p@h.example:81/x", "http://user@h.example/x", "http://a@b@h.example/x",
                             "h.example/x@y#top", "http://h.example/x#top", "http://h.example/x?u=1#top",
                             "h.example#top", "u:p@h.example/d",
                             // a scheme without its "//", which would make it the host
                             "http:/h.example/d", "https:/h.example/d", "http:h.example/d", "HTTP:/h.example",
                             // a port given as 0 or empty, which the keys would hold as the
                             // scheme's default
                             "http://h.example:0/d", "h.example:0", "http://h.example:00/d", "http://h.example:/d",
                             "h.example:/d", "h.example:", "http://[::ffff:10.1.2.3]:",
                             // a percent-escaped host, which the unit would take as it stands
                             "http://%68.example/d", "h%2Eexample/d", "https://[::%31]/d"};
    for (const char *text : refused) {
        ServerAddress address;
        QString why;
        EXPECT_FALSE(ServerAddress::parse(QLatin1String(text), address, why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }
}
