#include "debugserver/vlkkldbgsrvmwnd.h"

#include "debugserver/clicommands.h"
#include "debugserver/debugserverconstants.h"
#include "debugserver/forwarddestination.h"
#include "debugserver/options.h"
#include "debugserver/portnumber.h"
#include "debugserver/portoptions.h"
#include "debugserver/serverlog.h"
#include "debugserver/sharedsettings.h"
#include "debugserver/tracelog.h"
#include "frame/ownfolder.h"
#include "frame/readturn.h"
#include "frame/refusalreport.h"
#include "frame/settingsstore.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "frame/terminal.h"
#include "platform/net/netadapterprovider.h"
#include "platform/net/ownport.h"
#include "platform/net/peeruser.h"
#include "platform/net/udpportholder.h"
#include "ui_vlkkldbgsrvmwnd.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// Who holds the debug port: the socket in the way of the listener's bind, on its address or
// on every address, asked of the kernel at the listener's address as Tarn asks of its ports.
// The listener is always on one address of the chosen adapter.
QString describeUdpHolder(const QHostAddress &listen, quint16 port)
{
    UdpPortHolder::Holder holder = UdpPortHolder::find(listen, port);
    UdpPortHolder::findProcess(&holder);
    return UdpPortHolder::describe(holder);
}

} // namespace

#ifdef __GLIBC__
#include <malloc.h>
#endif

VlkKlDbgSrvMwnd::VlkKlDbgSrvMwnd(QWidget *parent)
    : VlkKlDbgSrvMwnd(QCoreApplication::arguments(), nullptr, parent)
{
}

VlkKlDbgSrvMwnd::VlkKlDbgSrvMwnd(const QStringList &arguments, std::unique_ptr<NetAdapterProvider> adapters,
                                 QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::VlkKlDbgSrvMwnd)
{
    ui->setupUi(this);
    heldNotice = new QLabel(ui->statusBar);
    QPalette red = heldNotice->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    heldNotice->setPalette(red);
    ui->statusBar->addPermanentWidget(heldNotice, 1);
    heldNotice->hide();
    cliRefusals = newRefusalReport(QStringLiteral("refused CLI clients"));
    udpRetry = new QTimer(this);
    udpRetry->setSingleShot(true);
    udpRetry->setInterval(TarnConfig::scaledMs(udpRetryMs));
    connect(udpRetry, &QTimer::timeout, this, &VlkKlDbgSrvMwnd::startUdpListener);
    forwardRefusals = newRefusalReport(QStringLiteral("refused dbg forward clients"));
    forwardPeerRefusals = newRefusalReport(QStringLiteral("refused dbg forward clients of other users or hosts"));
    cliConnections = new RefusalReport(
        QStringLiteral("CLI clients connected and gone"), [](const QString &line) { qCDebug(main_d).noquote() << line; },
        this);
    // The dialog may already apply a stored adapter choice and the stored ports.
    options = new Options(std::move(adapters), this);
    readPortSettings();
    applyPortOptions(arguments);
    if (cliTcpListenPort != 0 || dbgUdpListenPort != 0)
        QTimer::singleShot(TarnConfig::scaledMs(1000), this, &VlkKlDbgSrvMwnd::on_actionStart_servers_triggered);
    else // once the log shows in the window
        QTimer::singleShot(0, this, &VlkKlDbgSrvMwnd::sayWhyNothingListens);
    initApplDataDir();
    loadCliCommands();
    storeShared({{SetDbgUdpSrvStarted, true}});
    ui->cbToBottom->setChecked(true);
    // A view that only grows needs no undo history, which would keep every line.
    ui->teDebugSrv->setUndoRedoEnabled(false);
    // The memory of lines that left the view lies free between live blocks of the heap,
    // where the allocator keeps it: a long run would grow with every line. It is handed
    // back once lines have paused for a second.
    heapTrim = new QTimer(this);
    heapTrim->setSingleShot(true);
    heapTrim->setInterval(1000);
    cliReadTurn = new ReadTurn(
        cliReadBuffer, [this] { return QList<QTcpSocket *>::fromVector(cliClients); },
        [this](QTcpSocket *client, qint64 share) { return showCliData(client, share); }, this);
    datagramTurn = new QTimer(this);
    datagramTurn->setSingleShot(true);
    datagramTurn->setInterval(0);
    connect(datagramTurn, &QTimer::timeout, this, &VlkKlDbgSrvMwnd::showDatagrams);
    connect(heapTrim, &QTimer::timeout, this, [this] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        heapTrimDue = false;
    });
}

VlkKlDbgSrvMwnd::~VlkKlDbgSrvMwnd()
{
    storeShared({{SetDbgUdpSrvStarted, false}});
    on_actionStop_servers_triggered();
    tellTraceLoss("~VlkKlDbgSrvMwnd", "- the trace file has no word of them");
    if (ServerLog::mainWindow() == this)
        ServerLog::setMainWindow(nullptr);
    delete ui;
}

QString VlkKlDbgSrvMwnd::prefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}

void VlkKlDbgSrvMwnd::readPortSettings()
{
    QSettings settings;
    settings.sync(); // Tarn may have written the keys since this process last read them
    const auto port = [&](const QString &key) {
        const QString text = settings.value(key).toString();
        bool ok = false;
        const quint16 value = portFromText(text, &ok);
        if (!ok)
            qCCritical(main_d) << prefix("VlkKlDbgSrvMwnd") << "Invalid port number:" << text << "key=" << key;
        return value;
    };
    cliTcpListenPort = port(SetCliTcpListenPort);
    dbgUdpListenPort = port(SetDbgUdpListenPort);
    dbgTcpForwardListenPort = port(SetDbgTcpForwardListenPort);
    tracedUnitSerial = settings.value(SetDbgUdpKlSerial).toString();

    const QString destination = settings.value(SetDbgTcpForwardDestination).toString();
    bool ok = false;
    dbgTcpForwardDestination = forwardDestinationFromText(destination, &ok);
    if (!ok)
        qCCritical(main_d) << prefix("VlkKlDbgSrvMwnd") << "Invalid forward destination:" << destination;
}

void VlkKlDbgSrvMwnd::applyPortOptions(const QStringList &arguments)
{
    const PortOptions given = scanPortOptions(arguments);
    for (const QString &value : given.refusedValues)
        qCCritical(main_d) << prefix("VlkKlDbgSrvMwnd") << "Invalid port number:" << value;
    if (given.udpGiven)
        dbgUdpListenPort = given.udpListenPort;
    if (given.forwardGiven)
        dbgTcpForwardListenPort = given.forwardListenPort;
    if (!given.given)
        return;
    // Started by hand with ports: no CLI server, now and in later runs.
    cliTcpListenPort = 0;
    storeShared(portOptionSettings(given));
}

void VlkKlDbgSrvMwnd::storeShared(const QVariantMap &values)
{
    if (!writeSharedSettings(values))
        qCCritical(main_d) << prefix("storeShared") << "Error! cannot write the shared settings:"
                           << SettingsStore::filePath() << values.keys();
}

void VlkKlDbgSrvMwnd::initApplDataDir()
{
    applDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Made for the user alone, as Tarn makes it: it holds the logs of both programs.
    if (!QDir(applDataDir).exists() && !OwnFolder::make(applDataDir))
        qCCritical(main_d) << prefix("initApplDataDir") << "Error creating dir:" << applDataDir;
    logDir = applDataDir + "/" + serverLogDirName;
}

void VlkKlDbgSrvMwnd::loadCliCommands()
{
    if (!QFile::exists(cliCommandsFileName)) {
        qCCritical(main_d) << prefix("VlkKlDbgSrvMwnd") << "Cli commands file not found: file=" << cliCommandsFileName;
        return;
    }
    QByteArray content;
    QString error;
    if (!readCliCommandsFile(cliCommandsFileName, &content, &error)) {
        qCCritical(main_d) << prefix("VlkKlDbgSrvMwnd") << "Cli commands file not read: file=" << cliCommandsFileName
                           << error;
        return;
    }
    setCompleterEntries(cliCommandEntries(content));
}

void VlkKlDbgSrvMwnd::setCompleterEntries(const QStringList &entries)
{
    auto *completer = new QCompleter(entries, ui->leCli);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    ui->leCli->setCompleter(completer); // deletes the completer it replaces, its child
}

void VlkKlDbgSrvMwnd::on_actionStart_servers_triggered()
{
    // One server or socket per endpoint. One that is still right is kept, with its clients;
    // one that must change gives way only once its replacement is bound, so that no other
    // user's process can take the port in between.
    ui->statusBar->clearMessage();
    if (cliTcpListenPort == 0 && dbgUdpListenPort == 0 && dbgTcpForwardListenPort == 0)
        sayWhyNothingListens();
    // Units reach the PC on the chosen adapter: their endpoints listen on its address only,
    // never on every address of the PC.
    const QHostAddress address = cliTcpListenPort != 0 || dbgUdpListenPort != 0 ? adapterAddress() : QHostAddress();
    startTcpServer(&cliTcpServer, &cliClients, address.isNull() ? 0 : cliTcpListenPort, address,
                   "CLI server start listen on port:", "CLI server could not start! port=",
                   "Stop Cli listen on port=", &VlkKlDbgSrvMwnd::newCliSckConnection);
    startTcpServer(&dbgTcpForwardServer, &dbgForwardClients, dbgTcpForwardListenPort,
                   forwardListenAddress(dbgTcpForwardDestination), "DBG forward server start listen on port:",
                   "DBG tcp forward could not start! port=", "Stop DBG forward listen on port=",
                   &VlkKlDbgSrvMwnd::newDbgTcpFwdConnection);
    udpListenAddress = dbgUdpListenPort != 0 ? address : QHostAddress();
    udpPortHolder.clear();
    showHeldNotice(QString());
    startUdpListener();
    startTraceLog();
}

void VlkKlDbgSrvMwnd::showHeldNotice(const QString &text)
{
    heldNotice->setText(text);
    heldNotice->setToolTip(text);
    heldNotice->setVisible(!text.isEmpty());
}

RefusalReport *VlkKlDbgSrvMwnd::newRefusalReport(const QString &what)
{
    // A warning reaches the log file only: the window's view and the forward clients carry
    // the unit's lines, and what outside clients cause is no unit line. The status line
    // tells it.
    return new RefusalReport(
        what,
        [this](const QString &line) {
            qCWarning(main_d).noquote() << line;
            ui->statusBar->showMessage(line);
        },
        this);
}

void VlkKlDbgSrvMwnd::sayWhyNothingListens()
{
    const QString text = tr("No server listens: no CLI or UDP port is set. Set them in Settings > Options, then "
                            "Settings > Start servers.");
    qCInfo(main_d).noquote() << prefix("sayWhyNothingListens") << text;
    ui->statusBar->showMessage(text);
}

QHostAddress VlkKlDbgSrvMwnd::adapterAddress()
{
    const QString ip = options->ipAddress();
    const QHostAddress address(ip);
    if (!address.isNull() && address != QHostAddress(QHostAddress::AnyIPv4))
        return address;
    QStringList off;
    if (dbgUdpListenPort != 0)
        off << tr("UDP debug listener");
    if (cliTcpListenPort != 0)
        off << tr("CLI server");
    const QString why = ip.isEmpty() ? tr("no network adapter is chosen") : tr("the chosen adapter has no IPv4 address");
    const QString text = tr("%1 off: %2. Choose the adapter in Settings > Options, then Settings > Start servers.")
                             .arg(off.join(tr(" and ")), why);
    qCCritical(main_d).noquote() << prefix("on_actionStart_servers_triggered") << text;
    ui->statusBar->showMessage(text);
    return QHostAddress();
}

void VlkKlDbgSrvMwnd::startTcpServer(QTcpServer **server, QVector<QTcpSocket *> *clients, quint16 port,
                                     const QHostAddress &address, const char *started, const char *failed,
                                     const char *stopped, void (VlkKlDbgSrvMwnd::*onNewConnection)())
{
    if (*server && port != 0 && (*server)->serverPort() == port && (*server)->serverAddress() == address)
        return;
    QTcpServer *created = nullptr;
    if (port != 0) {
        created = new QTcpServer(this);
        const int fd = OwnPort::bind(SOCK_STREAM, address, port);
        if (fd < 0 || !created->setSocketDescriptor(fd)) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            qCCritical(main_d) << prefix("on_actionStart_servers_triggered") << failed << port << why;
            delete std::exchange(created, nullptr);
        } else {
            qCInfo(main_d) << prefix("on_actionStart_servers_triggered") << started << port
                           << "addr=" << address.toString();
            connect(created, &QTcpServer::newConnection, this, onNewConnection);
        }
    }
    stopTcpServer(server, clients, stopped);
    *server = created;
}

void VlkKlDbgSrvMwnd::startUdpListener()
{
    const QHostAddress &address = udpListenAddress;
    const bool wanted = dbgUdpListenPort != 0 && !address.isNull();
    if (dbgUdpSocket && wanted && dbgUdpSocket->localPort() == dbgUdpListenPort
        && dbgUdpSocket->localAddress() == address) {
        udpRetry->stop();
        return;
    }
    QUdpSocket *socket = nullptr;
    if (wanted) {
        const QString ip = address.toString();
        const int fd = OwnPort::bind(SOCK_DGRAM, address, dbgUdpListenPort);
        const int error = errno;
        socket = new QUdpSocket(this);
        if (fd < 0 || !socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
            if (fd >= 0)
                ::close(fd);
            delete std::exchange(socket, nullptr);
            if (fd < 0 && error == EADDRINUSE) {
                sayUdpPortHeld();
                return; // what listened before, if anything, stays until the port is free
            }
            qCCritical(main_d) << prefix("on_actionStart_servers_triggered") << "DbgUdp server could not bind ip=" << ip
                               << "port=" << dbgUdpListenPort << QString::fromLocal8Bit(std::strerror(error));
        } else {
            qCInfo(main_d) << prefix("on_actionStart_servers_triggered") << "DbgUdp server start listen on IP=" << ip
                           << "port=" << dbgUdpListenPort;
            if (!udpPortHolder.isEmpty()) {
                const QString text = tr("UDP debug port %1 is free again: the units' debug lines come here now.")
                                         .arg(dbgUdpListenPort);
                qCInfo(main_d).noquote() << prefix("startUdpListener") << text;
                ui->statusBar->showMessage(text);
                showHeldNotice(QString());
                udpPortHolder.clear();
            }
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, udpReceiveBuffer);
            connect(socket, &QUdpSocket::readyRead, this, &VlkKlDbgSrvMwnd::readDbgData);
        }
    }
    udpRetry->stop();
    stopUdpListener();
    dbgUdpSocket = socket;
}

void VlkKlDbgSrvMwnd::sayUdpPortHeld()
{
    // Tried again every few seconds: the port is taken as soon as it is free, without a
    // restart. Said again only when another holds it.
    udpRetry->start();
    const QString holder = describeUdpHolder(udpListenAddress, dbgUdpListenPort);
    if (holder == udpPortHolder)
        return;
    udpPortHolder = holder;
    const QString text = tr("DbgUdp server could not bind ip= %1 port= %2: the port is held by %3, which gets the "
                            "units' debug lines in place of this server. Trying again every %4 s.")
                             .arg(udpListenAddress.toString())
                             .arg(dbgUdpListenPort)
                             .arg(holder)
                             .arg(udpRetry->interval() / 1000.0);
    qCCritical(main_d).noquote() << prefix("on_actionStart_servers_triggered") << text;
    sayOnTerminal(QStringLiteral("VlkKlDebugServer: ") + text);
    showHeldNotice(text);
}

void VlkKlDbgSrvMwnd::stopUdpListener()
{
    if (!dbgUdpSocket)
        return;
    qCInfo(main_d) << prefix("on_actionStop_servers_triggered") << "Stop udp listen on port=" << dbgUdpSocket->localPort();
    dbgUdpSocket->close();
    delete std::exchange(dbgUdpSocket, nullptr);
}

void VlkKlDbgSrvMwnd::startTraceLog()
{
    QString serial = tracedUnitSerial;
    if (!serial.isEmpty() && !isSafeSerial(serial)) {
        qCCritical(main_d) << prefix("on_actionStart_servers_triggered")
                           << "Unsafe serial number, the trace file is named by the port:" << serial;
        serial.clear();
    }
    tellTraceLoss("on_actionStart_servers_triggered", "- the trace file has no word of them");
    traceLogFile = traceLogFilePath(applDataDir, serial, dbgUdpListenPort);
    setWindowTitle(QFileInfo(traceLogFile).completeBaseName());
    // What an earlier run rotated at the cap is archived too, and goes.
    tellArchived(rotatedTracePath(traceLogFile), archiveRotated(traceLogFile, logDir));
    tellArchived(traceLogFile, archiveAndEmpty(traceLogFile, logDir));
}

void VlkKlDbgSrvMwnd::tellArchived(const QString &path, const ArchiveResult &archived)
{
    if (archived.copyFailed)
        qCCritical(main_d) << prefix("on_actionStart_servers_triggered") << "Error! copy log file " << path << "to"
                           << archived.archivePath;
    else if (!archived.emptied)
        qCCritical(main_d) << prefix("on_actionStart_servers_triggered") << "Error! cannot write trace file:" << path;
}

void VlkKlDbgSrvMwnd::on_actionStop_servers_triggered()
{
    stopTcpServer(&cliTcpServer, &cliClients, "Stop Cli listen on port=");
    stopTcpServer(&dbgTcpForwardServer, &dbgForwardClients, "Stop DBG forward listen on port=");
    udpRetry->stop();
    stopUdpListener();
    showHeldNotice(QString());
}

void VlkKlDbgSrvMwnd::stopTcpServer(QTcpServer **server, QVector<QTcpSocket *> *clients, const char *stopped)
{
    if (!*server)
        return;
    qCInfo(main_d) << prefix("on_actionStop_servers_triggered") << stopped << (*server)->serverPort();
    // The list is taken first: a closing client reports its disconnection at once, and
    // that must find nothing left to release.
    const QVector<QTcpSocket *> closing = std::exchange(*clients, {});
    for (QTcpSocket *client : closing) {
        disconnect(client, nullptr, this, nullptr);
        client->close();
        delete client;
    }
    (*server)->close();
    delete std::exchange(*server, nullptr);
}

void VlkKlDbgSrvMwnd::newCliSckConnection()
{
    if (!cliTcpServer)
        return;
    while (QTcpSocket *client = cliTcpServer->nextPendingConnection()) {
        if (!hasRoomFor(cliClients, maxCliClients, client, cliRefusals, "cli"))
            continue;
        // Any host that reaches the adapter may connect, as often as it likes.
        cliConnections->report(
            QStringLiteral("%1 client IP: %2").arg(prefix("newCliSckConnection"), client->peerAddress().toString()));
        client->setReadBufferSize(cliReadBuffer);
        connect(client, &QTcpSocket::disconnected, this, &VlkKlDbgSrvMwnd::cliSckCltDisconnected);
        connect(client, &QTcpSocket::readyRead, this, &VlkKlDbgSrvMwnd::readCliSckCltData);
        cliClients.append(client);
    }
}

void VlkKlDbgSrvMwnd::newDbgTcpFwdConnection()
{
    if (!dbgTcpForwardServer)
        return;
    while (QTcpSocket *client = dbgTcpForwardServer->nextPendingConnection()) {
        QString refused;
        const PeerUser::PeerOwner owner = PeerUser::peerOwner(int(client->socketDescriptor()));
        if (!isForwardPeerLetIn(client->peerAddress(), dbgTcpForwardDestination, owner, ::geteuid(), &refused)) {
            refuse(forwardPeerRefusals, client,
                   QStringLiteral("%1 Refused dbg forward client IP: %2 - %3")
                       .arg(prefix("newDbgTcpFwdConnection"), client->peerAddress().toString(), refused));
            continue;
        }
        if (!hasRoomFor(dbgForwardClients, maxForwardClients, client, forwardRefusals, "dbg forward"))
            continue;
        qCDebug(main_d) << prefix("newDbgTcpFwdConnection") << "client IP:" << client->peerAddress().toString();
        client->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, forwardSendBuffer);
        connect(client, &QTcpSocket::disconnected, this, &VlkKlDbgSrvMwnd::dbgFwdCltDisconnected);
        dbgForwardClients.append(client);
    }
}

void VlkKlDbgSrvMwnd::refuse(RefusalReport *report, QTcpSocket *client, const QString &line)
{
    // Closed at once, so refused connections cannot use up the descriptors.
    report->report(line);
    client->abort();
    client->deleteLater();
}

bool VlkKlDbgSrvMwnd::hasRoomFor(QVector<QTcpSocket *> &clients, int cap, QTcpSocket *client, RefusalReport *refusals,
                                 const char *what)
{
    if (clients.size() < cap)
        return true;
    refuse(refusals, client,
           QStringLiteral("%1 %2 client refused while %3 are connected; IP: %4")
               .arg(prefix("newConnection"), QLatin1String(what))
               .arg(cap)
               .arg(client->peerAddress().toString()));
    return false;
}

QTcpSocket *VlkKlDbgSrvMwnd::findClient(QVector<QTcpSocket *> &clients, QObject *object, int *index)
{
    for (int i = 0; i < clients.size(); ++i) {
        if (clients.at(i) == object) {
            *index = i;
            return clients.at(i);
        }
    }
    if (&clients == &cliClients)
        qCCritical(main_d) << "Unexpected cli client!";
    else
        qCCritical(main_d) << "Unexpected dbg forward client!";
    return nullptr;
}

void VlkKlDbgSrvMwnd::dropClient(QVector<QTcpSocket *> &clients, QObject *object)
{
    int index = -1;
    QTcpSocket *client = findClient(clients, object, &index);
    if (!client)
        return;
    disconnect(client, nullptr, this, nullptr);
    clients.remove(index);
    client->close();
    client->deleteLater();
}

void VlkKlDbgSrvMwnd::cliSckCltDisconnected()
{
    cliConnections->report(QStringLiteral("%1 #clients= %2").arg(prefix("cliSckCltDisconnected")).arg(cliClients.size()));
    dropClient(cliClients, sender());
}

void VlkKlDbgSrvMwnd::dbgFwdCltDisconnected()
{
    qCDebug(main_d) << prefix("dbgFwdCltDisconnected") << "#clients=" << dbgForwardClients.size();
    dropClient(dbgForwardClients, sender());
}

void VlkKlDbgSrvMwnd::readCliSckCltData()
{
    int index = -1;
    if (findClient(cliClients, sender(), &index))
        cliReadTurn->request();
}

// Shows up to share bytes of the client; true when more waits than it took.
bool VlkKlDbgSrvMwnd::showCliData(QTcpSocket *client, qint64 share)
{
    // Each chunk is one line; a flood is cut into lines of bounded size, between two
    // characters.
    const qint64 available = client->bytesAvailable();
    for (qint64 taken = 0; taken < share && client->bytesAvailable() > 0;) {
        const int whole = utf8CompleteLength(client->peek(qMin<qint64>(maxCliChunk, share - taken)));
        if (whole == 0)
            break; // the rest of the one character comes with the next bytes
        showLine(utf8UpToNul(client->read(whole)));
        taken += whole;
    }
    return available > share;
}

void VlkKlDbgSrvMwnd::readDbgData()
{
    // Taken in quickly, a bounded number per turn, into the queue of their sender: a
    // flooding sender's datagrams must not push the unit's out of the system's buffer.
    static char buffer[65536]; // the largest datagram; what it holds is copied at once
    for (int n = 0; n < datagramsPerTurn && dbgUdpSocket && dbgUdpSocket->hasPendingDatagrams(); ++n) {
        QHostAddress address;
        quint16 port = 0;
        const qint64 size = dbgUdpSocket->readDatagram(buffer, sizeof buffer, &address, &port);
        if (size < 0)
            break;
        const quint64 sender = (quint64(address.toIPv4Address()) << 16) | port;
        if (!dbgDatagrams.put(sender, QByteArray(buffer, int(size))) && droppedDatagrams.add(size))
            qCWarning(main_d) << prefix("readDbgData") << "datagrams dropped of senders that flood:"
                              << droppedDatagrams.pieces() << "bytes:" << droppedDatagrams.bytes();
    }
    if (!dbgDatagrams.isEmpty() && !datagramTurn->isActive())
        datagramTurn->start();
}

void VlkKlDbgSrvMwnd::showDatagrams()
{
    for (const QByteArray &datagram : dbgDatagrams.take(shownDatagramsPerTurn)) {
        QString text = debugDatagramText(datagram);
        writeDbgLines(text);
    }
    if (!dbgDatagrams.isEmpty())
        datagramTurn->start();
}

void VlkKlDbgSrvMwnd::writeDbgLines(QString &text)
{
    const QStringList lines = dbgCarryOver.takeLines(text);
    text.clear();
    if (lines.isEmpty())
        return;
    QStringList stamped;
    stamped.reserve(lines.size());
    for (const QString &line : lines) {
        const QString time = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM hh:mm:ss"));
        stamped.append(QStringLiteral("%1 %2").arg(time, line));
        showLine(stamped.last());
    }
    traceLines(stamped);
}

void VlkKlDbgSrvMwnd::traceLines(const QStringList &lines)
{
    // Lines the trace file cannot take (a full disk) are lost whole; they were shown and
    // forwarded. The loss is said when it begins, and once the file takes lines again, its
    // count goes into the trace where they are missing.
    QStringList traced = lines;
    if (traceLoss.count() > 0) {
        const QString time = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM hh:mm:ss"));
        traced.prepend(QStringLiteral("%1 %2").arg(time, traceLossNotice(traceLoss.count(), traceLoss.reason())));
    }
    if (appendLogLines(traceLogFile, traced)) {
        tellTraceLoss("writeDbgLines", "- said in the trace file");
        return;
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    if (traceLoss.add(lines.size(), reason))
        qCCritical(main_d) << prefix("writeDbgLines")
                           << "Error! cannot write trace file, its lines are lost until it can:" << traceLogFile
                           << reason;
}

void VlkKlDbgSrvMwnd::tellTraceLoss(const char *method, const char *where)
{
    if (traceLoss.count() > 0)
        qCCritical(main_d) << prefix(method) << "trace lines lost while the trace file could not be written:"
                           << traceLoss.take() << where;
}

void VlkKlDbgSrvMwnd::appendToView(const QString &line)
{
    // As plain text: a unit's line that looks like markup is shown as it came. The first
    // line goes into the document's first block, so an empty first line still counts.
    QTextCursor cursor(ui->teDebugSrv->document());
    cursor.movePosition(QTextCursor::End);
    if (viewHasLines)
        cursor.insertBlock();
    cursor.insertText(line);
    viewHasLines = true;
    // The oldest lines go a fifth of the view at a time: each removal lays the whole view
    // out again, which line by line would cost more than the lines themselves.
    QTextDocument *document = ui->teDebugSrv->document();
    if (document->blockCount() > maxViewLines || document->characterCount() > maxViewCharacters) {
        QTextCursor oldest(document);
        oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, document->blockCount() / 5 + 1);
        oldest.removeSelectedText();
        heapTrimDue = true;
    }
    if (heapTrimDue)
        heapTrim->start(); // again with every line: it runs once lines pause
}

void VlkKlDbgSrvMwnd::showLine(const QString &line)
{
    if (ui->cbToBottom->isChecked()) {
        if (droppedHeldBackLines > 0) {
            appendToView(QStringLiteral("... %1 lines not shown while \"Scroll to bottom\" was off")
                             .arg(std::exchange(droppedHeldBackLines, 0)));
        }
        for (const QString &held : std::as_const(heldBackLines))
            appendToView(held);
        heldBackLines.clear();
        appendToView(line);
        ui->teDebugSrv->moveCursor(QTextCursor::End);
    } else {
        heldBackLines.append(line);
        if (heldBackLines.size() > maxHeldBackLines) {
            heldBackLines.removeFirst();
            ++droppedHeldBackLines;
        }
    }
    forwardLine(line);
}

void VlkKlDbgSrvMwnd::forwardLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + "\r\n";
    QVector<QTcpSocket *> stuck;
    for (QTcpSocket *client : std::as_const(dbgForwardClients)) {
        client->write(bytes);
        client->flush(); // what waits now is what the system would not take
        if (client->bytesToWrite() > maxForwardBacklog)
            stuck.append(client);
    }
    // All are out of the list before the first word is logged: that line is forwarded too.
    QStringList peers;
    for (QTcpSocket *client : std::as_const(stuck)) {
        peers << client->peerAddress().toString();
        disconnect(client, nullptr, this, nullptr);
        dbgForwardClients.removeOne(client);
        client->abort(); // close() would wait to send what piled up
        client->deleteLater();
    }
    for (const QString &peer : std::as_const(peers))
        qCCritical(main_d) << prefix("showLine") << "Dbg forward client does not read, dropped: IP=" << peer
                           << "bytes waiting more than" << maxForwardBacklog;
}

void VlkKlDbgSrvMwnd::on_actionCli_commands_triggered()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Load Cli commands file."),
                                                        QSettings().value(CliCmdsFileLocation).toString(),
                                                        QStringLiteral("Files (*.*)"));
    storeShared({{CliCmdsFileLocation, chosen.isEmpty() ? QString() : QFileInfo(chosen).absolutePath()}});
    importCliCommands(chosen);
}

void VlkKlDbgSrvMwnd::importCliCommands(const QString &chosen)
{
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) {
        qCCritical(main_d) << prefix("on_actionCli_commands_triggered") << "Cli commands file not found: file="
                           << chosen;
        return;
    }
    const CliImportResult result = importCliCommandsFile(chosen, cliCommandsFileName);
    if (!result.read) {
        qCCritical(main_d) << prefix("on_actionCli_commands_triggered") << "Cli commands file not read: file=" << chosen
                           << result.error;
        return;
    }
    if (!result.copied)
        qCCritical(main_d) << prefix("on_actionCli_commands_triggered") << "Error! could not write"
                           << cliCommandsFileName << result.error;
    setCompleterEntries(result.entries);
}

void VlkKlDbgSrvMwnd::on_actionOpen_log_trace_file_triggered()
{
    if (!traceLogFile.isEmpty() && QFileInfo::exists(traceLogFile))
        QDesktopServices::openUrl(QUrl::fromLocalFile(traceLogFile));
}

void VlkKlDbgSrvMwnd::anotherStartRequested()
{
    showNormal();
    raise();
    activateWindow();
    readPortSettings();
    qCInfo(main_d) << prefix("anotherStartRequested") << "started again, CLI port=" << cliTcpListenPort
                   << "UDP port=" << dbgUdpListenPort << "serial=" << tracedUnitSerial;
    if (cliTcpListenPort != 0 || dbgUdpListenPort != 0)
        on_actionStart_servers_triggered();
    else
        sayWhyNothingListens();
}

void VlkKlDbgSrvMwnd::on_actionOptions_triggered()
{
    options->show();
    options->raise();
    options->activateWindow();
}

void VlkKlDbgSrvMwnd::on_actionExit_triggered()
{
    on_actionStop_servers_triggered();
    QCoreApplication::quit();
}
