#include "tests/statemachine/swupdate_support.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/checkswupdate.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/doswupdate.h"
#include "statemachine/states/klnlogin.h"
#include "statemachine/states/waitselectkln.h"
#include "statemachine/tarnevent.h"
#include "update/signaturecheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace tarntest {

namespace {


// Where the editing would begin: only marks the state active.
class EditStandIn : public TarnState
{
public:
    explicit EditStandIn(QState *parent)
        : TarnState(QStringLiteral("KL_EditSettings"), parent)
    {
    }

protected:
    void onEntry(QEvent *) override { enterCommon(app_d()); }
    void onExit(QEvent *) override { exitCommon(app_d()); }
};

} // namespace

FileServer::FileServer()
{
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // peek leaves the bytes in the socket, so a request head that comes in pieces is
                // looked at again from its start when more arrives.
                const QByteArray head = socket->peek(8192);
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->readAll();
                // The second word of GET /KL.bin HTTP/1.1 is /KL.bin, so paths given to serve need
                // the leading slash.
                const QString path = QString::fromLatin1(head.split(' ').value(1));
                requests << path;
                const auto it = entries.constFind(path);
                const QByteArray answer = it == entries.constEnd()
                    ? QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                    : "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                        + QByteArray::number(it->body.size()) + "\r\nConnection: close\r\n\r\n" + it->body;
                // The client may hang up during the delay; its socket is then deleted and the
                // guard turns null.
                QPointer<QTcpSocket> guarded(socket);
                QTimer::singleShot(it == entries.constEnd() ? 0 : it->delayMs, [guarded, answer] {
                    if (!guarded)
                        return;
                    guarded->write(answer);
                    guarded->disconnectFromHost();
                });
            });
        }
    });
}

bool FileServer::listen()
{
    // Port 0 has the system pick a free one, so host gives a usable address only after this.
    return server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
}

QString FileServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
}

void FileServer::serve(const QString &path, const QByteArray &body, int delayMs)
{
    entries.insert(path, {body, delayMs});
}

SwUpdateMachine::SwUpdateMachine(const CommandLineOptions &options)
    : session(std::make_unique<UnitSession>(options))
{
    adapter.ip = loopbackAddress(1);
    adapter.broadcast = TarnConfig::broadcastAddress();
    session->setAdapter(&adapter);
    session->setUi(&ui);
    machine = std::make_unique<EventRecordingMachine>(session.get(), &ui, events);
    session->stateMachine = machine.get();
    TarnStateMachine *poster = machine.get();
    session->setEventPoster([poster](const QString &name, bool trace, const QString &ipAddr) {
        return poster->postTarnEvent(name, trace, ipAddr);
    });

    // The other states sit inside discover, so moving between them does not leave it. A full pass
    // runs waitSelect, login, checkSwUpdate on LoginOk, doSwUpdate on StartSwUpdate and edit on
    // FinishedSwUpdate; StartNewDiscover leads back to waitSelect from each of the last four.
    auto *discover = new DiscoverKLNs(machine.get());
    machine->setInitialState(discover);
    auto *waitSelect = new WaitSelectKLN(discover);
    auto *login = new KLN_Login(discover);
    checkSwUpdate = new CheckSwUpdate(discover);
    doSwUpdate = new DoSwUpdate(discover);
    auto *edit = new EditStandIn(discover);
    discover->setInitialState(waitSelect);
    addTrans(waitSelect, login, KlSelected);
    addTrans(login, checkSwUpdate, LoginOk);
    addTrans(login, checkSwUpdate, LoginPwdEmpty);
    addTrans(login, waitSelect, StartNewDiscover);
    addTrans(login, waitSelect, NoResponse);
    addTrans(checkSwUpdate, doSwUpdate, StartSwUpdate);
    addTrans(checkSwUpdate, edit, NoSwUpdate);
    addTrans(checkSwUpdate, waitSelect, StartNewDiscover);
    addTrans(doSwUpdate, waitSelect, StartNewDiscover);
    addTrans(doSwUpdate, edit, FinishedSwUpdate);
    addTrans(edit, waitSelect, StartNewDiscover);
    addTrans(edit, doSwUpdate, StartSwUpdate); // test road: any image straight to the update
    auto *checkLogin = new CheckLogin(login);
    login->setInitialState(checkLogin);
}

SwUpdateMachine::~SwUpdateMachine()
{
    // The session reaches the machine through plain pointers, so both are cleared before the loop
    // runs once more.
    session->setEventPoster(nullptr);
    session->stateMachine = nullptr;
    machine->stop();
    QCoreApplication::processEvents();
    // The events list is declared after the machine and would be destroyed before it; this reset
    // ends the machine while the list it writes to still exists.
    machine.reset();
}

bool SwUpdateMachine::start()
{
    machine->start();
    return reach(QStringLiteral("WaitSelectKLN"));
}

void SwUpdateMachine::select(const LoginUnit &unit)
{
    QString loc = QStringLiteral("Unit %1").arg(unit.host), type = QStringLiteral("KLQ8"), serial = unit.serial,
            ip = loopbackAddress(unit.host), mac = unit.mac, port = QStringLiteral("80");
    session->dialerDiscovered(loc, type, serial, ip, mac, port, !unit.password.isEmpty(), 8);
    session->macAddressSelected(mac);
}

bool SwUpdateMachine::reach(const QString &stateName, int timeoutMs)
{
    return waitFor([&] { return active() == stateName; }, timeoutMs);
}

QString SwUpdateMachine::active() const
{
    return session->activeState ? session->activeState->objectName() : QString();
}

QStringList SwUpdateMachine::eventNames() const
{
    QStringList names;
    for (const LoginMachine::Event &event : events)
        names << event.name;
    return names;
}

// Of the transitions wired here, only those of checkSwUpdate and edit take StartSwUpdate, so wait
// for one of these states before posting.
bool SwUpdateMachine::postImage(const QByteArray &image, const QString &ipAddr)
{
    auto *event = new TarnEvent(StartSwUpdate, 1, true);
    event->_ipAddr = ipAddr;
    event->_data = image;
    return machine->postTarnEvent(event);
}

void SwUpdateTest::SetUp()
{
    LoginStateTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // asked for here.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(dataDir.isValid());
    ASSERT_EQ(publisher().error(), QString());
    GpgvSignatureCheck::setPublisherKeyringPath(publisher().keyringPath());
}

void SwUpdateTest::TearDown()
{
    // GoogleTest runs TearDown even when SetUp failed. The keyring path is static and would
    // otherwise carry over into the next test.
    GpgvSignatureCheck::setPublisherKeyringPath(QString());
    LoginStateTest::TearDown();
}

TestSigner &SwUpdateTest::publisher()
{
    return TestSigner::shared(QStringLiteral("publisher"));
}

TestSigner &SwUpdateTest::stranger()
{
    return TestSigner::shared(QStringLiteral("stranger"));
}

QByteArray SwUpdateTest::image(int size, const QString &version)
{
    QByteArray bytes(size, '\0');
    // The fixed seed makes the bytes repeatable: the same size and version give the same image,
    // and so the same MD5.
    QRandomGenerator generator(4711);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    const QByteArray marker = '\0' + ("KL-" + version).toLatin1() + '\0';
    // The marker replaces as many bytes as it has, which keeps the size. With size 16 it starts at
    // 5 and has 11 bytes of room: two zeros, KL- and a version of up to 6 characters.
    bytes.replace(size / 3, marker.size(), marker);
    return bytes;
}

// Variant A gives A_VersionInfo.txt, its .sig and A_KL.bin. The md5 is not compared with the
// bytes, so a test can stage a mismatch; null bytes place no image.
void SwUpdateTest::placeFiles(const QString &variant, const QByteArray &bytes, const QString &version,
                              const QString &md5)
{
    const QString prefix = variant.isEmpty() ? QString() : variant + QLatin1Char('_');
    const QByteArray text = versionFile(version, md5);
    placeFile(prefix + QStringLiteral("VersionInfo.txt"), text);
    placeFile(prefix + QStringLiteral("VersionInfo.txt.sig"), publisher().sign(text));
    if (!bytes.isNull())
        placeFile(prefix + QStringLiteral("KL.bin"), bytes);
}

// Version 2.1 without an md5 gives KL.bin:version=KL-2.1 and the line end; with one, a colon and
// the sum come in between. The name stays KL.bin whatever the variant.
QByteArray SwUpdateTest::versionFile(const QString &version, const QString &md5)
{
    QString line = QStringLiteral("KL.bin:version=KL-%1").arg(version);
    if (!md5.isNull())
        line += QLatin1Char(':') + md5;
    return line.toLatin1() + "\r\n";
}

void SwUpdateTest::placeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(dataDir.path() + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QList<SimUnitProcess::Frame> SwUpdateTest::updateFrames(SimUnitProcess &unit, int step)
{
    QList<SimUnitProcess::Frame> frames;
    for (const SimUnitProcess::Frame &frame : unit.frames()) {
        if (frame.type == TP_SW_UPDATE && frame.subtype == step)
            frames << frame;
    }
    return frames;
}

QStringList SwUpdateTest::unitImage(SimUnitProcess &unit)
{
    if (!unit.command(QStringLiteral("upd image")))
        return {};
    const QStringList lines = unit.unparsedLines();
    // Searched from the end, so the latest report wins over earlier ones still among the lines.
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).startsWith(QLatin1String("updimage ")))
            return lines.at(i).split(QLatin1Char(' ')).mid(1);
    }
    return {};
}

} // namespace tarntest
