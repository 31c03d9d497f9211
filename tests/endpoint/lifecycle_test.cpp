// The endpoint's life: finding the main window, its entry there, the sockets and their
// re-binding, and a main window that goes first.
#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "tests/support/otheruserclient.h"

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

} // namespace

#include "lifecycle_test.moc"
