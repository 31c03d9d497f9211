#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/settingtexts.h"
#include "protocol/klcpscrambler.h"
#include "store/boardflash.h"
#include "store/dbstore.h"

#include <unistd.h>

FakeMainWindow::FakeMainWindow(const QString &address, QObject *parent)
    : QObject(parent)
    , adapterAddress(address)
{
    setObjectName(QStringLiteral("TarnMain"));
}

void FakeMainWindow::dialerDiscovered(QString &locName, QString &type, QString &serial, QString &ip, QString &mac,
                                      QString &port, bool passwdNeeded, DbStatus dbStatus)
{
    offers << Offer{locName, type, serial, ip, mac, port, passwdNeeded, dbStatus};
}

void FakeMainWindow::startCheckDialersTmr()
{
    ++checkDialersCalls;
}

void DispatchRecorder::attach(KlnBp *endpoint)
{
    // The pointer is valid only during the call: copy the packet.
    auto copy = [](const uint8_t *data) {
        // The signals carry no length, so it is taken from the packet's own header.
        return QByteArray(reinterpret_cast<const char *>(data), klcpGetLength(data));
    };
    // Connected without a context object, so the lambdas live as long as the endpoint. The
    // recorder must therefore outlive it.
    QObject::connect(endpoint, &KlnBp::sigSettingsDataRcvd, [this, copy](uint8_t *data) { settings << copy(data); });
    QObject::connect(endpoint, &KlnBp::sigResponseRcvd, [this, copy](uint8_t *data) { responses << copy(data); });
    QObject::connect(endpoint, &KlnBp::sigUpdateDataRcvd, [this, copy](uint8_t *data) { updates << copy(data); });
}

void KlnBpTest::SetUp()
{
    NetworkIsolatedTest::SetUp();
    if (HasFatalFailure())
        return;
    static int fixtureCount = 0;
    // Each test gets its own block of addresses, so late datagrams of one test do not reach the
    // next. The first gets base 10, the second 15, the 48th 245, whose highest address ends up at
    // 248; the 49th starts at 10 again.
    const int base = 10 + 5 * (fixtureCount++ % 48);
    toolAddress = loopbackAddress(base);
    unitAddress = loopbackAddress(base + 1);
    foreignAddress = loopbackAddress(base + 2);
    catcherAddress = loopbackAddress(base + 3);

    // The tool's own settings image, into which the replies are parsed.
    DbStoreResetForTest();
    ASSERT_TRUE(imageDir.isValid());
    ASSERT_EQ(Board_Flash_Open(imageDir.filePath(QStringLiteral("tool.kls")).toLocal8Bit().constData(), 1), 1);
    DbStoreInit(0);

    // Discovery goes straight to the unit's address, so no real broadcast is needed.
    TarnConfig::setBroadcastAddress(unitAddress);
    mainWindow = std::make_unique<FakeMainWindow>(toolAddress);
    // The endpoint is created as a child of this object, which belongs to the main window. That
    // chain is the endpoint's only link to the window, and it deletes the endpoint together with
    // it.
    owningState = new QObject(mainWindow.get());
}

void KlnBpTest::TearDown()
{
    // The unit stops first so that nothing more arrives. Deleting the window then deletes the
    // endpoint, and only after that are the settings and the store it works with reset.
    unit.stop();
    mainWindow.reset();
    TarnConfig::resetOverrides();
    klcpSetEncrypt(0);
    DbStoreResetForTest();
}

bool KlnBpTest::startUnit(const QStringList &options)
{
    QStringList arguments{QStringLiteral("--address"), unitAddress, QStringLiteral("--foreign-address"),
                          foreignAddress};
    arguments << options;
    if (klcpGetEncrypt())
        arguments << QStringLiteral("--encrypt");
    return unit.start(arguments);
}

KlnBp *KlnBpTest::createEndpoint()
{
    // Owned by `owningState`; tests use the pointer but must not delete it.
    endpoint = new KlnBp(QStringLiteral("127.255.255.255"), toolAddress, owningState);
    dispatched.attach(endpoint);
    return endpoint;
}

bool KlnBpTest::waitForSettings(int count, int timeoutMs)
{
    // `count` is the total since the test began, not the number of new replies. Returns false if
    // it is not reached in time.
    return SimUnitProcess::waitFor([this, count] { return dispatched.settings.size() >= count; }, timeoutMs);
}

bool KlnBpTest::waitForResponses(int count, int timeoutMs)
{
    return SimUnitProcess::waitFor([this, count] { return dispatched.responses.size() >= count; }, timeoutMs);
}

bool KlnBpTest::waitForOffers(int count, int timeoutMs)
{
    return SimUnitProcess::waitFor([this, count] { return mainWindow->offers.size() >= count; }, timeoutMs);
}

quint32 inetValue(const QString &address)
{
    return textToIpv4(address);
}

QByteArray responsePacket(const QString &to, uint8_t code)
{
    // The builder takes the destination from this global setting, so it must be set first.
    klcpSetDestIp(nullptr, inetValue(to));
    uint8_t buf[KLCP_RESPONSE_SIZE];
    const uint16_t length = klcpBuildResponse(buf, code);
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

QByteArray getSettingsRequest(const QString &to, uint8_t kind)
{
    klcpSetDestIp(nullptr, inetValue(to));
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    int length = 0;
    switch (kind) {
    case GET_FIXED:
        length = klcpKeyValPutSettingsFixed(buf, 0, "sw_dummy", "sp_dummy", 0, 0, 0);
        break;
    case GET_SYSTEM:
        length = klcpKeyValPutSettingsSystem(buf, 0);
        break;
    case GET_ETHERNET:
        length = klcpKeyValPutSettingsEthernet(buf, 0);
        break;
    case GET_GSM:
        length = klcpKeyValPutSettingsGsm(buf, 0);
        break;
    // A kind without a builder leaves the length at 0, and the caller gets an empty array.
    default:
        break;
    }
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}
