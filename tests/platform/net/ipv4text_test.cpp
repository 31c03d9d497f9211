/*
 * Runs one table of texts through textToIpv4 and back through ipv4ToText. An accepted text must
 * give the number inet_addr gives, so the value is in network byte order, and must turn back into
 * the same text. A refused text must clear the flag and give 0.
 */
#include "platform/net/ipv4text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

struct Ipv4Case {
    const char *text;
    bool valid;
};

} // namespace

TEST(Ipv4Text, Ipv4TextsMatchInetAddrForValidTexts)
{
    const Ipv4Case cases[] = {
        {"192.168.1.10", true}, {"0.0.0.0", true},      {"255.255.255.255", true},
        {"10.0.0.7", true},     {"127.0.0.1", true},    {"1.2.3", false},
        {"1.2.3.4.5", false},   {"256.1.1.1", false},   {"1.2.3.-4", false},
        {"010.0.0.1", false},   {"0x7f.0.0.1", false},  {"1.2.3.4 ", false},
        {" 1.2.3.4", false},    {"", false},            {"a.b.c.d", false},
        {"1..2.3", false},      {"1.2.3.4.", false},    {"1000.1.1.1", false},
        {"127.1", false},       {"4294967295", false},  {"１.2.3.4", false},
    };
    for (const Ipv4Case &c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
        // fails the check.
        bool ok = !c.valid;
        const quint32 value = textToIpv4(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, inet_addr(c.text)) << c.text;
            EXPECT_EQ(ipv4ToText(value), QString::fromUtf8(c.text)) << c.text;
        } else {
            EXPECT_EQ(value, 0u) << c.text;
            EXPECT_NE(ipv4ToText(value), QStringLiteral("255.255.255.255")) << c.text;
        }
    }
    EXPECT_EQ(ipv4ToText(0), QStringLiteral("0.0.0.0"));
}
