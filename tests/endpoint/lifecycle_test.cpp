// The endpoint's life: finding the main window, its entry there, the sockets and their
// re-binding, and a main window that goes first.
#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "endpoint/unitsockets.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/otheruserport.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMetaMethod>
#include <QUdpSocket>

namespace {

class LifecycleTest : public KlnBpTest
{
};

TEST_F(LifecycleTest, MainWindowKeepsTheNewestEndpointAndEachClearsOnlyItsOwnEntry)
{
    KlnBp *first = createEndpoint();
    EXPECT_EQ(first->objectName(), "KlnBp");
    EXPECT_EQ(first->mainWnd, mainWindow.get());
    EXPECT_EQ(mainWindow->klnBp, first);

    auto *second = new KlnBp(QStringLiteral("127.255.255.255"), toolAddress, owningState);
    EXPECT_EQ(mainWindow->klnBp, second);
    delete first;
    EXPECT_EQ(mainWindow->klnBp, second);
    delete second;
    EXPECT_EQ(mainWindow->klnBp, nullptr);
}

TEST_F(LifecycleTest, DeletedEndpointNoLongerSignalsTheMainWindow)
{
    ASSERT_TRUE(startUnit());
    createEndpoint();
    endpoint->broadcastDiscovery();
    EXPECT_EQ(mainWindow->checkDialersCalls, 1);
    ASSERT_TRUE(waitForOffers(1));
    delete endpoint;
    endpoint = nullptr;
    // A second endpoint's discovery reaches the window only once.
    createEndpoint();
    endpoint->broadcastDiscovery();
    EXPECT_EQ(mainWindow->checkDialersCalls, 2);
}

TEST_F(LifecycleTest, WithoutMainWindowTheEndpointWorksOnItsOwnAddress)
{
    ASSERT_TRUE(startUnit());
    LogCapture log;
    KlnBp endpointAlone(QStringLiteral("127.255.255.255"), toolAddress, nullptr);
    EXPECT_TRUE(log.contains("Error! main not found!"));
    EXPECT_TRUE(endpointAlone.socketsOk);
    EXPECT_EQ(endpointAlone.nwBindAddr.toString(), toolAddress);
    endpointAlone.broadcastDiscovery();
    EXPECT_TRUE(unit.waitForFrame(TP_DISCOVER, -1, 5000));
}

// A main window that has the slots but not the host interface still hears the offers.
class SlotsOnlyMainWindow : public QObject
{
    Q_OBJECT
public:
    SlotsOnlyMainWindow() { setObjectName(QStringLiteral("TarnMain")); }
    int offers = 0;
    int checks = 0;
public slots:
    void dialerDiscovered(QString &, QString &, QString &, QString &, QString &, QString &, bool, DbStatus)
    {
        ++offers;
    }
    void startCheckDialersTmr() { ++checks; }
};

TEST_F(LifecycleTest, MainWindowWithoutHostInterfaceIsConnectedBySignature)
{
    ASSERT_TRUE(startUnit());
    SlotsOnlyMainWindow window;
    LogCapture log;
    auto *owned = new KlnBp(QStringLiteral("127.255.255.255"), toolAddress, new QObject(&window));
    EXPECT_TRUE(log.contains("offers no endpoint access"));
    EXPECT_TRUE(owned->socketsOk);
    owned->broadcastDiscovery();
    EXPECT_EQ(window.checks, 1);
    EXPECT_TRUE(SimUnitProcess::waitFor([&] { return window.offers == 1; }, 5000));
}

TEST_F(LifecycleTest, SocketsFollowTheAdapterAddress)
{
    createEndpoint();
    EXPECT_EQ(endpoint->nwBindAddr.toString(), toolAddress);
    mainWindow->adapterAddress = catcherAddress;
    EXPECT_TRUE(endpoint->initialiseSockets());
    EXPECT_EQ(endpoint->nwBindAddr.toString(), catcherAddress);
    EXPECT_EQ(endpoint->bcstReceiver->localAddress().toString(), catcherAddress);
    EXPECT_EQ(endpoint->bcstReceiver->localPort(), KLCP_RECEIVE_PORT);
    EXPECT_EQ(endpoint->bcstSender->localPort(), KLCP_SEND_PORT);

    // An adapter that reports no address leaves the last one in use.
    mainWindow->adapterAddress.clear();
    EXPECT_TRUE(endpoint->initialiseSockets());
    EXPECT_EQ(endpoint->nwBindAddr.toString(), catcherAddress);
}

TEST_F(LifecycleTest, TakenPortIsReportedNeverSentFromAndBoundAgainLater)
{
    TarnConfig::setTimerScale(0.1); // a new attempt every 200 ms
    ASSERT_TRUE(startUnit());
    auto blocker = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(blocker->bind(QHostAddress(toolAddress), KLCP_SEND_PORT, QAbstractSocket::DontShareAddress));

    LogCapture log;
    createEndpoint();
    EXPECT_FALSE(endpoint->socketsOk);
    EXPECT_TRUE(log.contains("Error! bind Sender"));
    EXPECT_FALSE(log.contains("Error! bind Reciever"));
    // The failed socket is kept but never written to: Qt would bind it to every address.
    endpoint->unitAddress = QHostAddress(unitAddress);
    QByteArray request = getSettingsRequest(unitAddress, GET_FIXED);
    EXPECT_EQ(endpoint->sendMessage(reinterpret_cast<uint8_t *>(request.data()), request.size(), false), -1);
    EXPECT_EQ(endpoint->bcstSender->state(), QAbstractSocket::UnconnectedState);

    blocker.reset();
    ASSERT_TRUE(SimUnitProcess::waitFor([this] { return endpoint->socketsOk; }, 5000));
    endpoint->waitAck = false;
    endpoint->broadcastDiscovery();
    EXPECT_TRUE(waitForOffers(1));
    // Nothing of the refused send ever reached the unit.
    EXPECT_EQ(unit.countFrames(TP_SETTINGS), 0);
}

TEST_F(LifecycleTest, ExplicitReinitialisationReportsATakenPortToItsCaller)
{
    createEndpoint();
    ASSERT_TRUE(endpoint->socketsOk);
    endpoint->closeSockets();
    // Closed sockets are gone for good: a send finds no socket and says so.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LogCapture log;
    QByteArray request = getSettingsRequest(unitAddress, GET_FIXED);
    EXPECT_EQ(endpoint->sendMessage(reinterpret_cast<uint8_t *>(request.data()), request.size(), false), 0);
    EXPECT_TRUE(log.contains("Error! bcstSender not set"));
    endpoint->checkReceivedData();

    QUdpSocket blocker;
    ASSERT_TRUE(blocker.bind(QHostAddress(toolAddress), KLCP_SEND_PORT, QAbstractSocket::DontShareAddress));
    EXPECT_FALSE(endpoint->initialiseSockets());
    EXPECT_FALSE(endpoint->socketsOk);
}

TEST_F(LifecycleTest, UnusableAdapterAddressBindsNothing)
{
    LogCapture log;
    KlnBp endpointAlone(QStringLiteral("127.255.255.255"), QStringLiteral("0.0.0.0"), nullptr);
    EXPECT_FALSE(endpointAlone.socketsOk);
    EXPECT_TRUE(log.contains("no usable adapter address"));
    EXPECT_EQ(endpointAlone.bcstSender->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(endpointAlone.bcstReceiver->state(), QAbstractSocket::UnconnectedState);
}

// A main window that is a widget, as the real one: its children go while its own class
// part is already gone.
class WidgetMainWindow : public QMainWindow, public KlnBpHost
{
public:
    WidgetMainWindow() { setObjectName(QStringLiteral("TarnMain")); }
    KlnBp *currentKlnBp() const override { return klnBp; }
    void setCurrentKlnBp(KlnBp *endpoint) override { klnBp = endpoint; }
    QString adapterIpAddress() override { return address; }
    quint16 unitResponseTimeout() const override { return 10000; }
    quint16 sendPort() const override { return KLCP_SEND_PORT; }
    QString loginRefusal(const QString &, const uint8_t *) const override { return QString(); }
    KlnBp *klnBp = nullptr;
    QString address;
};

TEST_F(LifecycleTest, MainWindowDestroyedBeforeItsEndpointsIsNotTouched)
{
    auto *window = new WidgetMainWindow;
    window->address = toolAddress;
    auto *state = new QObject(window);
    auto *owned = new KlnBp(QStringLiteral("127.255.255.255"), toolAddress, state);
    EXPECT_EQ(window->klnBp, owned);
    delete window; // deletes the state and the endpoint last
    SUCCEED();

    auto *plainWindow = new FakeMainWindow(toolAddress);
    new KlnBp(QStringLiteral("127.255.255.255"), toolAddress, new QObject(plainWindow));
    delete plainWindow;
}

// The unit reply port is Tarn's alone: a process of another user cannot bind beside its
// sockets, on the adapter's address or on every address, and no unit answer reaches it.
TEST_F(LifecycleTest, AnotherUserCannotBindBesideTheUnitReplyPort)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    ASSERT_TRUE(startUnit());
    createEndpoint();
    ASSERT_TRUE(endpoint->socketsOk);
    for (const QString &address : {toolAddress, QStringLiteral("0.0.0.0")}) {
        SCOPED_TRACE(address.toStdString());
        const int offersBefore = mainWindow->offers.size();
        const tarntest::OtherUserDatagrams taken = tarntest::bindBesideAsOtherUser(
            QHostAddress(address), KLCP_RECEIVE_PORT,
            [&] {
                endpoint->waitAck = false;
                endpoint->broadcastDiscovery();
                EXPECT_TRUE(waitForOffers(offersBefore + 1)) << "the unit's answer reaches Tarn";
            },
            500);
        EXPECT_FALSE(taken.bound) << "another user's socket was bound beside the unit reply port";
        EXPECT_EQ(taken.received, 0);
    }
}

// Re-opening never lets the unit reply port go: processes of another user that bind it
// again and again, on every address and on the adapter's, never get it, whether one endpoint
// re-opens its sockets or a new endpoint takes the place of the last one, and the unit's
// answers reach Tarn alone.
struct ReopenRow
{
    const char *name;
    bool hostKeepsSockets;
    bool newEndpointEachTime;
};

class ReopenTest : public KlnBpTest, public ::testing::WithParamInterface<ReopenRow>
{
};

TEST_P(ReopenTest, AnotherUserNeverGetsTheUnitReplyPort)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    constexpr int reopens = 300;
    ASSERT_TRUE(startUnit());
    if (GetParam().hostKeepsSockets)
        mainWindow->keptSockets = new UnitSockets(mainWindow.get());
    createEndpoint();
    ASSERT_TRUE(endpoint->socketsOk);

    tarntest::OtherUserPortTaker onEveryAddress;
    tarntest::OtherUserPortTaker onAdapter;
    ASSERT_TRUE(onEveryAddress.start(QHostAddress(QHostAddress::AnyIPv4), KLCP_RECEIVE_PORT,
                                     tarntest::OtherUserPortTaker::TakeWhenFree));
    ASSERT_TRUE(onAdapter.start(QHostAddress(toolAddress), KLCP_RECEIVE_PORT,
                                tarntest::OtherUserPortTaker::TakeWhenFree));
    int done = 0;
    for (; done < reopens && !onEveryAddress.holds() && !onAdapter.holds(); ++done) {
        if (GetParam().newEndpointEachTime) {
            delete endpoint;
            createEndpoint();
        } else {
            endpoint->initialiseSockets();
        }
        if (done % 50 == 0) {
            // The unit answers all along, to Tarn.
            const int offersBefore = mainWindow->offers.size();
            endpoint->waitAck = false;
            endpoint->broadcastDiscovery();
            EXPECT_TRUE(waitForOffers(offersBefore + 1));
        }
        QCoreApplication::processEvents();
    }
    const tarntest::OtherUserPortTaker::Result everyAddress = onEveryAddress.stop();
    const tarntest::OtherUserPortTaker::Result adapterAddress = onAdapter.stop();
    EXPECT_EQ(done, reopens) << "taken after " << done << " re-opens";
    EXPECT_FALSE(everyAddress.everBound) << "another user bound 0.0.0.0:57986";
    EXPECT_FALSE(adapterAddress.everBound) << "another user bound the adapter's unit reply port";
    EXPECT_EQ(everyAddress.received + adapterAddress.received, 0);
    EXPECT_TRUE(endpoint->socketsOk);
    const int offersBefore = mainWindow->offers.size();
    endpoint->waitAck = false;
    endpoint->broadcastDiscovery();
    EXPECT_TRUE(waitForOffers(offersBefore + 1)) << "the unit's answer reaches Tarn";
}

INSTANTIATE_TEST_SUITE_P(Reopening, ReopenTest,
                         ::testing::Values(ReopenRow{"OneEndpointReopens", false, false},
                                           ReopenRow{"HostKeepsThemForTheNextEndpoint", true, true}),
                         [](const ::testing::TestParamInfo<ReopenRow> &info) { return std::string(info.param.name); });

// A port another process holds is said once with its holder, tried again, and taken once free.
TEST_F(LifecycleTest, AHeldUnitPortIsSaidWithItsHolderAndTakenOnceFree)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    TarnConfig::setTimerScale(0.1); // a new attempt every 200 ms
    ASSERT_TRUE(startUnit());
    tarntest::OtherUserPortTaker holder;
    ASSERT_TRUE(holder.start(QHostAddress(QHostAddress::AnyIPv4), KLCP_RECEIVE_PORT,
                             tarntest::OtherUserPortTaker::Hold));
    auto *kept = new UnitSockets(mainWindow.get());
    mainWindow->keptSockets = kept;
    QStringList held;
    QStringList free;
    QObject::connect(kept, &UnitSockets::portsHeld, [&](const QString &text) { held << text; });
    QObject::connect(kept, &UnitSockets::portsFree, [&](const QString &text) { free << text; });

    LogCapture log;
    createEndpoint();
    EXPECT_FALSE(endpoint->socketsOk);
    ASSERT_EQ(held.size(), 1);
    EXPECT_TRUE(held.first().contains("the unit port 57986 on " + toolAddress)) << held.first().toStdString();
    EXPECT_TRUE(held.first().contains(QStringLiteral("process %1 (").arg(holder.pid()))) << held.first().toStdString();
    EXPECT_TRUE(held.first().contains("of user nobody")) << held.first().toStdString();
    EXPECT_TRUE(log.contains("held by process")) << "the log names the holder";
    // Tried again, and said only once while the same holder keeps it, in the log too.
    EXPECT_TRUE(SimUnitProcess::waitFor([&] { return log.count("initialiseSockets(): bca=") >= 3; }, 5000));
    EXPECT_EQ(log.count("Error! bind Reciever"), 1);
    EXPECT_EQ(held.size(), 1);
    EXPECT_TRUE(free.isEmpty());

    EXPECT_TRUE(holder.stop().everBound);
    ASSERT_TRUE(SimUnitProcess::waitFor([&] { return endpoint->socketsOk && kept->allBound(); }, 5000));
    EXPECT_EQ(free.size(), 1);
    endpoint->waitAck = false;
    endpoint->broadcastDiscovery();
    EXPECT_TRUE(waitForOffers(1));
}

} // namespace

#include "lifecycle_test.moc"
