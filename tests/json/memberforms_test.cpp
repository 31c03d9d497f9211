// The value forms of the members: switches, debug-level words, the login password, the
// cleared change flag, addresses and the DHCP rule, and the writers' document shape.
#include "json/checkipv4text.h"
#include "tests/json/groupcalls.h"
#include "tests/json/unitstore.h"
#include "tests/support/logcapture.h"

using namespace jsontest;

namespace {

// Sends JSON bodies to the group readers of a version 5 store, then looks at the stored numbers
// and at the document the writers give next. Most tests first put a known value under a key, pass
// the body through readGroup or a reader directly, and read the key back with storedNumber. A
// refused body must leave the stored values as they were, so refusals are checked by return value
// and by store. The address parser's test needs no store, and the last test opens an empty one of
// its own.
class MemberFormsTest : public ::testing::Test {
protected:
    void SetUp() override { unit.open(5); }

    UnitStore unit;
    SettingsToFromJson json;
};

} // namespace

TEST(CheckIpv4Text, OneRuleWithTheAddressParser)
{
    struct Case {
        const char *text;
        bool required;
        bool passes;
    };
    const Case cases[] = {
        {"192.168.1.10", true, true},  {"0.0.0.0", true, true},     {"255.255.255.255", true, true},
        {"192.168.1", true, false},    {"1.2.3.4.5", true, false},  {"1.2.3.256", true, false},
        {"-1.2.3.4", true, false},     {"1..2.3", true, false},     {"00001.2.3.4", true, false},
        {"0255.1.1.1", true, false},   {"010.1.1.1", true, false},  {"1.2.3.4 ", true, false},
        {"0x1.2.3.4", true, false},    {"", true, false},           {"", false, true},
        {"x", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkIpv4Text(QLatin1String(c.text), c.required), c.passes) << c.text << " " << c.required;
}

// An on/off member holds 0 or 1: another number is refused, not turned into one of them.
TEST_F(MemberFormsTest, SwitchesTakeZeroOrOneOnly)
{
    struct Case {
        Group group;
        const char *body;
        quint16 key;
        bool taken;
        quint32 stored;  // after the body; the value before it where refused
    };
    // The rows share one store and build on each other: the refused 5 for key 9001 expects the 0
    // that the row before it stored, and the refused 7 for key 2001 expects the 1. Where 256 is
    // refused, the stored 0 alone would prove little, since 256 cut to 8 bits is 0 as well; there
    // the return value decides.
    const Case cases[] = {
        {Group::Gsm, R"({"enabled": 1})", 9001, true, 1},       {Group::Gsm, R"({"enabled": 0})", 9001, true, 0},
        {Group::Gsm, R"({"enabled": 5})", 9001, false, 0},      {Group::Gsm, R"({"enabled": -2})", 9001, false, 0},
        {Group::Ethernet, R"({"enabled": 1})", 2001, true, 1},  {Group::Ethernet, R"({"enabled": 7})", 2001, false, 1},
        {Group::Gprs, R"({"disconnectWhenAlarm": 0})", 8002, true, 0},
        {Group::Gprs, R"({"disconnectWhenAlarm": 256})", 8002, false, 0},
        {Group::System, R"({"autoSwUpdate": 1})", 1005, true, 1},  {Group::System, R"({"autoSwUpdate": 5})", 1005, false, 1},
        {Group::System, R"({"autoSwDnldViaGprs": -1})", 1006, false, 0},
        {Group::System, R"({"autoSwDnldViaGprs": 1.5})", 1006, false, 0},
        {Group::System, R"({"autoSwDnldViaGprs": true})", 1006, false, 0},
    };
    // No row stores anything under key 1006, so the value that its refused rows expect is set
    // here.
    ASSERT_TRUE(setUint8Setting(1006, 0, 1, true));
    for (const Case &c : cases) {
        tarntest::LogCapture log;
        EXPECT_EQ(readGroup(json, c.group, c.body), c.taken) << c.body;
        EXPECT_EQ(storedNumber(c.key), c.stored) << c.body;
        if (!c.taken) {
            EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral(" is not "))) << c.body;
        }
    }
}

TEST_F(MemberFormsTest, DebugLevelsTravelAsWords)
{
    struct Case {
        quint8 stored;     // before the body
        const char *word;  // in the body
        quint8 after;
        const char *shown;  // by the next document
        // Only the refused rows at the end spell this out; the others rely on the default.
        bool taken = true;
    };
    // Both 0x3E and 0x3F are shown as "details". That word raises 0x10 to 0x3E but leaves 0x3F
    // alone; otherwise sending back an unchanged document would lower a level set by "verbose".
    const Case cases[] = {
        {0x30, "verbose", 0x3F, "details"}, {0x30, "info", 0x38, "info"}, {0x3E, "debug", 0x3C, "debug"},
        {0x3F, "details", 0x3F, "details"},  // the stored level stays
        {0x10, "off", 0x10, "off"},         {0x10, "details", 0x3E, "details"},
        // A word that is no level would switch the level off.
        {0x38, "Info", 0x38, "info", false}, {0x3C, "", 0x3C, "debug", false}, {0x3C, "on", 0x3C, "debug", false},
    };
    for (const Case &c : cases) {
        // Each row sets its own starting level, so unlike the switch rows these do not depend on
        // their order.
        ASSERT_TRUE(setUint8Setting(1016, c.stored, 255, true));
        EXPECT_EQ(json.setSystemFromJsonKeyVal(QStringLiteral(R"({"bcplLvl": "%1"})").arg(QLatin1String(c.word)).toUtf8()),
                  c.taken) << c.word;
        EXPECT_EQ(storedNumber(1016), c.after) << c.word;
        EXPECT_EQ(objectOf(json.setSystemToJsonKeyVal()).value(QStringLiteral("bcplLvl")).toString(), QLatin1String(c.shown));
    }
}

TEST_F(MemberFormsTest, TheLoginPasswordIsStoredScrambledAndNeverSent)
{
    const auto storedPassword = [] {
        // The buffer has the field's full 12 bytes and starts as zeros, so bytes that the read
        // does not fill are defined.
        quint8 bytes[12] = {};
        getRawSettingValue(1010, bytes, sizeof bytes);
        return unscramblePassword(bytes, sizeof bytes);
    };
    EXPECT_TRUE(json.setSystemFromJsonKeyVal(R"({"pwdLogin": "elevenchars"})"));
    EXPECT_EQ(storedPassword(), QStringLiteral("elevenchars"));
    // The member is sent as an empty text, so a client that returns the document unchanged sends
    // back "". That is why an empty password has to mean "keep the stored one", as the last two
    // lines check.
    EXPECT_EQ(objectOf(json.setSystemToJsonKeyVal()).value(QStringLiteral("pwdLogin")), QJsonValue(QString()));
    // Searches the whole text, so the password would be found under any other member too.
    EXPECT_FALSE(json.setSystemToJsonKeyVal().contains("elevenchars"));
    EXPECT_TRUE(json.setSystemFromJsonKeyVal(R"({"pwdLogin": ""})"));
    EXPECT_EQ(storedPassword(), QStringLiteral("elevenchars"));
}

// Neither an empty object nor a body that asks for the flag to be 1 keeps it set.
TEST_F(MemberFormsTest, EveryAcceptedSystemBodyClearsTheChangeFlag)
{
    for (const char *body : {"{}", R"({"settingsChanged": 1})", R"({"tempUnit": 2})"}) {
        // Raised again for each body, since the one before has just cleared it.
        ASSERT_TRUE(setUint8Setting(1009, 1, 1, true));
        EXPECT_TRUE(json.setSystemFromJsonKeyVal(body)) << body;
        EXPECT_EQ(storedNumber(1009), 0u) << body;
    }
}

TEST_F(MemberFormsTest, AddressesInTheirStoredLayout)
{
    // The first part of the address sits in the lowest byte: 0x0A01A8C0 holds C0, A8, 01 and 0A
    // from the bottom up, which reads 192.168.1.10.
    ASSERT_TRUE(setUint32Setting(2006, 0x0A01A8C0u, 0xFFFFFFFFu, true));
    EXPECT_EQ(objectOf(json.setEthernetToJsonKeyVal()).value(QStringLiteral("ipaddr")).toString(), QStringLiteral("192.168.1.10"));
    struct Case {
        Group group;
        const char *body;
        quint16 key;
        quint32 stored;
    };
    // 0xFFFFFFFF stands for "no address" here, and it is what an empty text stores for the debug
    // targets and the DNS server.
    const Case cases[] = {
        {Group::Ethernet, R"({"dhcp": 0, "ipaddr": "10.0.0.2"})", 2006, 0x0200000Au},
        {Group::Ethernet, R"({"dbgUdpServerIpAddr": ""})", 2012, 0xFFFFFFFFu},
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": ""})", 2014, 0xFFFFFFFFu},
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": "127.0.0.9"})", 2014, 0x0900007Fu},
        // The unit's command-line server takes any text; what is no address is none.
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": "no address"})", 2014, 0xFFFFFFFFu},
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": "1.2.3"})", 2014, 0xFFFFFFFFu},
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": "0255.1.1.1"})", 2014, 0xFFFFFFFFu},
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": "1.2.3.256"})", 2014, 0xFFFFFFFFu},
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": "pc.example"})", 2014, 0xFFFFFFFFu},
        {Group::Server, R"({"dnsserver": ""})", 3004, 0xFFFFFFFFu},
        {Group::Server, R"({"dnsserver": "1.0.0.1"})", 3004, 0x01000001u},
    };
    for (const Case &c : cases) {
        // Starts from 0, which no row expects, so a reader that stored nothing would be caught.
        ASSERT_TRUE(setUint32Setting(c.key, 0, 0xFFFFFFFFu, true));
        EXPECT_TRUE(readGroup(json, c.group, c.body)) << c.body;
        EXPECT_EQ(storedNumber(c.key), c.stored) << c.body;
    }
}

TEST_F(MemberFormsTest, WithDhcpAStaticAddressIsValidOrTheOneHeld)
{
    ASSERT_TRUE(setUint32Setting(2006, 0x0A01A8C0u, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint8Setting(2002, 0, 1, true));
    // The body decides, not the stored switch: a valid address is kept, junk refuses the body.
    for (const char *body : {R"({"dhcp": 1, "ipaddr": "junk"})", R"({"dhcp": 1, "gateway": ""})",
                             R"({"dhcp": 1, "netmask": "1.2.3.999"})", R"({"dhcp": 1, "ipaddr": "255.255.255.255"})"}) {
        EXPECT_FALSE(json.setEthernetFromJsonKeyVal(body)) << body;
        // The dhcp value of 1 is valid by itself, but the body is taken as a whole or not at all.
        EXPECT_EQ(storedNumber(2002), 0u) << body;
        EXPECT_EQ(storedNumber(2006), 0x0A01A8C0u) << body;
    }
    EXPECT_TRUE(json.setEthernetFromJsonKeyVal(R"({"dhcp": 1, "ipaddr": "10.0.0.3"})"));
    EXPECT_EQ(storedNumber(2006), 0x0300000Au);
    // The unit's own address that names no host may come back as the unit holds it.
    ASSERT_TRUE(setUint32Setting(2006, 0u, 0xFFFFFFFFu, true));
    EXPECT_TRUE(json.setEthernetFromJsonKeyVal(R"({"dhcp": 1, "ipaddr": "0.0.0.0"})"));
    EXPECT_EQ(storedNumber(2006), 0u);
    // Without dhcp in the body an address is needed, even while the store has DHCP on.
    EXPECT_FALSE(json.setEthernetFromJsonKeyVal(R"({"ipaddr": "junk"})"));
    // The accepted bodies above left DHCP switched on in the store, so this pair shows that the
    // address rule looks at the body alone.
    EXPECT_TRUE(json.setEthernetFromJsonKeyVal(R"({"ipaddr": "10.0.0.4"})"));
    EXPECT_EQ(storedNumber(2006), 0x0400000Au);
}

// Switching DHCP off without an address keeps the stored one: it must name a host, or the
// unit would be left without a usable address and the group's own document refused.
TEST_F(MemberFormsTest, DhcpOffWithoutAnAddressNeedsAStoredHostAddress)
{
    ASSERT_TRUE(setUint8Setting(2002, 1, 1, true));
    ASSERT_TRUE(setUint32Setting(2006, 0u, 0xFFFFFFFFu, true));
    EXPECT_FALSE(json.setEthernetFromJsonKeyVal(R"({"dhcp": 0, "serverPort": 0})"));
    EXPECT_EQ(storedNumber(2002), 1u) << "nothing of the refused body is taken";
    EXPECT_TRUE(json.setEthernetFromJsonKeyVal(R"({"dhcp": 0, "ipaddr": "10.0.0.5"})"));
    EXPECT_EQ(storedNumber(2002), 0u);
    // The same kind of body that was refused at the start passes now, because the step before
    // stored 10.0.0.5.
    EXPECT_TRUE(json.setEthernetFromJsonKeyVal(R"({"dhcp": 0})")) << "the stored host address stays";
    EXPECT_TRUE(json.setEthernetFromJsonKeyVal(json.setEthernetToJsonKeyVal())) << "the group's own document";
}

// The body names neither dhcp nor a static address, and the address rule must not demand one.
// Comparing the whole store before and after shows that members left out of a body are not reset
// to a default.
TEST_F(MemberFormsTest, ThePartialDebugTargetObjectWritesItsThreeKeysOnly)
{
    const StoreValues before = StoreValues::read();
    EXPECT_TRUE(json.setEthernetFromJsonKeyVal(
        R"({"dbgUdpClientEnable": 1, "dbgUdpServerIpAddr": "127.0.0.5", "dbgUdpServerPort": 10223})"));
    EXPECT_EQ(StoreValues::read().differences(before), (QList<quint16>{2004, 2012, 2013}));
    EXPECT_EQ(storedNumber(2012), 0x0500007Fu);
    EXPECT_EQ(storedNumber(2013), 10223u);
}

TEST_F(MemberFormsTest, TextsComeBackAsStored)
{
    EXPECT_TRUE(json.setGprsFromJsonKeyVal(R"({"apn": "", "serverStartString": "gr\u00fc\u00dfe"})"));
    const QJsonObject document = objectOf(json.setGprsToJsonKeyVal());
    EXPECT_EQ(document.value(QStringLiteral("apn")).toString(), QString());
    EXPECT_EQ(document.value(QStringLiteral("serverStartString")).toString(), QStringLiteral("gr\u00fc\u00dfe"));
}

TEST_F(MemberFormsTest, DocumentsAreIndentedWithTheirMembersInNameOrder)
{
    for (Group g : allGroups) {
        const QByteArray text = writeGroup(json, g);
        EXPECT_TRUE(text.startsWith("{\n    \"")) << groupName(g);
        QStringList names;
        for (const QByteArray &line : text.split('\n')) {
            // Four blanks and a quote mark a member of the outermost object; nested ones are
            // indented further and are skipped. The name starts at index 5 and runs to the next
            // quote: in a line that begins with "apn" after the blanks, that quote is at 8, giving
            // 3 characters.
            if (line.startsWith("    \""))
                names << QString::fromUtf8(line.mid(5, line.indexOf('"', 5) - 5));
        }
        QStringList sorted = names;
        // Plain QString order, which goes by character code, so capital letters come before small
        // ones.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(names, sorted) << groupName(g);
        // Parsing folds a doubled member into one, so a name written twice would make the line
        // count the larger of the two.
        EXPECT_EQ(names.size(), objectOf(text).size()) << groupName(g);
    }
}

// The system and Ethernet writers give an empty object as soon as a read fails, rather than a
// document with some members missing. The server writer reads each setting by itself and still
// gives all seven.
TEST(MemberFormsEmptyStore, AChainedWriterStopsAtTheFirstSettingItCannotRead)
{
    UnitStore unit;
    unit.openEmpty(5, QStringLiteral("empty.kls"));
    SettingsToFromJson json;
    // One capture serves both writers, since each is looked up by a text of its own.
    tarntest::LogCapture log;
    EXPECT_TRUE(objectOf(json.setSystemToJsonKeyVal()).isEmpty());
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Error! a get setting failed")));
    EXPECT_TRUE(objectOf(json.setEthernetToJsonKeyVal()).isEmpty());
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("setEthernetToJsonKeyVal invalid result")));
    // Reads that are not chained put every member, with 0 or the empty text.
    const QJsonObject server = objectOf(json.setServerToJsonKeyVal());
    EXPECT_EQ(server.value(QStringLiteral("serverurl")).toString(), QString());
    EXPECT_EQ(server.value(QStringLiteral("dnsserver")).toString(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(server.size(), 7);
}
