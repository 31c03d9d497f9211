// The adapter preparation for the DHCP server and its undoing.
#include "session/adaptercommands.h"
#include "desktop/selectnetworkdlg.h"
#include "session/adaptersetup.h"
#include "tests/desktop/desktoptestsupport.h"
#include "frame/tarnconstants.h"
#include "platform/net/fakenetadapterprovider.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

TEST(AdapterCommands, NetmaskFromBroadcast)
{
    // The host part reaches up to the highest bit in which address and broadcast differ. For .5
    // and .7 that is 101 against 111, bit 1, so two host bits and a last octet of 252. For .9 and
    // .15 it is 1001 against 1111, bit 2, so three host bits and 248.
    EXPECT_EQ(netmaskFromBroadcast("192.168.1.10", "192.168.1.255"), "255.255.255.0");
    EXPECT_EQ(netmaskFromBroadcast("10.1.2.3", "10.1.255.255"), "255.255.0.0");
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.5", "10.0.0.7"), "255.255.255.252");
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.9", "10.0.0.15"), "255.255.255.248");
    // These three give nothing to derive a mask from: no broadcast, a first octet that already
    // differs, and an address that does not parse. Each falls back to 255.255.255.0.
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.5", ""), "255.255.255.0");
    EXPECT_EQ(netmaskFromBroadcast("10.0.0.5", "11.0.0.255"), "255.255.255.0");
    EXPECT_EQ(netmaskFromBroadcast("x", "10.0.0.255"), "255.255.255.0");
}

TEST(AdapterCommands, CommandLines)
{
    // The trailing 1 belongs to the gateway: with an empty gateway, as in the next case, both are
    // left out.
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
    AdapterSetup setup;
    setup.ethOrgNetShName = "Ethernet 2";
    EXPECT_TRUE(setup.setAdapterStatic(false, false));
    ASSERT_EQ(netsh.calls.size(), 1);
    EXPECT_EQ(netsh.calls[0].arguments, QStringList({"interface", "ipv4", "set", "address", "name=Ethernet 2",
                                                     "static", "169.254.1.1", "255.255.255.0", "169.254.1.1", "1"}));

    QSettings settings;
    settings.setValue(EthOrgNetShName, "LAN");
    settings.setValue(EthOrgIpAddr, "10.1.2.3");
    settings.setValue(EthOrgBcstAddr, "10.1.255.255");
    settings.setValue(EthOrgGwAddr, "10.1.0.1");
    EXPECT_TRUE(setup.setAdapterStatic(true, true));
    EXPECT_EQ(netsh.calls.last().arguments, QStringList({"interface", "ipv4", "set", "address", "name=LAN", "static",
                                                         "10.1.2.3", "255.255.0.0", "10.1.0.1", "1"}));

    EXPECT_TRUE(setup.setAdapterDhcp(true, true));
    EXPECT_EQ(netsh.calls.last().arguments,
              QStringList({"interface", "ipv4", "set", "address", "LAN", "source=dhcp"}));

    // Nothing stored: nothing to restore.
    setup.ethOrgNetShName.clear();
    const int runs = netsh.calls.size();
    // The settings still hold LAN, but with the second argument false they are not consulted. The
    // empty name makes both calls return false before netsh is run.
    EXPECT_FALSE(setup.setAdapterStatic(true, false));
    EXPECT_FALSE(setup.setAdapterDhcp(true, false));
    EXPECT_EQ(netsh.calls.size(), runs);
}

TEST_F(DhcpServerTest, StopWithoutServerDoesNothing)
{
    AdapterSetup setup;
    setup.stopDhcpServer();
    EXPECT_TRUE(netsh.calls.isEmpty());
    EXPECT_EQ(setup.dhcpSrvProcess, nullptr);
}

TEST_F(DhcpServerTest, ServerRunsUntilStoppedAndTheAdapterComesBack)
{
    AdapterSetup setup;
    setup.dhcpSrvExe = fakeServer();
    setup.ethOrgNetShName = "LAN";
    // Decides how the stop restores the adapter: with this set it goes back to DHCP instead of to
    // a static address.
    setup.ethOrgDhcp = true;
    setup.startDhcpServer();
    ASSERT_NE(setup.dhcpSrvProcess, nullptr);
    ASSERT_TRUE(setup.dhcpSrvProcess->waitForStarted(5000));
    EXPECT_EQ(setup.dhcpSrvProcess->arguments(), QStringList({"-runapp", "-configurefirewall"}));
    QSettings settings;
    EXPECT_TRUE(settings.value(DhcpSrvStarted).toBool());
    EXPECT_TRUE(settings.value(NotCorrectShutDown).toBool());

    setup.stopDhcpServer();
    EXPECT_EQ(setup.dhcpSrvProcess, nullptr);
    // One call in total also shows that the start itself did not touch the adapter.
    ASSERT_EQ(netsh.calls.size(), 1);
    EXPECT_EQ(netsh.calls[0].arguments, QStringList({"interface", "ipv4", "set", "address", "LAN", "source=dhcp"}));
    EXPECT_FALSE(QSettings().value(DhcpSrvStarted).toBool());
}

TEST_F(DhcpServerTest, EndingSessionLeavesTheAdapterAlone)
{
    AdapterSetup setup;
    setup.dhcpSrvExe = fakeServer();
    setup.ethOrgNetShName = "LAN";
    setup.startDhcpServer();
    ASSERT_TRUE(setup.dhcpSrvProcess->waitForStarted(5000));
    // The process is still ended and its pointer cleared, but the netsh run that restores the
    // adapter is skipped.
    setup.sessionEnding = true;
    setup.stopDhcpServer();
    EXPECT_EQ(setup.dhcpSrvProcess, nullptr);
    EXPECT_TRUE(netsh.calls.isEmpty());
}

TEST_F(DhcpServerTest, MissingServerProgramIsNoCrash)
{
    AdapterSetup setup;
    setup.dhcpSrvExe = dir.path() + "/missing.exe";
    setup.startDhcpServer();
    // A failed start still leaves a process object behind, so the stop has to cope with one that
    // never ran. The result of the wait is ignored because failure is expected.
    ASSERT_NE(setup.dhcpSrvProcess, nullptr);
    setup.dhcpSrvProcess->waitForStarted(2000);
    setup.stopDhcpServer();
    EXPECT_EQ(setup.dhcpSrvProcess, nullptr);
}

TEST_F(DhcpServerTest, OriginalSettingsAreSavedOnceWhileTheServerRuns)
{
    QSettings().setValue(SelectedNetworkAdapterDescription, "Test adapter");
    QSettings().setValue(SelectedNetworkAdapterName, "eth9");
    auto provider = std::make_unique<FakeNetAdapterProvider>();
    // The fake adapter carries the same name and description as the selection stored above. It has
    // to be added before the provider is moved into the dialog.
    provider->adapters << FakeNetAdapterProvider::makeAdapter("eth9", "Test adapter", "10.0.0.5", true);
    AdapterSetup setup;
    SelectNetworkDlg dialog(std::move(provider));
    setup.setAdapter(&dialog);

    setup.saveOriginalAdapterSettings();
    EXPECT_EQ(setup.ethOrgName, "Test adapter");
    EXPECT_EQ(setup.ethOrgIpAddr, "10.0.0.5");
    EXPECT_TRUE(setup.ethOrgDhcp);
    QSettings settings;
    EXPECT_EQ(settings.value(EthOrgName).toString(), "Test adapter");
    EXPECT_EQ(settings.value(EthOrgIpAddr).toString(), "10.0.0.5");
    EXPECT_TRUE(settings.value(EthOrgDhcp).toBool());
    EXPECT_EQ(settings.value(EthOrgNetShName).toString(), dialog.netShName);
    EXPECT_EQ(settings.value(EthOrgBcstAddr).toString(), dialog.broadcastAddr);

    // While the server runs the adapter holds 169.254.1.1: a second save keeps the first.
    setup.dhcpSrvExe = fakeServer();
    setup.startDhcpServer();
    setup.ethOrgIpAddr = "10.0.0.5";
    // If the second save went through, this name would replace Test adapter in the member and in
    // the settings.
    dialog.nwIntf = "Changed";
    setup.saveOriginalAdapterSettings();
    EXPECT_EQ(setup.ethOrgName, "Test adapter");
    EXPECT_EQ(QSettings().value(EthOrgName).toString(), "Test adapter");
    setup.sessionEnding = true;
    setup.stopDhcpServer();
    // The dialog is declared after setup and so destroyed first; clearing the pointer keeps setup
    // from holding a dead dialog.
    setup.setAdapter(nullptr);
}

} // namespace
