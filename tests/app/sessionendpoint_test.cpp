// The unit session of the running program as the host of the protocol endpoint.
#include "app/tarnapp.h"
#include "endpoint/klnbp.h"
#include "session/unitsession.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/networkisolation.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QUdpSocket>

namespace {

// Runs the unit session of a real TarnApp as host of a KlnBp endpoint: the tests create the
// endpoint through the session, then check the pointers between the two, the ports of the sockets
// and the delivery of the discovery signals. A last test needs no running program and compares the
// signatures in the meta-objects.
class SessionEndpointTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        QString why;
        // A fatal failure in SetUp keeps the test body from running, so no endpoint is created
        // unless the network is isolated.
        ASSERT_TRUE(tarntest::isNetworkIsolated(&why)) << why.toStdString();
    }
};

TEST_F(SessionEndpointTest, SessionHostsTheEndpointItCreates)
{
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    const QString toolAddress = loopbackAddress(40);
    auto *state = new QObject(&session);
    KlnBp *owned = session.createEndpoint(QStringLiteral("127.255.255.255"), toolAddress, state);
    EXPECT_EQ(owned->mainWnd, &session);
    EXPECT_EQ(session.klnBp, owned);
    EXPECT_EQ(session.unitResponseTimeout(), 10000);
    // No adapter is resolved yet: the endpoint stays on the address it was given.
    EXPECT_TRUE(session.adapterIpAddress().isEmpty());
    EXPECT_TRUE(owned->initialiseSockets());
    EXPECT_EQ(owned->nwBindAddr.toString(), toolAddress);
    EXPECT_EQ(owned->bcstSender->localPort(), KLCP_SEND_PORT);

    // The discovery signals reach the session through the creator's connections.
    QString loc = "Loc", type = "KLR7500Q", serial = "KL1", ip = "127.0.0.9", mac = "AA", port = "80";
    // The signal takes its strings by non-const reference, so they must be named variables. The
    // list is checked with no event loop run in between, so the slot has to run within the emit.
    emit owned->sigDialerDiscovered(loc, type, serial, ip, mac, port, false, 8);
    EXPECT_TRUE(session.dialerList.contains("AA"));
    emit owned->sigBroadcastDiscoverDone();
    EXPECT_TRUE(session.checkDialersTmrArmed);

    // The endpoint is deleted before the session, which must then drop its pointer rather than
    // keep a dangling one.
    delete owned;
    EXPECT_EQ(session.klnBp, nullptr);
}

TEST_F(SessionEndpointTest, BroadcastNumberMovesTheSendPortOnce)
{
    // Each run destroys its TarnApp before the next starts. A shift that outlived the first and
    // was added again would make the second miss 57988.
    for (int run = 0; run < 2; ++run) {
        TarnApp app({"Tarn", "-udp_broadcast_nr", "3"});
        EXPECT_EQ(app.session->sendPort(), 57988);
        KlnBp *endpoint =
            app.session->createEndpoint(QStringLiteral("127.255.255.255"), loopbackAddress(41), app.session.get());
        EXPECT_EQ(endpoint->sendPort(), 57988);
        EXPECT_EQ(endpoint->bcstSender->localPort(), 57988);
    }
}

TEST(SessionSignatures, SessionSlotsTakeTheEndpointsSignals)
{
    const QMetaObject &endpoint = KlnBp::staticMetaObject;
    const QMetaObject &session = UnitSession::staticMetaObject;
    const struct
    {
        const char *signal;
        const char *slot;
    } pairs[] = {
        {"sigDialerDiscovered(QString&,QString&,QString&,QString&,QString&,QString&,bool,DbStatus)",
         "dialerDiscovered(QString&,QString&,QString&,QString&,QString&,QString&,bool,DbStatus)"},
        {"sigBroadcastDiscoverDone()", "startCheckDialersTmr()"},
    };
    for (const auto &pair : pairs) {
        // The lookup compares normalised signature text and gives -1 when nothing matches, so a
        // changed parameter type fails here, before the arguments are compared.
        const int signalIndex = endpoint.indexOfSignal(pair.signal);
        const int slotIndex = session.indexOfSlot(pair.slot);
        ASSERT_GE(signalIndex, 0) << pair.signal;
        ASSERT_GE(slotIndex, 0) << pair.slot;
        EXPECT_TRUE(QMetaObject::checkConnectArgs(endpoint.method(signalIndex), session.method(slotIndex)));
    }
}

} // namespace
