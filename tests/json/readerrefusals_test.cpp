// Bodies that a group's reader refuses: the reader returns false and the store stays
// exactly as it was, even when members before the refused one were acceptable.
#include "tests/json/groupcalls.h"
#include "tests/json/unitstore.h"
#include "tests/support/logcapture.h"

using namespace jsontest;

namespace {

// One row of the tables below. A row that leaves out the version runs against version 5.
struct Refusal {
    Group group;
    const char *body;
    const char *why;  // a part of the logged reason
    int version = 5;
};

QString text(int length, char c = 'x')
{
    return QString(length, QLatin1Char(c));
}

class ReaderRefusalTest : public ::testing::Test {
protected:
    // Opens a store in the row's version, hands the body to the group's reader and checks all four
    // marks of a refusal: the false result, no byte written, no value changed and the logged
    // reason. The body is passed apart from the row because some tests build it at run time;
    // r.body is not read here.
    void expectRefused(const Refusal &r, const QByteArray &body, bool allowFixed = true)
    {
        unit.open(r.version);
        SettingsToFromJson json;
        // Allowed unless a test says otherwise, so that rows of the Fixed group fail for their own
        // reason and not for the missing permission.
        json.setAllowEditFixedSettings(allowFixed);
        const StoreValues before = StoreValues::read();
        Board_Flash_SetWriteBudgetForTest(-1);
        tarntest::LogCapture log;
        EXPECT_FALSE(readGroup(json, r.group, body)) << groupName(r.group) << " " << body.constData();
        // Stricter than the comparison below: writing a value again unchanged would leave no
        // difference but would still count bytes.
        EXPECT_EQ(Board_Flash_BytesWrittenForTest(), 0) << groupName(r.group) << " " << body.constData();
        EXPECT_EQ(StoreValues::read().differences(before), QList<quint16>()) << body.constData();
        // The reason has to be logged as critical and need only contain the row's text. On a
        // mismatch the whole captured log is printed.
        EXPECT_TRUE(log.contains(QtCriticalMsg, QLatin1String(r.why)))
            << body.constData() << "\n" << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    UnitStore unit;
};

} // namespace

TEST_F(ReaderRefusalTest, BodiesThatAreNoJsonObject)
{
    // Covers an empty body, broken and cut-off text, and two objects in a row. It also has arrays,
    // texts, numbers and null, which are valid JSON values but no objects; these get the same
    // reason.
    const char *bodies[] = {"", "not json", "[1, 2]", "\"text\"", "42", "null", "{\"serial\": ", "{} {}"};
    for (Group g : allGroups) {
        for (const char *body : bodies)
            expectRefused({g, body, "the body is no JSON"}, body);
    }
}

TEST_F(ReaderRefusalTest, MembersOfTheWrongType)
{
    const Refusal cases[] = {
        {Group::System, R"({"locationName": 5})", "locationName is not a text"},
        {Group::System, R"({"tempUnit": "3"})", "tempUnit is not a whole number"},
        {Group::System, R"({"dataRespTimeout": 1.5})", "dataRespTimeout is not a whole number"},
        {Group::System, R"({"autoSwUpdate": true})", "autoSwUpdate is not a whole number"},
        {Group::System, R"({"bcplLvl": 3})", "bcplLvl is not a text"},
        {Group::System, R"({"pwdLogin": 12345})", "pwdLogin is not a text"},
        {Group::Ethernet, R"({"enabled": "1"})", "enabled is not a whole number"},
        {Group::Ethernet, R"({"dhcp": true})", "dhcp is not a whole number"},
        {Group::Ethernet, R"({"dnsserver": 3232235777})", "dnsserver is not an IPv4 address"},
        {Group::Server, R"({"serverurl": 5})", "serverurl is not a text"},
        {Group::Server, R"({"port": "80"})", "port is not a whole number"},
        {Group::Gprs, R"({"enabled": null})", "enabled is not a whole number"},
        {Group::Gprs, R"({"connectTime": "45"})", "connectTime is not a whole number"},
        {Group::Gsm, R"({"enabled": [1]})", "enabled is not a whole number"},
        {Group::Gsm, R"({"pukcode": 12345678})", "pukcode is not a text"},
        {Group::Fixed, R"({"serial": {}})", "serial is not a text"},
        {Group::Fixed, R"({"mac": 5})", "invalid mac sz"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
}

TEST_F(ReaderRefusalTest, NumbersOutOfRange)
{
    // Most values lie just past a limit, such as 0 and 4 around the range 1 to 3. Several would
    // turn into acceptable numbers if they were cut to the field's width before the check: 65536
    // becomes 0 in 16 bits, 256 becomes 0 in 8 and 4294967296 becomes 0 in 32. The range must
    // therefore be checked on the number as sent.
    const Refusal cases[] = {
        {Group::System, R"({"tempUnit": 4})", "tempUnit is out of range 1 to 3"},
        {Group::System, R"({"tempUnit": 0})", "tempUnit is out of range 1 to 3"},
        {Group::System, R"({"loginActive": 2})", "loginActive is out of range 0 to 1"},
        {Group::System, R"({"periodicReset": -1})", "periodicReset is out of range"},
        {Group::System, R"({"periodicReset": 65536})", "periodicReset is out of range 0 to 65535"},
        {Group::System, R"({"periodicCheck": 25})", "periodicCheck is out of range 0 to 24"},
        {Group::System, R"({"periodicStartTime": 1441})", "periodicStartTime is out of range 0 to 1440"},
        {Group::Ethernet, R"({"serverPort": 65536})", "serverPort is out of range"},
        {Group::Ethernet, R"({"dbgUdpServerPort": 1e10})", "dbgUdpServerPort is out of range"},
        {Group::Server, R"({"port": 65536})", "port is out of range"},
        {Group::Server, R"({"mqttport": -1})", "mqttport is out of range"},
        {Group::Server, R"({"mqtt3GliveOn": 256})", "mqtt3GliveOn is out of range 0 to 255"},
        {Group::Gprs, R"({"serverPort": 70000})", "serverPort is out of range"},
        {Group::Gsm, R"({"providercode": 4294967296})", "providercode is out of range 0 to 4294967295"},
        {Group::Gsm, R"({"providercode": -1})", "providercode is out of range"},
        {Group::Fixed, R"({"settingsVersion": 300})", "settingsVersion is out of range 0 to 255"},
        {Group::Fixed, R"({"vlktype": 65536})", "vlktype is out of range 0 to 65535"},
        {Group::Fixed, R"({"hwrevision": -1})", "hwrevision is out of range"},
        {Group::Fixed, R"({"newSwAvailable": 256})", "newSwAvailable is out of range"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
}

TEST_F(ReaderRefusalTest, TextsTooLongForTheirField)
{
    // A table type of its own, because these values are built at run time and Refusal holds only a
    // fixed body.
    struct Case {
        Group group;
        const char *member;
        QString value;
        const char *why;
        int version;
    };
    // Limits count UTF-8 bytes, not characters: eight letters of two bytes each make 16 and exceed
    // 15. The limit can depend on the version: the GPRS login takes 24 bytes in version 5 but 15
    // in version 4, so 16 are refused there. A NUL inside a text is refused whatever the length,
    // since a C string would end at it.
    const Case cases[] = {
        {Group::System, "locationName", text(48), "locationName is longer than 47 bytes", 5},
        {Group::System, "textActive", QString(8, QChar(0xFC)), "textActive is longer than 15 bytes", 5},  // 16 bytes
        {Group::System, "pwdRecEmail", text(25), "pwdRecEmail is longer than 24 bytes", 5},
        {Group::System, "pwdLogin", text(12), "pwdLogin is longer than 11 bytes", 5},
        {Group::System, "textInactive", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "textInactive holds a NUL", 5},
        {Group::Gprs, "apn", text(48), "apn is longer than 47 bytes", 5},
        {Group::Gprs, "login", text(25), "login is longer than 24 bytes", 5},
        {Group::Gprs, "login", text(16), "login is longer than 15 bytes", 4},
        {Group::Gprs, "passwd", text(16), "passwd is longer than 15 bytes", 1},
        {Group::Gsm, "pincode", text(9, '1'), "pincode is longer than 8 bytes", 5},
        {Group::Server, "mqtturl", text(65), "mqtturl is longer than 64 bytes", 5},
        {Group::Fixed, "serial", text(13), "serial is longer than 12 bytes", 5},
        {Group::Fixed, "swspecial", text(5), "swspecial is longer than 4 bytes", 5},
    };
    for (const Case &c : cases) {
        // Built as an object so that Qt escapes the NUL and encodes the other characters
        // correctly.
        QJsonObject body;
        body.insert(QLatin1String(c.member), c.value);
        expectRefused({c.group, "", c.why, c.version}, QJsonDocument(body).toJson());
    }
}

TEST_F(ReaderRefusalTest, BadAddresses)
{
    // An IPv4 address needs exactly four parts from 0 to 255 without leading zeros, so 01, 0255
    // and 256 all fail. An empty address is refused here, unlike in the modem's white list. A MAC
    // address needs six groups of two hex digits; the rows try five, seven, a group that is not
    // hex and a group of three digits. An empty one is reported by its size. The path in the row
    // on length has 28 characters with its slash, above the 24 allowed.
    const Refusal cases[] = {
        {Group::Ethernet, R"({"ipaddr": "192.168.01.10"})", "ipaddr is not an IPv4 address"},
        {Group::Ethernet, R"({"ipaddr": ""})", "ipaddr is not an IPv4 address"},
        {Group::Ethernet, R"({"dhcp": 0, "ipaddr": "10.0.0.1", "gateway": "1.2.3"})", "gateway is not an IPv4 address"},
        {Group::Ethernet, R"({"netmask": "1.2.3.256"})", "netmask is not an IPv4 address"},
        {Group::Ethernet, R"({"dnsserver": "1.2.3.4.5"})", "dnsserver is not an IPv4 address"},
        {Group::Ethernet, R"({"dbgUdpServerIpAddr": "0255.1.1.1"})", "dbgUdpServerIpAddr is not an IPv4 address"},
        {Group::Ethernet, R"({"dbgTcpCliServerIpAddr": 5})", "dbgTcpCliServerIpAddr is not an IPv4"},
        {Group::Server, R"({"dnsserver": "8.8.8"})", "dnsserver is not an IPv4 address"},
        {Group::Server, R"({"serverurl": ""})", "serverurl is not a valid server address"},
        {Group::Server, R"({"serverurl": "ftp://h.example/x"})", "serverurl names a scheme other than http"},
        {Group::Server, R"({"serverurl": "http://[::1/x"})", "serverurl is not a valid server address"},
        {Group::Server, R"({"serverurl": "http://h.example:99999/x"})", "serverurl has a port that is no number"},
        {Group::Server, R"({"serverurl": "http://h.example/a-path-longer-than-24-chars"})", "serverurl path is longer than 24"},
        {Group::Server, R"({"mqtturl": ""})", "mqtturl is not a valid URL"},
        // A tolerant URL parse takes line breaks and blanks into a path; the unit would get them.
        {Group::Server, R"({"mqtturl": "mqtt.example.com\r\nX"})", "mqtturl holds a blank or a control character"},
        {Group::Server, R"({"mqtturl": "mqtt.example .com"})", "mqtturl holds a blank or a control character"},
        {Group::Server, R"({"serverurl": "http://h.example/in\r\nX: 1"})", "serverurl holds a blank or a control character"},
        // A unit's own static address names a host.
        {Group::Ethernet, R"({"dhcp": 0, "ipaddr": "255.255.255.255"})", "ipaddr is not a host address"},
        {Group::Ethernet, R"({"dhcp": 0, "ipaddr": "0.0.0.0"})", "ipaddr is not a host address"},
        {Group::Ethernet, R"({"ipaddr": "224.0.0.1"})", "ipaddr is not a host address"},
        {Group::Fixed, R"({"mac": ""})", "invalid mac sz"},
        {Group::Fixed, R"({"mac": "00:11:22:33:44"})", "mac is not a MAC address"},
        {Group::Fixed, R"({"mac": "00:11:22:33:44:55:66"})", "mac is not a MAC address"},
        {Group::Fixed, R"({"mac": "00:11:22:33:44:zz"})", "mac is not a MAC address"},
        {Group::Fixed, R"({"mac": "000:11:22:33:44:55"})", "mac is not a MAC address"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
}

// A reader has to check the whole body before it writes its first value. If it wrote while
// checking, the good members in these rows would already be in the store when the bad one is
// found, and expectRefused would see both the bytes and the changed values.
TEST_F(ReaderRefusalTest, AcceptableMembersBeforeTheRefusedOneAreNotWritten)
{
    // The reasons name only the refused member, which is enough to show that this one stopped the
    // body and not one of the good ones.
    const Refusal cases[] = {
        {Group::System, R"({"locationName": "new", "autoSwUpdate": 1, "tempUnit": 4})", "tempUnit"},
        {Group::System, R"({"locationName": "new", "pwdLogin": "secret", "bcplLvl": 1})", "bcplLvl"},
        {Group::Ethernet, R"({"enabled": 0, "dhcp": 0, "ipaddr": "10.0.0.1", "gateway": "x"})", "gateway"},
        {Group::Server, R"({"serverurl": "http://new.example/x", "port": 8080, "mqttport": 70000})", "mqttport"},
        {Group::Server, R"({"dnsserver": "9.9.9.9", "serverurl": "gopher://h/x"})", "serverurl"},
        {Group::Gprs, R"({"enabled": 0, "apn": "a", "connectTime": 65536})", "connectTime"},
        {Group::Gsm, R"({"enabled": 0, "pincode": "1111", "pukcode": "123456789"})", "pukcode"},
        {Group::Fixed, R"({"settingsVersion": 4, "serial": "NEW", "mac": ""})", "invalid mac sz"},
    };
    for (const Refusal &r : cases)
        expectRefused(r, r.body);
}

TEST_F(ReaderRefusalTest, FixedSettingsNeedTheEditPermissionAndAMember)
{
    // Both members are acceptable, so with editing switched off the permission is the only ground
    // left for the refusal.
    const QByteArray valid = R"({"serial": "KL0099999", "mac": "02:00:11:ff:d0:0b"})";
    expectRefused({Group::Fixed, "", "the fixed settings may not be edited"}, valid, false);
    // With editing allowed, an empty object is still refused, whereas the modem's reader accepts
    // one.
    expectRefused({Group::Fixed, "", "the body holds no fixed setting"}, "{}");
    // The permission comes from the converter and can't be given in the body: this member is not a
    // fixed setting, so the body counts as empty.
    expectRefused({Group::Fixed, "", "the body holds no fixed setting"}, R"({"allowEditFixedSettings": true})");
}
