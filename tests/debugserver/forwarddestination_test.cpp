// Who may receive the forwarded debug stream.
#include "debugserver/forwarddestination.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct PeerCase
{
    const char *peer;
    const char *destination; // "" for none
    bool allowed;
};

void PrintTo(const PeerCase &c, std::ostream *os)
{
    *os << c.peer << " to " << (*c.destination ? c.destination : "none");
}

class ForwardPeerTest : public ::testing::TestWithParam<PeerCase>
{
};

TEST_P(ForwardPeerTest, ServesThisPcAndOnlyTheNamedHost)
{
    const PeerCase &c = GetParam();
    const QHostAddress destination = *c.destination ? QHostAddress(QString::fromLatin1(c.destination)) : QHostAddress();
    EXPECT_EQ(isAllowedForwardPeer(QHostAddress(QString::fromLatin1(c.peer)), destination), c.allowed)
        << c.peer << " to " << c.destination;
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ForwardPeerTest,
    ::testing::Values(PeerCase{"127.0.0.1", "", true}, PeerCase{"127.45.6.7", "", true}, PeerCase{"::1", "", true},
                      PeerCase{"192.0.2.10", "", false}, PeerCase{"10.0.0.1", "", false},
                      PeerCase{"2001:db8::1", "", false}, PeerCase{"0.0.0.0", "", false},
                      PeerCase{"192.0.2.10", "192.0.2.10", true}, PeerCase{"::ffff:192.0.2.10", "192.0.2.10", true},
                      PeerCase{"192.0.2.11", "192.0.2.10", false}, PeerCase{"127.0.0.1", "192.0.2.10", true},
                      PeerCase{"2001:db8::1", "2001:db8::1", true}, PeerCase{"2001:db8::2", "2001:db8::1", false}));

struct DestinationCase
{
    const char *text;
    bool ok;
    const char *address; // "" for the null address
};

void PrintTo(const DestinationCase &c, std::ostream *os)
{
    *os << "\"" << c.text << "\"";
}

class ForwardDestinationTextTest : public ::testing::TestWithParam<DestinationCase>
{
};

TEST_P(ForwardDestinationTextTest, TakesOnlyAFullAddress)
{
    const DestinationCase &c = GetParam();
    bool ok = !c.ok;
    const QHostAddress address = forwardDestinationFromText(QString::fromLatin1(c.text), &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (*c.address) {
        EXPECT_EQ(address, QHostAddress(QString::fromLatin1(c.address))) << c.text;
    } else {
        EXPECT_TRUE(address.isNull()) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ForwardDestinationTextTest,
                         ::testing::Values(DestinationCase{"", true, ""}, DestinationCase{"   ", true, ""},
                                           DestinationCase{"192.0.2.10", true, "192.0.2.10"},
                                           DestinationCase{" 192.0.2.10 ", true, "192.0.2.10"},
                                           DestinationCase{"2001:db8::1", true, "2001:db8::1"},
                                           DestinationCase{"10.1", false, ""}, DestinationCase{"256.1.1.1", false, ""},
                                           DestinationCase{"1.2.3.4.5", false, ""},
                                           DestinationCase{"010.1.1.1", false, ""},
                                           DestinationCase{"host.example", false, ""},
                                           DestinationCase{"2001:db8::zz", false, ""},
                                           DestinationCase{"192.0.2.10/24", false, ""}));

TEST(ForwardListenAddress, LoopbackUnlessAHostIsNamed)
{
    EXPECT_EQ(forwardListenAddress(QHostAddress()), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(forwardListenAddress(QHostAddress("192.0.2.10")), QHostAddress(QHostAddress::Any));
}

} // namespace
