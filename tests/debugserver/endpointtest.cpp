/*
 * Runs a window's servers and their loopback peers in one process. startWindow() comes first,
 * since the other helpers use the window, ports and sender it sets up. Waiting goes through
 * QTest::qWaitFor(), which keeps processing events so that the window can accept, read and write
 * meanwhile.
 */
#include "tests/debugserver/endpointtest.h"

#include "debugserver/debugserverconstants.h"
#include "frame/tarnconstants.h"

#include <QSettings>
#include <QTest>

void EndpointTest::startWindow(bool udp, bool forward, bool cli)
{
    chooseTestAdapter();
    QSettings settings;
    if (udp) {
        udpPort = freeUdpPort(testAddress());
        settings.setValue(SetDbgUdpListenPort, udpPort);
    }
    if (forward) {
        forwardPort = freeTcpPort(QHostAddress::LocalHost);
        settings.setValue(SetDbgTcpForwardListenPort, forwardPort);
    }
    if (cli) {
        cliPort = freeTcpPort(QHostAddress::Any);
        settings.setValue(SetCliTcpListenPort, cliPort);
    }
    // The settings are stored before the window is built and started. An endpoint not asked for
    // keeps port 0 and no stored port, and the checks below expect no server for it.
    window = makeWindow();
    window->on_actionStart_servers_triggered();
    ASSERT_EQ(window->debugSocket() != nullptr, udp);
    ASSERT_EQ(window->forwardServer() != nullptr, forward);
    ASSERT_EQ(window->cliServer() != nullptr, cli);
    ASSERT_TRUE(sender.bind(QHostAddress(loopbackAddress(3)), 0));
}

void EndpointTest::sendDatagram(const QByteArray &datagram)
{
    ASSERT_EQ(sender.writeDatagram(datagram, testAddress(), udpPort), datagram.size());
}

std::unique_ptr<QTcpSocket> EndpointTest::connectForwardClient()
{
    auto client = std::make_unique<QTcpSocket>();
    const int before = window->forwardClientCount();
    client->connectToHost(QHostAddress::LocalHost, forwardPort);
    EXPECT_TRUE(client->waitForConnected(3000));
    // waitForConnected() can return before the window has accepted the connection, and a line
    // shown in that gap would miss this client. Counting from `before` lets a test connect several
    // clients in turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->forwardClientCount() == before + 1; }, 3000));
    return client;
}

std::unique_ptr<QTcpSocket> EndpointTest::connectCliClient()
{
    auto client = std::make_unique<QTcpSocket>();
    const int before = window->cliClientCount();
    // A source address of its own sets this peer apart from the datagram sender on
    // loopbackAddress(3).
    client->bind(QHostAddress(loopbackAddress(4)), 0);
    client->connectToHost(QHostAddress(loopbackAddress(1)), cliPort);
    EXPECT_TRUE(client->waitForConnected(3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->cliClientCount() == before + 1; }, 3000));
    return client;
}

bool EndpointTest::waitForViewLines(int count, int ms)
{
    return QTest::qWaitFor([&] { return viewLines(*window).size() >= count; }, ms);
}

QByteArray EndpointTest::receive(QTcpSocket &client, int size, int ms)
{
    QByteArray data;
    const bool complete = QTest::qWaitFor(
        [&] {
            // Takes all that is there, so the result can be longer than `size`; after the timeout
            // it can be shorter.
            data += client.readAll();
            return data.size() >= size;
        },
        ms);
    Q_UNUSED(complete) // the caller compares what came
    return data;
}
