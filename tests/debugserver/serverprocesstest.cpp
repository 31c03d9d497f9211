/*
 * Runs the debug server as child processes inside a private home folder and observes them from
 * outside, through the log file, the settings file and /proc. SetUp gives both processes the same
 * environment; a test then starts them, polls the log for a text and exchanges settings with them
 * through the same file they use. Folder and settings changes meant for a start have to come
 * before it. DatagramFlood works apart from this: its own thread sends one datagram over and over
 * to a local port until it is stopped.
 */
#include "tests/debugserver/serverprocesstest.h"

#include "tests/support/privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

void DebugServerProcessTest::SetUp()
{
    NetworkIsolatedTest::SetUp();
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("TMPDIR", home.path() + "/tmp");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(tarntest::makePrivateFolder(home.path() + "/tmp"));
    ASSERT_TRUE(tarntest::makePrivateFolder(home.path() + "/run"));
    for (QProcess *p : {&first, &second}) {
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(home.path());
        p->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // Comes after the loop because it extends the environment each process already has; setting
    // env afterwards would drop the data folder again.
    useDataHome(home.path() + "/data");
}

// Affects only processes started later, as a running one keeps its environment. logPath is set
// anew along with the folder, so log() and the waits follow it.
void DebugServerProcessTest::useDataHome(const QString &folder)
{
    dataHome = folder;
    for (QProcess *p : {&first, &second}) {
        QProcessEnvironment env = p->processEnvironment();
        env.insert("XDG_DATA_HOME", dataHome);
        p->setProcessEnvironment(env);
    }
    logPath = dataDir() + "/Debug_Server_log.txt";
}

void DebugServerProcessTest::TearDown()
{
    for (QProcess *p : {&first, &second}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            // Waits for the killed process to be gone, so it no longer writes into the home folder
            // when that is cleaned up.
            p->waitForFinished(3000);
        }
    }
}

QString DebugServerProcessTest::program()
{
    return QCoreApplication::applicationDirPath() + "/VlkKlDebugServer";
}

// A file that is not there yet reads as empty text, so waiting can begin before the server has
// created its log.
QString DebugServerProcessTest::log() const
{
    QFile f(logPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool DebugServerProcessTest::waitForBanner()
{
    return waitForLog("============= START Debug Server ===============", 10000);
}

bool DebugServerProcessTest::waitForLog(const QString &text, int ms)
{
    // qWaitFor keeps the event loop running between the checks, and each check reads the whole
    // file again.
    return QTest::qWaitFor([&] { return log().contains(text); }, ms);
}

QVariant DebugServerProcessTest::stored(const QString &key) const
{
    return QSettings(home.path() + "/config/Velkor/Tarn.conf", QSettings::IniFormat).value(key);
}

void DebugServerProcessTest::store(const QString &key, const QVariant &value) const
{
    // The temporary QSettings writes its changes out when it is destroyed, so the value is in the
    // file when this statement ends.
    QSettings(home.path() + "/config/Velkor/Tarn.conf", QSettings::IniFormat).setValue(key, value);
}

void DebugServerProcessTest::chooseLoopbackAdapter() const
{
    store("SetDbgUdpListenAdapterIntf", "lo");
    store("SetDbgUdpListenAdapterName", "lo");
}

// Port 0 lets the system choose. The probe closes on return, so the port is free but not reserved;
// 0 means that the bind failed.
quint16 DebugServerProcessTest::freeUdpPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress(QHostAddress::LocalHost), 0) ? probe.localPort() : 0;
}

quint16 DebugServerProcessTest::freeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}

qint64 DebugServerProcessTest::residentBytes() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(first.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The value is in units of 1024 bytes: "VmRSS: 12345 kB" gives 12345 * 1024 = 12641280.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

qint64 DebugServerProcessTest::cpuMs() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(first.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // The cut list starts at the third field of the line, so utime, the 14th, is at index 11. At
    // 100 ticks a second, 150 + 50 ticks give 2000 ms.
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong(); // utime, stime
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

DatagramFlood::DatagramFlood(quint16 port, const QByteArray &datagram, const char *from)
    : port(port)
    , datagram(datagram)
{
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    // Binding fixes the sender address the server sees, with a port the system picks. On failure
    // fd becomes -1 and the sending loop ends at once.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        fd = -1;
    }
}

DatagramFlood::~DatagramFlood()
{
    // The thread has to be joined before the socket is closed, since it uses fd until its last
    // round.
    stop();
    if (fd >= 0)
        ::close(fd);
}

void DatagramFlood::start()
{
    thread = std::thread([this] {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
        for (qint64 n = 1; !stopping && fd >= 0; ++n) {
            if (::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&peer),
                         sizeof peer)
                > 0)
                ++datagrams;
            // n counts attempts, failed ones too, so the pause also comes when nothing gets
            // through. With burst 100 it follows attempts 100, 200 and so on; with 0 there is
            // none.
            if (burst > 0 && n % burst == 0)
                ::usleep(useconds_t(pauseUs));
        }
    });
}

void DatagramFlood::stop()
{
    stopping = true;
    // A thread never started or already joined is skipped, so the destructor can call stop() again
    // after a test did.
    if (thread.joinable())
        thread.join();
}
