// Who may receive the forwarded debug stream.
#include "debugserver/forwarddestination.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Checks the rules of the forward port as plain functions, without opening a socket: which text
// names a destination, which address to listen on, which peer address is allowed, and whether the
// owner of the peer's socket may connect. Rows of each table go through one test body, and a null
// QHostAddress stands for no destination throughout. The let-in cases put the socket's owner on
// top of the address, so a peer whose address is allowed can still be refused.
struct PeerCase
{
    const char *peer;
    const char *destination; // "" for none
    bool allowed;
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of the struct. Without it a failure would show the raw bytes of the row.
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
    // An empty destination becomes a default-constructed, null address rather than the result of
    // parsing an empty string.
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

// The one check of every forward client, as the socket lookup found its peer. With the
// destination one of this PC's own addresses, a client of another user from that address
// is a socket of this machine too: it must be refused as from loopback.
struct LetInCase
{
    const char *name;
    const char *peer;
    const char *destination; // "" for none
    PeerUser::PeerOwner::Kind kind;
    uid_t uid;
    bool letIn;
};

void PrintTo(const LetInCase &c, std::ostream *os)
{
    *os << c.name;
}

class ForwardLetInTest : public ::testing::TestWithParam<LetInCase>
{
};

// The own uid is an argument of the function under test, so these fixed values give the same
// result whichever account runs the tests.
constexpr uid_t ownUid = 1000;
constexpr uid_t otherUid = 1234;

TEST_P(ForwardLetInTest, ASocketOfThisMachineMustBeTheUsersOwnWhateverItsAddress)
{
    const LetInCase &c = GetParam();
    PeerUser::PeerOwner owner;
    owner.kind = c.kind;
    owner.uid = c.uid;
    // The reason is set in every case, also in those let in, so the emptiness check below shows
    // that it does not leak into an accepted result.
    owner.reason = QStringLiteral("lookup failed");
    const QHostAddress destination = *c.destination ? QHostAddress(QString::fromLatin1(c.destination)) : QHostAddress();
    QString refused;
    EXPECT_EQ(isForwardPeerLetIn(QHostAddress(QString::fromLatin1(c.peer)), destination, owner, ownUid, &refused), c.letIn);
    // The refusal text and the result must agree: empty when the client is let in, filled when it
    // is not.
    EXPECT_EQ(refused.isEmpty(), c.letIn) << refused.toStdString();
}

using Kind = PeerUser::PeerOwner;
INSTANTIATE_TEST_SUITE_P(
    Peers, ForwardLetInTest,
    ::testing::Values(
        LetInCase{"OwnFromLoopback", "127.0.0.1", "", Kind::Live, ownUid, true},
        LetInCase{"OtherFromLoopback", "127.0.0.1", "", Kind::Live, otherUid, false},
        LetInCase{"OtherFromIpv6Loopback", "::1", "", Kind::Live, otherUid, false},
        LetInCase{"OwnFromThisPcsAddress", "10.9.0.1", "10.9.0.1", Kind::Live, ownUid, true},
        LetInCase{"OtherFromThisPcsAddress", "10.9.0.1", "10.9.0.1", Kind::Live, otherUid, false},
        LetInCase{"OtherFromThisPcsMappedAddress", "::ffff:10.9.0.1", "10.9.0.1", Kind::Live, otherUid, false},
        LetInCase{"OrphanedFromThisPcsAddress", "10.9.0.1", "10.9.0.1", Kind::Orphaned, ownUid, false},
        LetInCase{"UnreadableFromThisPcsAddress", "10.9.0.1", "10.9.0.1", Kind::Unreadable, 0, false},
        LetInCase{"TheDestinationHost", "192.0.2.10", "192.0.2.10", Kind::NotFound, 0, true},
        LetInCase{"TheDestinationHostMapped", "::ffff:192.0.2.10", "192.0.2.10", Kind::NotFound, 0, true},
        LetInCase{"AnotherHost", "192.0.2.11", "192.0.2.10", Kind::NotFound, 0, false},
        LetInCase{"AHostWithoutDestination", "192.0.2.10", "", Kind::NotFound, 0, false},
        LetInCase{"AGoneLoopbackPeer", "127.0.0.1", "", Kind::NotFound, 0, false}),
    [](const ::testing::TestParamInfo<LetInCase> &info) { return std::string(info.param.name); });

struct DestinationCase
{
    const char *text;
    bool ok;
    // Blank text and refused text both give the null address; only ok tells them apart.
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
    // Starts as the opposite of what is expected, so a function that never writes ok fails in
    // every row.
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

// With no destination the port is bound to loopback alone. With one it is bound to all interfaces,
// so other hosts can connect and the peer check has to turn them away. A socket on Any can report
// IPv4 peers in the ::ffff: form, hence the mapped cases above.
TEST(ForwardListenAddress, LoopbackUnlessAHostIsNamed)
{
    EXPECT_EQ(forwardListenAddress(QHostAddress()), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(forwardListenAddress(QHostAddress("192.0.2.10")), QHostAddress(QHostAddress::Any));
}

} // namespace
