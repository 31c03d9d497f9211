#include "tests/debug/debugtestsupport.h"

#include "platform/net/ipv4text.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTest>

namespace debugtest {

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    return QTest::qWaitFor(pred, timeoutMs);
}

void spin(int ms)
{
    QTest::qWait(ms);
}

Console::Console(const QString &origin)
    : socket(origin)
{
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) { messages << text; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
}

bool Console::open(quint16 port)
{
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    return waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) &&
           socket.state() == QAbstractSocket::ConnectedState;
}

bool Console::waitForMessages(int count, int timeoutMs)
{
    return waitFor([this, count] { return messages.size() >= count; }, timeoutMs);
}

bool Console::waitForClose(int timeoutMs)
{
    return waitFor([this] { return closed; }, timeoutMs);
}

bool UnitCli::connect(const QString &address, quint16 port)
{
    socket.connectToHost(QHostAddress(address), port);
    return socket.waitForConnected(5000);
}

bool UnitCli::waitForData(const QByteArray &expected, int timeoutMs)
{
    return waitFor(
        [this, &expected] {
            received += socket.readAll();
            return received.contains(expected);
        },
        timeoutMs);
}

DatagramCatcher::DatagramCatcher(const QString &address, quint16 port)
{
    EXPECT_TRUE(socket.bind(QHostAddress(address), port)) << address.toStdString();
    QObject::connect(&socket, &QUdpSocket::readyRead, [this] { drain(); });
}

void DatagramCatcher::drain()
{
    while (socket.hasPendingDatagrams())
        datagrams << socket.receiveDatagram().data();
}

bool DatagramCatcher::waitForDatagrams(int count, int timeoutMs)
{
    return waitFor([this, count] { return datagrams.size() >= count; }, timeoutMs);
}

void DebugRelayTest::SetUp()
{
    NetworkIsolatedTest::SetUp();
    ASSERT_TRUE(applData.isValid());
    store.open(QStringLiteral("unit.kls"), 5);
    adapter.ip = loopbackAddress(1);
    session = std::make_unique<UnitSession>(CommandLineOptions());
    session->setAdapter(&adapter);
    session->applDataDir = applData.path();
    relay = std::make_unique<DebugSockets>(session.get(), nullptr, DebugPorts{0, 0, 0});
    relay->setFileOpener([](const QUrl &) {
        ADD_FAILURE() << "a test opened a desktop program";
        return false;
    });
    ASSERT_TRUE(unitDebug.bind(QHostAddress(loopbackAddress(2)), 0));
}

void DebugRelayTest::TearDown()
{
    relay.reset();
    session.reset();
}

void DebugRelayTest::selectUnit(const QString &serial)
{
    session->selectedSerial = serial;
    emit session->unitSelectionChanged(false);
    emit session->unitSelectionChanged(true);
}

void DebugRelayTest::sendDebug(const QByteArray &datagram)
{
    ASSERT_NE(relay->debugDatagramPort(), 0);
    ASSERT_EQ(unitDebug.writeDatagram(datagram, QHostAddress(adapter.ip), relay->debugDatagramPort()),
              datagram.size());
}

void DebugRelayTest::setDebugTargets(const QString &debugIp, quint16 debugPort, const QString &cliIp,
                                     quint16 cliPort)
{
    putU32Key(2012, textToIpv4(debugIp));
    putU16Key(2013, debugPort);
    putU32Key(2014, textToIpv4(cliIp));
    putU16Key(2015, cliPort);
    session->forwardEthernetSettings();
}

QByteArray DebugRelayTest::logText() const
{
    QFile file(relay->logFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace debugtest
