// The debug stretch of the user's road: Tarn runs with "-sim_iostatus" against a simulated
// unit. Before a unit is edited the debug server action starts the program at once; once
// the unit is edited the action opens the dialog, whose OK points the unit's debug output
// at the adapter's address on the chosen port and starts the program. The I/O status
// window shows the unit's eight channels and simulates them, in the records of an
// all-status reply and in the store's status area.
// The debug relay of a running Tarn, with a simulated unit selected, under a console that
// announces a message of 1 GiB and a flood of debug datagrams from the unit: Tarn drops the
// console and lives on, and what it keeps for the web application stays small.
#include "app/tarnapp.h"
#include "debug/debugserverlauncher.h"
#include "desktop/dlgdebugsrv.h"
#include "desktop/simiostatus.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "settings/channelconversions.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/approadtest.h"
#include "tests/app/debugrelayroadtest.h"
#include "tests/app/restroad.h"
#include "tests/support/networkisolation.h"
#include "ui_dlgdebugsrv.h"
#include "ui_simiostatus.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStateMachine>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>

namespace {

using approad::activeState;

const QString unitMac = QStringLiteral("02:AB:00:00:00:5D");
constexpr int channels = int(KLCP_IO_CHANNELS);

class RecordingStarter : public DetachedStarter
{
public:
    bool startDetached(const QString &program, const QStringList &arguments, const QString &, qint64 *pid,
                       QString *) override
    {
        programs << program;
        argumentLists << arguments;
        *pid = 1;
        return true;
    }
    QStringList programs;
    QList<QStringList> argumentLists;
};

// One update of the window, as the window left it.
struct Update
{
    bool records = false;
    IoChannelStatus channel[channels]{};
    QString value[channels];
    QString status[channels];
};

class DebugRoadTest : public AppRoadTest
{
protected:
    static QVariant stored(const QString &key)
    {
        QSettings settings;
        settings.sync();
        return settings.value(key);
    }
    static quint16 freeUdpPort()
    {
        QUdpSocket probe;
        return probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0) ? probe.localPort() : 0;
    }
    // Waits for the next update of the window of the given form.
    bool nextUpdate(bool records, int timeoutMs = 8000)
    {
        const int seen = updates.size();
        return QTest::qWaitFor(
            [&] {
                for (int i = seen; i < updates.size(); ++i) {
                    if (updates.at(i).records == records)
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    const Update &last() const { return updates.last(); }

    QList<Update> updates;
};

TEST_F(DebugRoadTest, TheDebugServerStartsForTheEditedUnitAndTheIoWindowShowsAndSimulatesIt)
{
    SimUnitProcess *unit = startUnit(93, {"--serial", "KL0000093", "--mac", unitMac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset), "-sim_iostatus"});
    UnitSession &session = *app.session;
    TarnMainWindow &window = *app.window;
    RecordingStarter starter;
    ASSERT_NE(app.debugServerLauncher, nullptr);
    app.debugServerLauncher->setStarter(&starter);
    const QString program = QDir::currentPath() + "/VlkKlDebugServer";
    EXPECT_EQ(app.debugServerLauncher->programPath(), program);
    ASSERT_NE(window.dlgDebugSrv, nullptr);
    SimIoStatus *io = session.simIoStatus;
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(io->isVisible());
    BoxRecorder boxes;

    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    auto *edit = session.stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);
    QObject::connect(edit, &KL_EditSettings::sigUpdateIoStatus, [&](IoChannelStatus *records) {
        Update update;
        update.records = records != nullptr;
        for (int c = 0; c < channels; ++c) {
            if (records)
                update.channel[c] = records[c];
            update.value[c] = io->findChild<QLineEdit *>(QStringLiteral("leValue%1").arg(c))->text();
            update.status[c] = io->findChild<QLineEdit *>(QStringLiteral("leStatus%1").arg(c))->text();
        }
        updates << update;
    });

    // No unit edited: the program starts at once and traces no unit.
    QSettings().setValue(SetDbgUdpKlSerial, "KL0000001");
    window.on_actionStart_debug_server_triggered();
    EXPECT_EQ(starter.programs, QStringList{program});
    EXPECT_EQ(starter.argumentLists.value(0), QStringList());
    EXPECT_EQ(stored(SetDbgUdpKlSerial).toString(), QString());
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10001);
    EXPECT_FALSE(window.dlgDebugSrv->isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.editSettingsState == edit; }, 15000))
        << "stuck in " << activeState(session).toStdString();

    // Monitor mode, firmware that reports its status in one all-status reply.
    session.klSwVersion = 0;
    ASSERT_TRUE(nextUpdate(true));
    for (int c = 0; c < channels; ++c) {
        const IoChannelStatus &s = last().channel[c];
        if (c >= 2 && getUint8SettingValue(ioChannelKey(s.chNr, IOCH_IO_TYPE)) == IOTYPE_PT100_THIRD_WIRE)
            continue;
        const bool pulses = s.mode == 1 || s.mode == 3 || s.mode == 5;
        EXPECT_EQ(last().value[c], QString::number(pulses ? s.nrPulse : s.value)) << c;
        EXPECT_EQ(last().status[c], "b: " + QString::number(s.status, 2)) << c;
    }

    // Simulation: what the user typed replaces what the unit reported.
    io->ui->ckbUseKLstatus->setChecked(false);
    io->findChild<QLineEdit *>("leValue1")->setText("250");
    io->findChild<QCheckBox *>("ckbStatus1")->setChecked(false);
    io->findChild<QCheckBox *>("ckbThr1Status1")->setChecked(false);
    io->findChild<QCheckBox *>("ckbThr2Status1")->setChecked(true);
    ASSERT_TRUE(nextUpdate(true));
    EXPECT_EQ(last().channel[1].value, 250);
    EXPECT_EQ(last().channel[1].status, 2);

    // Firmware that reports its channels as key/value pairs: the status area is simulated.
    session.klSwVersion = 999999;
    ASSERT_TRUE(nextUpdate(false));
    EXPECT_EQ(rtsetGetUint16SettingValue(1104), 250);
    EXPECT_EQ(rtsetGetUint8SettingValue(1103), 2);
    // Back in monitor mode the unit's own values return with its next reply.
    io->ui->ckbUseKLstatus->setChecked(true);
    ASSERT_TRUE(nextUpdate(false));
    EXPECT_EQ(last().value[0].isEmpty(), false);

    // The unit is edited: the action opens the dialog, whose tick proposes the next port.
    const quint16 port = freeUdpPort();
    ASSERT_GT(port, 1);
    QSettings().setValue(SetDbgUdpListenPort, port - 1);
    unit->clearFrames();
    window.on_actionStart_debug_server_triggered();
    DlgDebugSrv &dialog = *window.dlgDebugSrv;
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(starter.programs.size(), 1);
    dialog.setStartServerChecked(true);
    EXPECT_EQ(dialog.listenPort(), port);
    dialog.ui->cbEth->setChecked(true);
    dialog.ui->buttonBox->button(QDialogButtonBox::Ok)->click();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(starter.programs.size(), 2);
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), port);
    EXPECT_EQ(stored(SetDbgUdpKlSerial).toString().toStdString(), "KL0000093");
    EXPECT_TRUE(boxes.requests.isEmpty());
    // The unit's debug output points at the adapter's own address on that port.
    SettingsToFromJson converter;
    const QJsonObject ethernet = QJsonDocument::fromJson(converter.setEthernetToJsonKeyVal()).object();
    EXPECT_EQ(ethernet.value("dbgUdpServerIpAddr").toString().toStdString(), "127.0.0.1");
    EXPECT_EQ(ethernet.value("dbgUdpServerPort").toVariant().toInt(), port);
    EXPECT_EQ(ethernet.value("dbgUdpClientEnable").toVariant().toInt(), 1);
    EXPECT_EQ(getUint8SettingValue(1020), 0x3F);
    EXPECT_TRUE(unit->waitForFrame(TP_SETTINGS, PUT_ETHERNET, 5000));
    EXPECT_TRUE(unit->waitForFrame(TP_SETTINGS, PUT_SYSTEM, 5000));
}

// ---- the relay of the running program ----

constexpr qint64 MiB = 1024 * 1024;

TEST_F(DebugRelayRoadTest, AHugeConsoleMessageAndADatagramFloodLeaveTarnRunningAndBounded)
{
    ASSERT_TRUE(startEditedUnit(94, "KL0000094", "02:AB:00:00:00:5E")) << "the unit is not edited";
    const qint64 before = tarnMemory();
    ASSERT_GT(before, 0);

    // A local process opens the console with the web application's origin and announces
    // one text message of 1 GiB; it sends up to 256 MiB of it.
    QTcpSocket huge;
    huge.connectToHost(QHostAddress::LocalHost, 13031);
    ASSERT_TRUE(huge.waitForConnected(5000));
    huge.write("GET / HTTP/1.1\r\nHost: 127.0.0.1:13031\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
               "Origin: http://127.0.0.1:8888\r\n\r\n");
    QByteArray answer;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (answer += huge.readAll()).contains("\r\n\r\n"); }, 5000));
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 101")) << answer.constData();
    // FIN and text; masked with a zero mask, 64-bit length 2^30.
    huge.write(QByteArray::fromHex("81ff0000000040000000") + QByteArray(4, '\0'));
    const QByteArray piece(int(MiB), 'a');
    qint64 sent = 0;
    while (huge.state() == QAbstractSocket::ConnectedState && sent < 256 * MiB) {
        huge.write(piece);
        sent += piece.size();
        if (!QTest::qWaitFor(
                [&] { return huge.bytesToWrite() == 0 || huge.state() != QAbstractSocket::ConnectedState; }, 5000))
            break;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return huge.state() == QAbstractSocket::UnconnectedState; }, 5000))
        << "the console was not dropped after " << sent << " bytes";
    ASSERT_EQ(tarn.state(), QProcess::Running);
    EXPECT_LT(tarnMemory() - before, 64 * MiB);

    // The next console is served.
    QWebSocket console(QStringLiteral("http://127.0.0.1:8888"));
    int messages = 0;
    QObject::connect(&console, &QWebSocket::textMessageReceived, [&] { ++messages; });
    console.open(QUrl(QStringLiteral("ws://127.0.0.1:13031")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.state() == QAbstractSocket::ConnectedState; }, 5000));

    // 150 debug datagrams of 60 kB from the unit's address, each sent once the console
    // showed the one before (or a second passed), and one from elsewhere.
    QUdpSocket fromUnit, stranger;
    ASSERT_TRUE(fromUnit.bind(QHostAddress(loopbackAddress(94)), 0));
    ASSERT_TRUE(stranger.bind(QHostAddress(loopbackAddress(95)), 0));
    stranger.writeDatagram("stranger\r\n", QHostAddress::LocalHost, 10223);
    const QByteArray datagram = QByteArray(60000 - 2, 'd') + "\r\n";
    int lost = 0;
    QTimer tick; // wakes the loop below when nothing comes
    tick.start(10);
    for (int i = 0; i < 150; ++i) {
        const int shown = messages;
        fromUnit.writeDatagram(datagram, QHostAddress::LocalHost, 10223);
        QElapsedTimer waited;
        waited.start();
        while (messages == shown && waited.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        lost += messages == shown ? 1 : 0;
    }
    EXPECT_LT(lost, 50) << "the console is still served";
    fromUnit.writeDatagram("end\r\n", QHostAddress::LocalHost, 10223);

    // GET /debug/tracedata hands out the newest lines, a few MB at most.
    restroad::Rest rest(8888);
    QByteArray traced;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const tarntest::HttpAnswer reply = rest.get("/debug/tracedata");
            EXPECT_EQ(reply.status, 200);
            EXPECT_LE(reply.body.size(), 5 * MiB);
            traced += reply.body.right(1000);
            return traced.contains(" end\\r");
        },
        10000));
    EXPECT_FALSE(traced.contains("stranger"));
    EXPECT_LE(dataFile("KL0000094-log.txt").size(), 8 * MiB);
    EXPECT_FALSE(dataFile("Tarn_log.txt").contains(QByteArray(1000, 'd'))) << "Tarn logs sizes, not the bytes";
    EXPECT_LT(tarnMemory() - before, 64 * MiB);
    EXPECT_EQ(tarn.state(), QProcess::Running);
}

} // namespace
