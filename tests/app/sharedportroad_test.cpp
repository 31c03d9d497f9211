// Another program of the user Tarn runs as, the debug server set to one of the ports on
// which Tarn hears the unit (its debug port, its reply port), never binds beside Tarn: it
// says that Tarn's process holds the port, and every datagram sent there reaches Tarn.
#include "tests/app/debugrelayroadtest.h"
#include "tests/support/networkisolation.h"
#include "tests/support/privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QUdpSocket>

namespace {

class SharedPortRoadTest : public DebugRelayRoadTest
{
protected:
    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(3000);
        }
        DebugRelayRoadTest::TearDown();
    }

    // The debug server with a home of its own and the loopback adapter chosen, listening for
    // debug datagrams on `port`.
    void startServer(quint16 port)
    {
        serverHome = work.path() + "/server";
        for (const char *folder : {"/config/Velkor", "/data"})
            ASSERT_TRUE(QDir().mkpath(serverHome + folder));
        for (const char *folder : {"/run", "/tmp"})
            ASSERT_TRUE(tarntest::makePrivateFolder(serverHome + folder));
        {
            QSettings settings(serverHome + "/config/Velkor/Tarn.conf", QSettings::IniFormat);
            settings.setValue("SetDbgUdpListenAdapterIntf", "lo");
            settings.setValue("SetDbgUdpListenAdapterName", "lo");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", serverHome);
        env.insert("TMPDIR", serverHome + "/tmp");
        env.insert("XDG_DATA_HOME", serverHome + "/data");
        env.insert("XDG_CONFIG_HOME", serverHome + "/config");
        env.insert("XDG_RUNTIME_DIR", serverHome + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        server.setProcessEnvironment(env);
        server.setWorkingDirectory(serverHome);
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        server.start(QCoreApplication::applicationDirPath() + "/VlkKlDebugServer",
                     {"-udp_listen_port", QString::number(port)});
        ASSERT_TRUE(server.waitForStarted(10000));
    }
    QByteArray serverFile(const QString &name) const
    {
        QFile file(serverHome + "/data/Velkor/Tarn/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Each from a socket of its own on the unit's address, so that no choice the kernel
    // makes by the sender's port sends them all one way.
    void sendFromUnit(quint16 port, const QByteArray &text, int count)
    {
        for (int i = 0; i < count; ++i) {
            QUdpSocket unit;
            ASSERT_TRUE(unit.bind(QHostAddress(QString::fromLatin1(unitAddress)), 0));
            unit.writeDatagram(text + QByteArray::number(i) + "\r\n", QHostAddress::LocalHost, port);
        }
    }

    QProcess server;
    QString serverHome;
};

struct SharedPortCase
{
    const char *name;
    quint16 port;
    const char *serial;
    const char *mac;
    int host;
};

class SharedPortCases : public SharedPortRoadTest, public ::testing::WithParamInterface<SharedPortCase>
{
};

TEST_P(SharedPortCases, TheDebugServerOnTarnsPortSaysItsHolderAndTakesNoDatagram)
{
    const SharedPortCase &port = GetParam();
    ASSERT_TRUE(startEditedUnit(port.host, port.serial, port.mac)) << "the unit is not edited";
    startServer(port.port);
    const QByteArray held = QStringLiteral("the port is held by process %1 (Tarn)").arg(tarn.processId()).toUtf8();
    const QString serverLog = QStringLiteral("Debug_Server_log.txt");
    EXPECT_TRUE(QTest::qWaitFor([&] { return serverFile(serverLog).contains(held); }, 15000))
        << "the debug server bound beside Tarn without a word:\n"
        << serverFile(serverLog).toStdString();

    const int lines = 40;
    sendFromUnit(port.port, "shared-port check ", lines);
    const QString trace = QStringLiteral("KL-UDP-DbgSrv_%1_log.txt").arg(port.port);
    if (port.port == 10223) {
        const QString unitLog = QString::fromLatin1(port.serial) + "-log.txt";
        [[maybe_unused]] const bool all =
            QTest::qWaitFor([&] { return dataFile(unitLog).count("shared-port check ") >= lines; }, 10000);
        EXPECT_EQ(dataFile(unitLog).count("shared-port check "), lines) << "debug lines did not reach Tarn";
    } else {
        QTest::qWait(1000);
    }
    EXPECT_EQ(serverFile(trace).count("shared-port check "), 0) << "the debug server took datagrams of Tarn's port";
    EXPECT_FALSE(dataFile("Tarn_log.txt").contains("pclResponseTimeout(): no answer")) << "unit answers were lost";
}

INSTANTIATE_TEST_SUITE_P(TarnsPorts, SharedPortCases,
                         ::testing::Values(SharedPortCase{"DebugPort", 10223, "KL0000071", "02:AB:00:00:00:71", 71},
                                           SharedPortCase{"ReplyPort", 57986, "KL0000072", "02:AB:00:00:00:72", 72}),
                         [](const ::testing::TestParamInfo<SharedPortCase> &info) { return info.param.name; });

} // namespace
