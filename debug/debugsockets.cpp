#include "debug/debugsockets.h"

#include "debug/consolefeed.h"
#include "debug/consoleorigin.h"
#include "debug/debugtargets.h"
#include "debug/debugtext.h"
#include "debug/heldport.h"
#include "endpoint/unitportbind.h"
#include "frame/readturn.h"
#include "frame/refusalreport.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "platform/net/peeruser.h"
#include "platform/net/udpportholder.h"
#include "session/unitsession.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <utility>

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A dotted IPv4 text as an address; null for anything else (an empty text above all, which
// Qt would otherwise take as "every address").
QHostAddress ipv4Address(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return QHostAddress();
    return address;
}

// A client that lets too much wait for it goes at once, and what waits with it.
template <typename Socket>
void dropClient(QList<Socket *> &clients, Socket *client, QObject *relay, const QString &why)
{
    qCCritical(dsck_d).noquote() << why << "ipaddr=" << client->peerAddress().toString()
                                 << "port=" << client->peerPort() << "waiting=" << client->bytesToWrite();
    clients.removeAll(client);
    client->disconnect(relay);
    client->abort();
    client->deleteLater();
}

RefusalReport *newRefusalReport(const QString &what, QObject *parent)
{
    return new RefusalReport(what, [](const QString &line) { qCWarning(dsck_d).noquote() << line; }, parent);
}

} // namespace

DebugSockets::DebugSockets(UnitSession *unitSession, QObject *parent, const DebugPorts &ports)
    : QObject(parent)
    , session(unitSession)
    , traceBound(maxTraceLines, maxTraceBytes)
    , consoleRefusals(newRefusalReport(QStringLiteral("refused console origins"), this))
    , consolePeerRefusals(newRefusalReport(QStringLiteral("refused console connections of other users"), this))
    , cliRefusals(newRefusalReport(QStringLiteral("refused cli clients"), this))
    , cliComings(new RefusalReport(QStringLiteral("cli client connections and disconnections"),
                                   [](const QString &line) { qCDebug(dsck_d).noquote() << line; }, this))
    , fileOpener([](const QUrl &file) { return QDesktopServices::openUrl(file); })
{
    qCDebug(dsck_d).noquote() << logPrefix("DebugSockets");
    if (!session) {
        qCCritical(dsck_d).noquote() << logPrefix("DebugSockets") << "main not found!";
        return;
    }
    cliTcpPort = ports.cliTcp;
    dbgUdpPort = ports.dbgUdp;

    // The console is the local web application's: loopback only, processes of this user
    // only (taken here before their handshake), and its pages only.
    webSckSrv = new QWebSocketServer(QString(), QWebSocketServer::NonSecureMode, this);
    connect(webSckSrv, &QWebSocketServer::originAuthenticationRequired, this, &DebugSockets::checkConsoleOrigin);
    QString lookupError;
    if (!PeerUser::prepare(&lookupError))
        qCCritical(dsck_d).noquote() << logPrefix("DebugSockets") << "the users of consoles cannot be looked up:"
                                     << lookupError;
    consoleTcpSrv = new QTcpServer(this);
    connect(consoleTcpSrv, &QTcpServer::newConnection, this, &DebugSockets::takeConsoleConnections);
    if (!consoleTcpSrv->listen(QHostAddress::LocalHost, ports.webSocket))
        qCCritical(dsck_d).noquote() << logPrefix("DebugSockets") << "WebSck server  could not start!"
                                     << consoleTcpSrv->errorString();
    else
        qCDebug(dsck_d).noquote() << logPrefix("DebugSockets") << "WebSck server start listen on port:"
                                  << consoleTcpSrv->serverPort();
    connect(webSckSrv, &QWebSocketServer::newConnection, this, &DebugSockets::newWebSckConnection);
    consoleWatch = new QTimer(this);
    connect(consoleWatch, &QTimer::timeout, this, &DebugSockets::closeStalledConsoles);

    cliPortHeld = new HeldPort(tr("the command-line port"), session, [this] { listenCliServer(); }, this);
    dbgPortHeld = new HeldPort(tr("the debug port"), session,
                               [this] {
                                   if (dbgUdpSck && !debugPortLeaving)
                                       configUpdSocket(true);
                               },
                               this);
    cliTcpSrv = new QTcpServer(this);
    connect(cliTcpSrv, &QTcpServer::newConnection, this, &DebugSockets::newCliSckConnection);
    listenCliServer();
    // A flooding unit neither holds up the REST answers nor crowds out the others.
    cliReadTurn = new ReadTurn(
        cliBytesPerTurn, [this] { return cliSckClients; },
        [this](QTcpSocket *client, qint64 share) { return relayCliData(client, share); }, this);

    configUpdSocket(true);

    connect(session, &UnitSession::unitSelectionChanged, this, &DebugSockets::klSelected);
    connect(session, &UnitSession::ethernetSettingsRead, this, &DebugSockets::ethernetSettings);
}

DebugSockets::~DebugSockets()
{
    qCDebug(dsck_d).noquote() << logPrefix("~DebugSockets");
    for (QWebSocket *client : qAsConst(webSckClients)) {
        client->disconnect(this);
        delete client;
    }
    webSckClients.clear();
    for (QTcpSocket *client : qAsConst(cliSckClients)) {
        client->disconnect(this);
        delete client;
    }
    cliSckClients.clear();
    if (consoleTcpSrv) {
        consoleTcpSrv->disconnect(this);
        consoleTcpSrv->close();
    }
    if (webSckSrv) {
        webSckSrv->disconnect(this);
        webSckSrv->close();
    }
    if (cliTcpSrv) {
        cliTcpSrv->disconnect(this);
        cliTcpSrv->close();
    }
    configUpdSocket(false);
    closeExternalSockets();
}

QString DebugSockets::logPrefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}

QString DebugSockets::adapterAddress() const
{
    return session ? session->adapterIpAddress() : QString();
}

quint16 DebugSockets::webSocketPort() const
{
    return consoleTcpSrv && consoleTcpSrv->isListening() ? consoleTcpSrv->serverPort() : 0;
}

quint16 DebugSockets::cliServerPort() const
{
    return cliTcpSrv && cliTcpSrv->isListening() ? cliTcpSrv->serverPort() : 0;
}

quint16 DebugSockets::debugDatagramPort() const
{
    return dbgUdpSck && !debugPortLeaving && dbgUdpSck->state() == QAbstractSocket::BoundState
               ? dbgUdpSck->localPort()
               : 0;
}

// ---- local endpoints ----

void DebugSockets::listenCliServer()
{
    if (!cliTcpSrv)
        return;
    // Units reach the PC on the chosen adapter's address. Any host that reaches that address
    // may connect too, but only the selected unit's connections are relayed, and the unit's
    // own connection always finds a place.
    const QString text = adapterAddress();
    const QHostAddress address = ipv4Address(text);
    if (cliTcpSrv->isListening() && !address.isNull() && cliTcpSrv->serverAddress() == address)
        return;
    cliTcpSrv->close();
    if (address.isNull() || !cliTcpSrv->listen(address, cliTcpPort)) {
        // Without a chosen adapter nothing was tried, and the server has no error to tell.
        // A held port is said by cliPortHeld, once per holder, not at every try.
        if (!address.isNull() && cliTcpSrv->serverError() == QAbstractSocket::AddressInUseError) {
            cliPortHeld->held(text, cliTcpPort, UdpPortHolder::Holder());
            return;
        }
        const QString why = address.isNull() ? QStringLiteral("no network adapter with an IPv4 address is chosen")
                                             : cliTcpSrv->errorString();
        qCCritical(dsck_d).noquote() << logPrefix("listenCliServer") << "CliTcp server could not started!" << text
                                     << why;
        cliPortHeld->dropped();
        return;
    }
    cliPortHeld->taken();
    qCDebug(dsck_d).noquote() << logPrefix("listenCliServer") << "CliTcp server start listen on port:"
                              << cliTcpSrv->serverPort() << "addr=" << text;
}

void DebugSockets::configUpdSocket(bool open)
{
    debugPortLeaving = false;
    if (!open || !session) {
        closeDebugSocket(dbgUdpSck);
        dbgUdpSck = nullptr;
        if (dbgPortHeld)
            dbgPortHeld->dropped();
        return;
    }

    const QString text = adapterAddress();
    const QHostAddress address = ipv4Address(text);
    // Still bound where it belongs: kept, so that the port is never free in between.
    if (dbgUdpSck && dbgUdpSck->state() == QAbstractSocket::BoundState && !address.isNull()
        && dbgUdpSck->localAddress() == address && (dbgUdpPort == 0 || dbgUdpSck->localPort() == dbgUdpPort))
        return;
    // The new one is bound before the old one goes; no other program may bind beside it.
    auto *fresh = new QUdpSocket(this);
    QString failure = QStringLiteral("no network adapter with an IPv4 address is chosen");
    bool inUse = false;
    if (address.isNull() || !bindOwnUdpPort(fresh, address, dbgUdpPort, &failure, &inUse)) {
        // A held port is said by dbgPortHeld, once per holder, not at every try.
        if (inUse) {
            dbgPortHeld->held(text, dbgUdpPort, UdpPortHolder::find(address, dbgUdpPort));
        } else {
            qCCritical(dsck_d).noquote() << logPrefix("configUpdSocket") << "DbgUdp server could not bind!" << text
                                         << failure;
            dbgPortHeld->dropped();
        }
    } else {
        dbgPortHeld->taken();
        qCDebug(dsck_d).noquote() << logPrefix("configUpdSocket")
                                  << QStringLiteral("DbgUdp server start listen on: %1:%2")
                                         .arg(text)
                                         .arg(fresh->localPort());
    }
    closeDebugSocket(dbgUdpSck);
    dbgUdpSck = fresh;
    // A socket whose bind failed stays until the next try, selection or adapter change.
    connect(dbgUdpSck, &QUdpSocket::readyRead, this, &DebugSockets::readDbgData);
}

void DebugSockets::closeDebugSocket(QUdpSocket *socket)
{
    if (!socket)
        return;
    disconnect(socket, &QUdpSocket::readyRead, this, &DebugSockets::readDbgData);
    socket->close();
    socket->deleteLater();
}

void DebugSockets::leaveDebugPort()
{
    // A selection deselects and, for a unit Tarn configures, selects again at once: the
    // port is let go only when no such selection follows within this turn.
    debugPortLeaving = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (debugPortLeaving)
                configUpdSocket(false);
        },
        Qt::QueuedConnection);
}

void DebugSockets::checkConsoleOrigin(QWebSocketCorsAuthenticator *authenticator)
{
    const bool allowed = isConsoleOrigin(authenticator->origin());
    authenticator->setAllowed(allowed);
    if (!allowed)
        consoleRefusals->report(
            QStringLiteral("%1 refused console of origin: %2").arg(logPrefix("checkConsoleOrigin"), authenticator->origin()));
}

void DebugSockets::takeConsoleConnections()
{
    while (QTcpSocket *client = consoleTcpSrv->nextPendingConnection()) {
        QString peer;
        if (PeerUser::isOwnUser(int(client->socketDescriptor()), &peer)) {
            webSckSrv->handleConnection(client); // which takes it
            continue;
        }
        consolePeerRefusals->report(
            QStringLiteral("%1 console connection closed, its peer is %2 - only the user Tarn runs as may connect")
                .arg(logPrefix("takeConsoleConnections"), peer));
        client->abort();
        client->deleteLater();
    }
}

void DebugSockets::newWebSckConnection()
{
    while (QWebSocket *client = webSckSrv->nextPendingConnection()) {
        qCDebug(dsck_d).noquote() << logPrefix("newWebSckConnection") << "ipaddr=" << client->peerAddress().toString()
                                  << "port=" << client->peerPort() << "name=" << client->peerName();
        if (webSckClients.size() >= maxConsoles)
            makeRoomForConsole();
        // Qt closes a console that sends more, before it buffers the rest; and it takes in
        // what one turn handles, so a console that types flat out waits for its turns.
        client->setMaxAllowedIncomingFrameSize(maxConsoleMessage);
        client->setMaxAllowedIncomingMessageSize(maxConsoleMessage);
        client->setReadBufferSize(socketReadBuffer);
        new ConsoleFeed(client, maxPendingBytes);
        webSckClients.append(client);
        if (!consoleWatch->isActive()) // a stream of new consoles must not put it off
            consoleWatch->start(TarnConfig::scaledMs(consoleStallMs / 10));
        connect(client, &QWebSocket::textMessageReceived, this, &DebugSockets::processTextMsg);
        connect(client, &QWebSocket::bytesWritten, this, &DebugSockets::consoleTookBytes);
        connect(client, &QWebSocket::disconnected, this, &DebugSockets::webSckCltDisconnected);
    }
}

void DebugSockets::makeRoomForConsole()
{
    // Consoles left open and idle must not keep the next one out for good: the one that
    // has typed and taken nothing for the longest time gives way, never one that reads.
    QWebSocket *idle = webSckClients.takeFirst();
    if (consolesGivingWay.add())
        qCWarning(dsck_d).noquote() << logPrefix("newWebSckConnection") << "console gave way to a new one:"
                                    << maxConsoles << "consoles are open; ipaddr=" << idle->peerAddress().toString()
                                    << "port=" << idle->peerPort() << "consoles given way=" << consolesGivingWay.pieces();
    idle->disconnect(this);
    idle->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("another console took its place"));
    idle->flush(); // the close frame goes out before the socket does
    idle->deleteLater();
}

void DebugSockets::newCliSckConnection()
{
    while (QTcpSocket *client = cliTcpSrv->nextPendingConnection()) {
        const bool fromUnit = isUnitAddress(client->peerAddress());
        if (cliSckClients.size() >= maxCliClients && fromUnit)
            makeRoomForUnit();
        if (cliSckClients.size() >= maxCliClients) {
            // Closed at once: connections beyond the cap must not use up the descriptors.
            cliRefusals->report(QStringLiteral("%1 cli client refused: %2 are connected; ipaddr= %3")
                                    .arg(logPrefix("newCliSckConnection"))
                                    .arg(maxCliClients)
                                    .arg(client->peerAddress().toString()));
            client->abort();
            client->deleteLater();
            continue;
        }
        // Any host on the adapter's network can connect here: told at a bounded rate.
        cliComings->report(QStringLiteral("%1 ipaddr= %2 port= %3 name= %4 unit= %5")
                               .arg(logPrefix("newCliSckConnection"), client->peerAddress().toString())
                               .arg(client->peerPort())
                               .arg(client->peerName(), yesNo(fromUnit)));
        client->setReadBufferSize(socketReadBuffer);
        connect(client, &QTcpSocket::readyRead, this, &DebugSockets::readCliSckCltData);
        connect(client, &QTcpSocket::disconnected, this, &DebugSockets::cliSckCltDisconnected);
        cliSckClients.append(client);
    }
}

void DebugSockets::makeRoomForUnit()
{
    // Peers that fill every place must not shut the unit's own connection out: the peer that
    // has sent nothing for the longest time gives way, another host's before the unit's.
    QTcpSocket *idle = cliSckClients.first();
    for (QTcpSocket *client : qAsConst(cliSckClients)) {
        if (!isUnitAddress(client->peerAddress())) {
            idle = client;
            break;
        }
    }
    dropClient(cliSckClients, idle, this,
               logPrefix("newCliSckConnection") + QStringLiteral(" cli client gave way to the unit's, %1 are connected:")
                                                      .arg(maxCliClients));
}

void DebugSockets::webSckCltDisconnected()
{
    auto *client = qobject_cast<QWebSocket *>(sender());
    qCDebug(dsck_d).noquote() << logPrefix("webSckCltDisconnected") << static_cast<const void *>(client);
    if (!client)
        return;
    webSckClients.removeAll(client);
    client->disconnect(this);
    client->deleteLater();
}

void DebugSockets::cliSckCltDisconnected()
{
    auto *client = qobject_cast<QTcpSocket *>(sender());
    cliComings->report(QStringLiteral("%1 %2").arg(logPrefix("cliSckCltDisconnected"))
                           .arg(quintptr(client), 0, 16));
    if (!client)
        return;
    cliSckClients.removeAll(client);
    client->disconnect(this);
    client->deleteLater();
}

QTcpSocket *DebugSockets::findCliClient(const QList<QTcpSocket *> &list, QObject *from) const
{
    for (QTcpSocket *client : list) {
        if (client == from)
            return client;
    }
    qCCritical(dsck_d).noquote() << logPrefix("findCliClient") << "Unexpected cli client!";
    return nullptr;
}

// ---- relay ----

void DebugSockets::sendToConsole(const QString &text)
{
    const qint64 size = text.toUtf8().size();
    const QList<QWebSocket *> clients = webSckClients; // a failing send may remove one
    for (QWebSocket *client : clients) {
        ConsoleFeed *feed = ConsoleFeed::of(client);
        if (!feed)
            continue;
        const qint64 sent = feed->send(text, size);
        if (sent < 0) {
            // Tarn takes lines in faster than a console can read them: that console misses
            // some, counted, and the log tells it once a second.
            if (consoleLinesDropped.add(size))
                qCWarning(dsck_d).noquote() << logPrefix("sendToConsole") << "console falls behind, lines dropped:"
                                            << "ipaddr=" << client->peerAddress().toString() << "port="
                                            << client->peerPort() << "waiting=" << client->bytesToWrite()
                                            << "#b=" << consoleLinesDropped.bytes()
                                            << "messages=" << consoleLinesDropped.pieces();
        } else if (sent != size) {
            qCCritical(dsck_d).noquote() << logPrefix("sendToConsole") << "not all data written nb=" << sent
                                         << "baSz=" << size;
        }
    }
}

void DebugSockets::closeStalledConsoles()
{
    if (webSckClients.isEmpty()) {
        consoleWatch->stop();
        return;
    }
    const int limit = TarnConfig::scaledMs(consoleStallMs);
    const QList<QWebSocket *> clients = webSckClients;
    for (QWebSocket *client : clients) {
        ConsoleFeed *feed = ConsoleFeed::of(client);
        if (feed && feed->stalledFor(limit))
            dropClient(webSckClients, client, this,
                       logPrefix("closeStalledConsoles")
                           + QStringLiteral(" console took nothing for %1 ms, closed").arg(limit));
    }
}

void DebugSockets::writeToCliClients(const QByteArray &bytes, const char *sizeLabel)
{
    const QList<QTcpSocket *> clients = cliSckClients;
    for (QTcpSocket *client : clients) {
        // What is typed for the unit (a login among it) is for the unit's connections alone.
        if (!isUnitAddress(client->peerAddress()))
            continue;
        if (client->bytesToWrite() > maxPendingBytes) {
            dropClient(cliSckClients, client, this,
                       logPrefix("writeToCliClients") + " cli client does not read, dropped");
            continue;
        }
        const qint64 written = client->write(bytes);
        if (written != bytes.size())
            qCCritical(dsck_d).noquote() << logPrefix("writeToCliClients") << "not all data written nb=" << written
                                         << sizeLabel << bytes.size();
    }
}

void DebugSockets::readDbgData()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket || socket != dbgUdpSck)
        return;
    // A bounded number per turn: the socket tells of the rest on the next turn.
    for (int taken = 0; taken < datagramsPerTurn && socket->hasPendingDatagrams(); ++taken) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        if (!isFromUnit(datagram.senderAddress()))
            continue;
        const QByteArray data = withoutClosingLineFeeds(datagram.data());
        const QString text = utf8UpToNul(data);
        if (!webSckClients.isEmpty() && !data.isEmpty()) {
            if (datagramTraffic.add(data.size()))
                qCDebug(dsck_l).noquote() << logPrefix("readDbgData") << "data to fe: #b=" << datagramTraffic.bytes()
                                          << "datagrams=" << datagramTraffic.pieces();
            sendToConsole(text);
        }
        if (extDbgSck && !data.isEmpty()) {
            if (forwardedDatagrams.add(data.size()))
                qCDebug(dsck_l).noquote() << logPrefix("readDbgData")
                                          << QStringLiteral("UDP data to %1:%2 #b=%3 datagrams=%4")
                                                 .arg(extDbgIpAddr)
                                                 .arg(extDbgPort)
                                                 .arg(forwardedDatagrams.bytes())
                                                 .arg(forwardedDatagrams.pieces());
            extDbgSck->writeDatagram(data, QHostAddress(extDbgIpAddr), extDbgPort);
        }
        writeLogLines(text);
    }
}

bool DebugSockets::isUnitAddress(const QHostAddress &address) const
{
    return !unitAddress.isNull() && address.isEqual(unitAddress, QHostAddress::TolerantConversion);
}

bool DebugSockets::isFromUnit(const QHostAddress &sender)
{
    if (isUnitAddress(sender))
        return true;
    if (!foreignDatagramReported) {
        // Once per unit: anyone on the network could flood the log with this line.
        foreignDatagramReported = true;
        qCCritical(dsck_d).noquote() << logPrefix("readDbgData") << "debug data not from the unit dropped, from:"
                                     << sender.toString() << "unit=" << unitAddress.toString();
    }
    return false;
}

void DebugSockets::readCliSckCltData()
{
    // Read on the next turn, with the other connections' data.
    if (findCliClient(cliSckClients, sender()))
        cliReadTurn->request();
}

// Relays up to share bytes of the client; true when more waits than it took.
bool DebugSockets::relayCliData(QTcpSocket *client, qint64 share)
{
    const qint64 available = client->bytesAvailable();
    // The peer that sent last is the last to give way to the unit's connection.
    const int at = cliSckClients.indexOf(client);
    if (at >= 0)
        cliSckClients.move(at, cliSckClients.size() - 1);
    if (!isUnitAddress(client->peerAddress())) {
        dropForeignCliData(client, share);
        return available > share;
    }
    // A character is never cut in two: its rest comes with the next bytes.
    const int whole = utf8CompleteLength(client->peek(share));
    if (whole == 0)
        return false;
    QByteArray data = client->read(whole);
    if (cliTraffic.add(data.size()))
        qCDebug(dsck_d).noquote() << logPrefix("readCliSckCltData") << "data= #b=" << cliTraffic.bytes()
                                  << "reads=" << cliTraffic.pieces();
    data = withoutClosingLineFeeds(data);
    const QString text = utf8UpToNul(data);
    sendToConsole(text);
    if (extCliSck && extCliConnected) {
        if (extCliSck->bytesToWrite() > maxPendingBytes) {
            // The unit's command-line server does not read: it is given up until the next
            // reading of the unit's Ethernet settings.
            qCCritical(dsck_d).noquote() << logPrefix("readCliSckCltData") << "cli server does not read, dropped"
                                         << QStringLiteral("%1:%2").arg(extCliIpAddr).arg(extCliPort);
            extCliSck->abort();
            extCliConnected = false;
        } else {
            extCliSck->write(data);
        }
    }
    writeLogLines(text);
    return available > share;
}

void DebugSockets::dropForeignCliData(QTcpSocket *client, qint64 share)
{
    // Any host that reaches the adapter's address, and a foreign page through the user's
    // browser, can connect: only the selected unit's lines are the unit's.
    const QByteArray data = client->read(share);
    if (foreignCliData.add(data.size()))
        qCWarning(dsck_d).noquote() << logPrefix("readCliSckCltData") << "cli data not from the unit dropped, from:"
                                    << client->peerAddress().toString() << "unit=" << unitAddress.toString()
                                    << "#b=" << foreignCliData.bytes() << "reads=" << foreignCliData.pieces();
}

void DebugSockets::processTextMsg(const QString &msg)
{
    if (consoleTraffic.add(msg.size()))
        qCDebug(dsck_d).noquote() << logPrefix("processTextMsg") << "#c=" << consoleTraffic.bytes()
                                  << "messages=" << consoleTraffic.pieces();
    markConsoleActive(qobject_cast<QWebSocket *>(sender()));
    writeToCliClients(msg.toUtf8(), "msgSz=");
}

void DebugSockets::consoleTookBytes()
{
    markConsoleActive(qobject_cast<QWebSocket *>(sender()));
}

void DebugSockets::markConsoleActive(QWebSocket *console)
{
    // The console that typed or took something last is the last to give way to a new one.
    const int at = webSckClients.indexOf(console);
    if (at >= 0)
        webSckClients.move(at, webSckClients.size() - 1);
}

void DebugSockets::readExternalCliSckCltData()
{
    if (!extCliSck)
        return;
    const QByteArray data = extCliSck->readAll(); // at most its read buffer
    if (extCliTraffic.add(data.size()))
        qCDebug(dsck_d).noquote() << logPrefix("readExternalCliSckCltData") << "data= #b=" << extCliTraffic.bytes()
                                  << "reads=" << extCliTraffic.pieces();
    writeToCliClients(data, "baSz=");
}

// ---- outgoing endpoints ----

void DebugSockets::ethernetSettings()
{
    qCDebug(dsck_d).noquote() << logPrefix("ethernetSettings");
    if (!session)
        return;
    const DebugTargets targets = readDebugTargets();
    closeExternalSockets();
    extCliIpAddr = targets.cliServer.ipAddr;
    extCliPort = targets.cliServer.port;
    extDbgIpAddr = targets.debugServer.ipAddr;
    extDbgPort = targets.debugServer.port;

    // An unset address or port names no server: nothing is opened for it.
    if (targets.cliServer.isUsable()) {
        extCliSck = new QTcpSocket(this);
        extCliSck->setReadBufferSize(socketReadBuffer);
        connect(extCliSck, &QTcpSocket::readyRead, this, &DebugSockets::readExternalCliSckCltData);
        extCliSck->connectToHost(QHostAddress(extCliIpAddr), extCliPort, QIODevice::ReadWrite);
        extCliConnected = extCliSck->waitForConnected(TarnConfig::scaledMs(1000));
    } else {
        qCDebug(dsck_d).noquote() << logPrefix("ethernetSettings") << "no cli server:"
                                  << QStringLiteral("%1:%2").arg(extCliIpAddr).arg(extCliPort);
    }
    if (targets.debugServer.isUsable()) {
        extDbgSck = new QUdpSocket(this);
        extDbgConnected = extDbgSck->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    } else {
        qCDebug(dsck_d).noquote() << logPrefix("ethernetSettings") << "no debug server:"
                                  << QStringLiteral("%1:%2").arg(extDbgIpAddr).arg(extDbgPort);
    }
    qCDebug(dsck_d).noquote() << logPrefix("ethernetSettings") << "extDbg connected=" << yesNo(extDbgConnected);
    qCDebug(dsck_d).noquote() << logPrefix("ethernetSettings") << "extCli connected=" << yesNo(extCliConnected);
}

void DebugSockets::closeExternalSockets()
{
    if (extCliSck) {
        disconnect(extCliSck, &QTcpSocket::readyRead, this, &DebugSockets::readExternalCliSckCltData);
        extCliSck->close();
        extCliSck->deleteLater();
        extCliSck = nullptr;
    }
    if (extDbgSck) {
        extDbgSck->close();
        extDbgSck->deleteLater();
        extDbgSck = nullptr;
    }
    extCliConnected = false;
    extDbgConnected = false;
}

// ---- the unit ----

void DebugSockets::closeClients()
{
    // The lists are emptied first: a client that reports its disconnection while it is
    // closed must not be found and freed a second time.
    const QList<QWebSocket *> consoles = std::exchange(webSckClients, {});
    for (QWebSocket *client : consoles) {
        client->disconnect(this);
        client->close(QWebSocketProtocol::CloseCodeNormal, QString());
        client->flush(); // the close frame goes out before the socket does
        client->deleteLater();
    }
    const QList<QTcpSocket *> units = std::exchange(cliSckClients, {});
    for (QTcpSocket *client : units) {
        client->disconnect(this);
        client->close();
        client->deleteLater();
    }
}

void DebugSockets::klSelected(bool selected)
{
    qCDebug(dsck_d).noquote() << logPrefix("klSelected") << "selected=" << yesNo(selected);
    if (!session)
        return;
    if (!selected) {
        closeClients();
        closeExternalSockets();
        traceLines.clear();
        leaveDebugPort();
        unitAddress.clear();
        return;
    }

    unitAddress = ipv4Address(session->selectedIp);
    foreignDatagramReported = false;

    // The adapter's address may have changed since the servers were opened.
    listenCliServer();
    configUpdSocket(true);

    logFileErrorReported = false;
    const UnitDebugLog::StartResult started = unitLog.start(session->applDataDir, session->selectedSerial);
    if (!started.ok)
        qCCritical(dsck_d).noquote() << logPrefix("klSelected") << started.error;
    else
        qCDebug(dsck_d).noquote() << logPrefix("klSelected") << "log=" << unitLog.path()
                                  << "archive=" << started.archivePath << "oldest copies removed="
                                  << started.archiveRemoved;
    if (started.archiveKeptFailed > 0)
        qCCritical(dsck_d).noquote() << logPrefix("klSelected") << "cannot remove" << started.archiveKeptFailed
                                     << "old copies of the unit logs: the archive is over its cap";
}

void DebugSockets::adapterChanged()
{
    qCDebug(dsck_d).noquote() << logPrefix("adapterChanged");
    listenCliServer();
    if (dbgUdpSck && !debugPortLeaving)
        configUpdSocket(true);
}

// ---- the log ----

void DebugSockets::writeLogLines(const QString &text)
{
    bool fileError = false;
    const QStringList lines = unitLog.append(text, QDateTime::currentDateTime(), &fileError);
    if (fileError && !logFileErrorReported) {
        // Once per unit: the lines still reach the console's trace.
        logFileErrorReported = true;
        qCCritical(dsck_d).noquote() << logPrefix("writeLogLines") << "cannot write" << unitLog.path();
    }
    // Lines nobody fetches must not fill the memory: the oldest go.
    traceBound.append(traceLines, lines);
}

bool DebugSockets::openLogFile()
{
    const QString path = unitLog.path();
    qCDebug(dsck_d).noquote() << logPrefix("openLogFile") << "file=" << path;
    if (path.isEmpty() || !QFileInfo::exists(path) || !fileOpener)
        return false;
    return fileOpener(QUrl::fromLocalFile(path));
}
