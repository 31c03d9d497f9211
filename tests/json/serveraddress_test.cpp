// The data server's address: three keys in the store, one text in the document. The
// scheme and the port stay as stored unless the body sets them.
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
        {{"a.example", 8080, "/old"}, R"({"serverurl": "http://b.example/x"})", {"b.example", 8080, "/x"}},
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

TEST(ServerAddressParse, TheTextsTheKeysCannotHoldAreRefused)
{
    const char *refused[] = {"", "ftp://h/x", "http://", "http://u:p@h/x", "http://h/x#top", "http://h:65536/",
                             "http://h:8o/x", ":80/x", "/x"};
    for (const char *text : refused) {
        ServerAddress address;
        QString why;
        EXPECT_FALSE(ServerAddress::parse(QLatin1String(text), address, why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }
}
