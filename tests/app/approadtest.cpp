/*
 * Puts the program under test and its simulated units on the loopback network, inside a temporary
 * folder. SetUp has to run first: it checks the network isolation, enters the folder and finds the
 * port offset that unitArguments later passes to a unit. startUnit keeps the units for TearDown to
 * stop, and the dump helpers read a unit's state back from its text output. The process variant
 * adds a home folder and an environment for a separate Tarn, which can also run in its own mount
 * namespace.
 */
#include "tests/app/approadtest.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "endpoint/klnbp.h"
#include "session/unitsession.h"
#include "tests/support/networkisolation.h"
#include "tests/support/privatefolder.h"

#include <QState>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <unistd.h>

namespace approad {

const QString discoveryAddress = QStringLiteral("127.255.255.255");

const QByteArray productionFile = "prod_mac_address=02:00:11:ff:d0:0a\n"
                                  "prod_serial=KL1540002\n"
                                  "prod_hwtype=KLR7500Q\n"
                                  "prod_vlktype=4200\n"
                                  "prod_hwrevision=1\n"
                                  "prod_hwmodification=0\n"
                                  "prod_special=\n"
                                  "prod_custom_settings=\n";

int freeBroadcastOffset()
{
    // The process id spreads the starting points of test programs running side by side: id 1234
    // gives 100 + 34 = 134, then 141, 148 and so on.
    for (int offset = 100 + (QCoreApplication::applicationPid() % 400); offset < 7000; offset += 7) {
        const quint16 port = quint16(KLCP_SEND_PORT + offset);
        QUdpSocket onTool, onDiscovery;
        // Both sockets are bound at once, as the port must be free on both addresses. They close
        // at the end of the pass, so the port is found free but not reserved.
        if (onTool.bind(QHostAddress(QStringLiteral("127.0.0.1")), port, QAbstractSocket::DontShareAddress)
            && onDiscovery.bind(QHostAddress(discoveryAddress), port, QAbstractSocket::DontShareAddress))
            return offset;
    }
    return 0;
}

quint16 freeHttpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString activeState(const UnitSession &session)
{
    return session.activeState ? session.activeState->objectName() : QString();
}

bool selectWhenFound(UnitSession &session, const QString &mac)
{
    // The list is looked at only after the state is reached, so a failure can take up to 35
    // seconds. qWaitFor keeps the event loop running, which lets the session proceed meanwhile.
    if (!QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000)
        || !QTest::qWaitFor([&] { return session.dialerList.contains(mac); }, 15000))
        return false;
    QString selected = mac;
    session.macAddressSelected(selected);
    return true;
}

} // namespace approad

void AppRoadTest::SetUp()
{
    DesktopTest::SetUp();
    QString why;
    ASSERT_TRUE(tarntest::isNetworkIsolated(&why)) << why.toStdString();
    ASSERT_TRUE(work.isValid());
    // Kept before the change, so that TearDown can leave the temporary folder before the fixture
    // deletes it.
    savedCwd = QDir::currentPath();
    QDir::setCurrent(work.path());
    TarnConfig::setTimerScale(timerScale);
    TarnConfig::setBroadcastAddress(approad::discoveryAddress);
    // The loopback adapter, chosen in an earlier run.
    QSettings().setValue(SelectedNetworkAdapterDescription, "lo");
    QSettings().setValue(SelectedNetworkAdapterName, "lo");
    offset = approad::freeBroadcastOffset();
    ASSERT_NE(offset, 0);
}

void AppRoadTest::TearDown()
{
    for (auto &unit : units)
        unit->stop();
    QDir::setCurrent(savedCwd);
    DesktopTest::TearDown();
}

void TarnProcessTest::SetUp()
{
    AppRoadTest::SetUp();
    home = QDir(work.path()).filePath("home");
    // Also creates the folders under home, among them the working folder set next.
    tarn.setProcessEnvironment(tarnProcessEnvironment(home));
    tarn.setWorkingDirectory(home + "/run");
    tarn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

void TarnProcessTest::TearDown()
{
    if (tarn.state() != QProcess::NotRunning) {
        tarn.kill();
        tarn.waitForFinished(5000);
    }
    AppRoadTest::TearDown();
}

QString TarnProcessTest::privateMountsUnavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting takes root");
    // The trial mount lives in the namespace of the command and goes with it, so nothing has to be
    // unmounted. A negative code means that unshare could not be started or crashed.
    QTemporaryDir probe;
    const int code = QProcess::execute(QStringLiteral("unshare"),
                                       {"--mount", "--propagation", "private", "--", "mount", "-t", "tmpfs", "-o",
                                        "size=64k", "tarnprobe", probe.path()});
    return code == 0 ? QString() : QStringLiteral("no mount namespace of its own (unshare gave %1)").arg(code);
}

void TarnProcessTest::startWithMounts(const QString &mounts, const QStringList &arguments)
{
    // The shell takes the first argument after its script as $0, here the Tarn program, and the
    // rest as "$@", so their spaces and quotes are not parsed again. If mounts fails, Tarn is not
    // started.
    tarn.start(QStringLiteral("unshare"), QStringList{"--mount", "--propagation", "private", "--", "sh", "-c",
                                                      mounts + QStringLiteral(" && exec \"$0\" \"$@\""), tarnProgram()}
                                              + arguments);
}

// The path must be absolute, as it is appended as it stands: process 4242 and /tmp/a give
// /proc/4242/root/tmp/a. It holds only while the process runs.
QString TarnProcessTest::seenByTarn(const QString &path) const
{
    // unshare and the shell end in Tarn by exec: one process id throughout.
    return QStringLiteral("/proc/%1/root%2").arg(tarn.processId()).arg(path);
}

QStringList AppRoadTest::unitArguments(int host) const
{
    return {"--address", loopbackAddress(host), "--discovery-address", approad::discoveryAddress,
            "--listen-port", QString::number(KLCP_SEND_PORT + offset)};
}

QProcessEnvironment AppRoadTest::tarnProcessEnvironment(const QString &home) const
{
    for (const char *folder : {"/config/Velkor", "/data"})
        EXPECT_TRUE(QDir().mkpath(home + folder));
    for (const char *folder : {"/run", "/tmp"})
        EXPECT_TRUE(tarntest::makePrivateFolder(home + folder));
    {
        // The block ends the life of settings, which writes the file to disk before a Tarn can be
        // started with it.
        QSettings settings(home + "/config/Velkor/Tarn.conf", QSettings::IniFormat);
        settings.setValue(SelectedNetworkAdapterDescription, "lo");
        settings.setValue(SelectedNetworkAdapterName, "lo");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    // Its single-instance marker too: another Tarn running beside the test must not stop it.
    env.insert("TMPDIR", home + "/tmp");
    env.insert("XDG_RUNTIME_DIR", home + "/tmp");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARN_BROADCAST_ADDRESS", approad::discoveryAddress);
    env.insert("TARN_TIMER_SCALE", QString::number(timerScale));
    return env;
}

QString AppRoadTest::tarnProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("Tarn");
}

SimUnitProcess *AppRoadTest::startUnit(int host, const QStringList &extra)
{
    // Stored before the start, so units owns it even when that fails. The returned pointer stays
    // valid as the vector grows, since only the owning pointers move.
    units.push_back(std::make_unique<SimUnitProcess>());
    const bool started = units.back()->start(unitArguments(host) + extra);
    EXPECT_TRUE(started) << units.back()->lastError().toStdString();
    return started ? units.back().get() : nullptr;
}

QMap<quint16, QByteArray> AppRoadTest::unitDump(SimUnitProcess &unit)
{
    // Lines from earlier commands are skipped by this count, so an older dump cannot mix with the
    // new one.
    const int before = unit.unparsedLines().size();
    QMap<quint16, QByteArray> values;
    if (!unit.command(QStringLiteral("dump")))
        return values;
    for (const QString &line : unit.unparsedLines().mid(before)) {
        const QStringList words = line.split(QLatin1Char(' '));
        // A line "setting 1008 01" becomes key 1008 with the single byte 0x01; lines of another
        // form are ignored.
        if (words.size() == 3 && words.at(0) == QLatin1String("setting"))
            values.insert(quint16(words.at(1).toUInt()), QByteArray::fromHex(words.at(2).toLatin1()));
    }
    return values;
}

int AppRoadTest::unitLoginFlag(SimUnitProcess &unit)
{
    // The login flag of the unit's system settings.
    const QByteArray flag = unitDump(unit).value(1008);
    // Read as unsigned, so a byte 0xFF gives 255 and cannot be taken for the -1 of a missing
    // value.
    return flag.isEmpty() ? -1 : int(quint8(flag.at(0)));
}

QString AppRoadTest::locationName(SimUnitProcess &unit)
{
    const QByteArray bytes = unitDump(unit).value(1001);
    // Cut at the first zero byte; a name that fills its field has none and is taken whole.
    return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
}
