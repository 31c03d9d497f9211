// The endpoint's byte traces: packets that carry a password, PIN, PUK or the temporary
// code show their header only, scrambled or not, alone or back to back with others.
#include "endpoint/klnbptrace.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Frames hand-built packets and checks how much of them the byte trace shows. The helper here puts
// length, type, subtype and checksum around a body. The parameterized test then traces each packet
// twice per scrambling state: as sent, from the bytes on the wire, and as received, from the plain
// bytes. Two more tests cover several packets in one buffer and bytes that do not frame a packet.
// The scrambling switch outlives a test, so the fixture turns it off after each case.
QByteArray packet(uint8_t type, uint8_t subtype, const QByteArray &body)
{
    QByteArray bytes(int(KLCP_HEADER_SIZE) + body.size() + 1, '\0');
    const int length = bytes.size();
    bytes[0] = char(length >> 8);
    bytes[1] = char(length & 0xFF);
    bytes[6] = char(type);
    bytes[7] = char(subtype);
    bytes.replace(int(KLCP_HEADER_SIZE), body.size(), body);
    // The sum is kept modulo 256 and covers everything before the last byte, so length, type,
    // subtype and body must be in place first.
    uint8_t sum = 0;
    for (int i = 0; i < length - 1; ++i)
        sum = uint8_t(sum + uint8_t(bytes[i]));
    bytes[length - 1] = char(sum);
    return bytes;
}

const QByteArray secret = QByteArrayLiteral("pwdLogin=hunter2");

struct TraceCase
{
    const char *what;
    uint8_t type;
    uint8_t subtype;
    bool withheld;
};

class TraceTest : public ::testing::TestWithParam<TraceCase>
{
protected:
    void TearDown() override { klcpSetEncrypt(0); }
};

TEST_P(TraceTest, SecretsNeverShowWhetherScrambledOrNot)
{
    const TraceCase &c = GetParam();
    const QByteArray plain = packet(c.type, c.subtype, secret);
    const QString secretHex = QString::fromLatin1(secret.toHex());
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        klcpSetEncrypt(scrambled ? 1 : 0);
        // Scrambling works in place; the non-const data() detaches this copy, so plain stays
        // readable for the received trace and the next round.
        QByteArray onWire = plain;
        klcpScrambleIfEnabled(reinterpret_cast<uint8_t *>(onWire.data()), size_t(onWire.size()));

        const QString sent = klnbpTraceBytes(onWire, true);
        const QString received = klnbpTraceBytes(plain);
        // The checksum is withheld along with the body: 16 bytes of secret plus 1 give "(17 bytes
        // withheld)".
        const QString withheld = QStringLiteral("(%1 bytes withheld)").arg(secret.size() + 1);
        EXPECT_EQ(received.contains(secretHex), !c.withheld) << received.toStdString();
        EXPECT_EQ(received.endsWith(withheld), c.withheld) << received.toStdString();
        EXPECT_EQ(sent.endsWith(withheld), c.withheld) << sent.toStdString();
        // A packet that may be shown is traced exactly as it went out, so with scrambling on the
        // expected hex is that of the scrambled bytes.
        if (c.withheld)
            EXPECT_FALSE(sent.contains(secretHex)) << sent.toStdString();
        else
            EXPECT_EQ(sent, QString::fromLatin1(onWire.toHex()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Packets, TraceTest,
    ::testing::Values(TraceCase{"get system", TP_SETTINGS, GET_SYSTEM, true},
                      TraceCase{"put system", TP_SETTINGS, PUT_SYSTEM, true},
                      TraceCase{"get gprs", TP_SETTINGS, GET_GPRS, true},
                      TraceCase{"put gprs", TP_SETTINGS, PUT_GPRS, true},
                      TraceCase{"get gsm", TP_SETTINGS, GET_GSM, true},
                      TraceCase{"put gsm", TP_SETTINGS, PUT_GSM, true},
                      TraceCase{"temporary code", TP_COMMAND, CMD_SEND_TEMPPWD, true},
                      TraceCase{"get fixed", TP_SETTINGS, GET_FIXED, false},
                      TraceCase{"another command", TP_COMMAND, CMD_SEND_TEMPPWD + 1, false}),
    [](const ::testing::TestParamInfo<TraceCase> &info) {
        // Test names may not contain spaces, so "get system" becomes "get_system".
        std::string name = info.param.what;
        for (char &ch : name)
            ch = (ch == ' ') ? '_' : ch;
        return name;
    });

TEST(TraceBytes, PacketsBackToBackAreJudgedOneByOne)
{
    const QByteArray fixed = packet(TP_SETTINGS, GET_FIXED, QByteArrayLiteral("serial"));
    const QByteArray system = packet(TP_SETTINGS, PUT_SYSTEM, secret);
    const QString trace = klnbpTraceBytes(fixed + system + fixed);
    const QStringList parts = trace.split(QStringLiteral(" | "));
    ASSERT_EQ(parts.size(), 3) << trace.toStdString();
    EXPECT_EQ(parts[0], QString::fromLatin1(fixed.toHex()));
    EXPECT_TRUE(parts[1].endsWith("withheld)"));
    EXPECT_EQ(parts[2], QString::fromLatin1(fixed.toHex()));
    EXPECT_FALSE(trace.contains(QString::fromLatin1(secret.toHex())));
}

TEST(TraceBytes, BytesThatDoNotFrameAPacketShowOnlyTheirSize)
{
    const QByteArray system = packet(TP_SETTINGS, PUT_SYSTEM, secret);
    // Five bytes end before the type at offset 6, the second piece is one byte shorter than its
    // length field says, and the third declares 65535 bytes but has three.
    for (const QByteArray &bytes : {system.left(5), system.left(system.size() - 1), QByteArray(3, '\xff')}) {
        const QString trace = klnbpTraceBytes(bytes);
        EXPECT_EQ(trace, QStringLiteral("(%1 bytes unframed)").arg(bytes.size()));
    }
    EXPECT_TRUE(klnbpTraceBytes(QByteArray()).isEmpty());
}

} // namespace
