#pragma once
// A window with its endpoints started on free ports: the UDP listener on
// loopbackAddress(1), the forward server and the CLI server; plus loopback peers.
#include "tests/debugserver/debugservertest.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QUdpSocket>
#include <memory>

class EndpointTest : public DebugServerTest
{
protected:
    // Stores the ports and the adapter, builds the window and starts its servers.
    void startWindow(bool udp = true, bool forward = true, bool cli = true);

    void sendDatagram(const QByteArray &datagram);
    // A forward client that the window has taken into its list.
    std::unique_ptr<QTcpSocket> connectForwardClient();
    std::unique_ptr<QTcpSocket> connectCliClient();
    // Waits until `count` lines are in the view.
    bool waitForViewLines(int count, int ms = 3000);
    // Reads from the client until `size` bytes have come (or the time is up).
    static QByteArray receive(QTcpSocket &client, int size, int ms = 3000);

    std::unique_ptr<VlkKlDbgSrvMwnd> window;
    quint16 udpPort = 0;
    quint16 forwardPort = 0;
    quint16 cliPort = 0;
    QUdpSocket sender;
};
