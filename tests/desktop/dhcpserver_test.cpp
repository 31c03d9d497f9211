// The adapter preparation for the DHCP server and its undoing.
#include "desktop/adaptercommands.h"
#include "desktop/selectnetworkdlg.h"
#include "desktop/tarnmainwindow.h"
#include "desktoptestsupport.h"
#include "frame/tarnconstants.h"
#include "platform/net/fakenetadapterprovider.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

TEST(AdapterCommands, NetmaskFromBroadcast)
{
    EXPECT_EQ(netmaskFromBroadcast("192.168.1.10", "192.168.1.255"), "255.255.255.0");
    EXPECT_EQ(netmaskFromBroadcast("10.1.2.3", "10.1.255.255"), "255.255.0.0");
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.5", "10.0.0.7"), "255.255.255.252");
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.9", "10.0.0.15"), "255.255.255.248");
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.5", ""), "255.255.255.0");
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.5", "11.0.0.255"), "255.255.255.0");
    EXPECT_EQ(netmaskFromBroadcast("x", "10.0.0.255"), "255.255.255.0");
}

TEST(AdapterCommands, CommandLines)
{
    EXPECT_EQ(netshSetStaticCommand("Ethernet 2", "169.254.1.1", "255.255.255.0", "169.254.1.1"),
              "netsh interface ipv4 set address name=\"Ethernet 2\" static 169.254.1.1 255.255.255.0 169.254.1.1 1");
    EXPECT_EQ(netshSetStaticCommand("eth0", "10.0.0.5", "255.255.255.0", ""),
              "netsh interface ipv4 set address name=\"eth0\" static 10.0.0.5 255.255.255.0");
    EXPECT_EQ(netshSetDhcpCommand("Ethernet 2"), "netsh interface ipv4 set address \"Ethernet 2\" source=dhcp");
}

class DhcpServerTest : public DesktopTest
{
protected:
    QString fakeServer()
    {
        const QString path = dir.path() + "/dhcpsrv.exe";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexec sleep 30\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(DhcpServerTest, StaticAddressForTheServerAndRestoreFromSettings)
{
    TarnMainWindow window({"Tarn"});
    window.ethOrgNetShName = "Ethernet 2";
    EXPECT_TRUE(window.setAdapterStatic(false, false));
    ASSERT_EQ(netsh.calls.size(), 1);
    EXPECT_EQ(netsh.calls[0].arguments, QStringList({"interface", "ipv4", "set", "address", "name=Ethernet 2",
                                                     "static", "169.254.1.1", "255.255.255.0", "169.254.1.1", "1"}));

    QSettings settings;
    settings.setValue(EthOrgNetShName, "LAN");
    settings.setValue(EthOrgIpAddr, "10.1.2.3");
    settings.setValue(EthOrgBcstAddr, "10.1.255.255");
    settings.setValue(EthOrgGwAddr, "10.1.0.1");
    EXPECT_TRUE(window.setAdapterStatic(true, true));
    EXPECT_EQ(netsh.calls.last().arguments, QStringList({"interface", "ipv4", "set", "address", "name=LAN", "static",
                                                         "10.1.2.3", "255.255.0.0", "10.1.0.1", "1"}));

    EXPECT_TRUE(window.setAdapterDhcp(true, true));
    EXPECT_EQ(netsh.calls.last().arguments,
              QStringList({"interface", "ipv4", "set", "address", "LAN", "source=dhcp"}));

    // Nothing stored: nothing to restore.
    window.ethOrgNetShName.clear();
    const int runs = netsh.calls.size();
    EXPECT_FALSE(window.setAdapterStatic(true, false));
    EXPECT_FALSE(window.setAdapterDhcp(true, false));
    EXPECT_EQ(netsh.calls.size(), runs);
}

TEST_F(DhcpServerTest, StopWithoutServerDoesNothing)
{
    TarnMainWindow window({"Tarn"});
    window.stopDhcpServer();
    EXPECT_TRUE(netsh.calls.isEmpty());
    EXPECT_EQ(window.dhcpSrvProcess, nullptr);
}

TEST_F(DhcpServerTest, ServerRunsUntilStoppedAndTheAdapterComesBack)
{
    TarnMainWindow window({"Tarn"});
    window.dhcpSrvExe = fakeServer();
    window.ethOrgNetShName = "LAN";
    window.ethOrgDhcp = true;
    window.startDhcpServer();
    ASSERT_NE(window.dhcpSrvProcess, nullptr);
    ASSERT_TRUE(window.dhcpSrvProcess->waitForStarted(5000));
    EXPECT_EQ(window.dhcpSrvProcess->arguments(), QStringList({"-runapp", "-configurefirewall"}));
    QSettings settings;
    EXPECT_TRUE(settings.value(DhcpSrvStarted).toBool());
    EXPECT_TRUE(settings.value(NotCorrectShutDown).toBool());

    window.stopDhcpServer();
    EXPECT_EQ(window.dhcpSrvProcess, nullptr);
    ASSERT_EQ(netsh.calls.size(), 1);
    EXPECT_EQ(netsh.calls[0].arguments, QStringList({"interface", "ipv4", "set", "address", "LAN", "source=dhcp"}));
    EXPECT_FALSE(QSettings().value(DhcpSrvStarted).toBool());
}

TEST_F(DhcpServerTest, EndingSessionLeavesTheAdapterAlone)
{
    TarnMainWindow window({"Tarn"});
    window.dhcpSrvExe = fakeServer();
    window.ethOrgNetShName = "LAN";
    window.startDhcpServer();
    ASSERT_TRUE(window.dhcpSrvProcess->waitForStarted(5000));
    window.sessionEnding = true;
    window.stopDhcpServer();
    EXPECT_EQ(window.dhcpSrvProcess, nullptr);
    EXPECT_TRUE(netsh.calls.isEmpty());
}

TEST_F(DhcpServerTest, MissingServerProgramIsNoCrash)
{
    TarnMainWindow window({"Tarn"});
    window.dhcpSrvExe = dir.path() + "/missing.exe";
    window.startDhcpServer();
    ASSERT_NE(window.dhcpSrvProcess, nullptr);
    window.dhcpSrvProcess->waitForStarted(2000);
    window.stopDhcpServer();
    EXPECT_EQ(window.dhcpSrvProcess, nullptr);
}

TEST_F(DhcpServerTest, OriginalSettingsAreSavedOnceWhileTheServerRuns)
{
    QSettings().setValue(SelectedNetworkAdapterDescription, "Test adapter");
    QSettings().setValue(SelectedNetworkAdapterName, "eth9");
    auto provider = std::make_unique<FakeNetAdapterProvider>();
    provider->adapters << FakeNetAdapterProvider::makeAdapter("eth9", "Test adapter", "10.0.0.5", true);
    TarnMainWindow window({"Tarn"});
    SelectNetworkDlg dialog(std::move(provider));
    window.selectNetworkDlg = &dialog;

    window.saveOriginalAdapterSettings();
    EXPECT_EQ(window.ethOrgName, "Test adapter");
    EXPECT_EQ(window.ethOrgIpAddr, "10.0.0.5");
    EXPECT_TRUE(window.ethOrgDhcp);
    QSettings settings;
    EXPECT_EQ(settings.value(EthOrgName).toString(), "Test adapter");
    EXPECT_EQ(settings.value(EthOrgIpAddr).toString(), "10.0.0.5");
    EXPECT_TRUE(settings.value(EthOrgDhcp).toBool());
    EXPECT_EQ(settings.value(EthOrgNetShName).toString(), dialog.netShName);
    EXPECT_EQ(settings.value(EthOrgBcstAddr).toString(), dialog.broadcastAddr);

    // While the server runs the adapter holds 169.254.1.1: a second save keeps the first.
    window.dhcpSrvExe = fakeServer();
    window.startDhcpServer();
    window.ethOrgIpAddr = "10.0.0.5";
    dialog.nwIntf = "Changed";
    window.saveOriginalAdapterSettings();
    EXPECT_EQ(window.ethOrgName, "Test adapter");
    EXPECT_EQ(QSettings().value(EthOrgName).toString(), "Test adapter");
    window.sessionEnding = true;
    window.stopDhcpServer();
    window.selectNetworkDlg = nullptr;
}

} // namespace
