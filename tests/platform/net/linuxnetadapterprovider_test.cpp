/*
 * Checks how adapter data is put together, first with hand-built address entries passed to the
 * static helpers, then with a real read inside the isolated network of the fixture. The helper
 * tests need no system state. The last test reads the adapters and looks up the loopback entry,
 * whose values are known in advance.
 */
#include "platform/net/linuxnetadapterprovider.h"

#include "tests/support/networkisolation.h"

#include <QDeadlineTimer>
#include <QHostAddress>

#include <gtest/gtest.h>

namespace {

// Builds an entry from texts. An empty broadcast text leaves the broadcast unset, as for the IPv6
// entries below.
QNetworkAddressEntry entry(const QString &ip, const QString &netmask, const QString &broadcast)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    e.setNetmask(QHostAddress(netmask));
    if (!broadcast.isEmpty())
        e.setBroadcast(QHostAddress(broadcast));
    return e;
}

TEST(AdapterDescription, NameOrMac)
{
    // The hardware address is added only when the second name merely repeats the first; an
    // all-zero or empty one is left out. A differing second name stands alone.
    EXPECT_EQ(LinuxNetAdapterProvider::describe("eth0", "eth0", "02:FC:00:00:00:01"), "eth0 (02:FC:00:00:00:01)");
    EXPECT_EQ(LinuxNetAdapterProvider::describe("lo", "lo", "00:00:00:00:00:00"), "lo");
    EXPECT_EQ(LinuxNetAdapterProvider::describe("tun0", "tun0", ""), "tun0");
    EXPECT_EQ(LinuxNetAdapterProvider::describe("eth0", "Wired connection", "02:FC:00:00:00:01"), "Wired connection");
}

// The broadcast address belongs to the IPv4 entry that gives the address; the IPv6
// entries listed after it have none.
TEST(FirstIpv4Entry, BroadcastOfTheSameEntry)
{
    NetAdapter a;
    LinuxNetAdapterProvider::takeFirstIpv4(
        &a, {entry("fe80::1", "ffff:ffff:ffff:ffff::", ""), entry("192.0.2.7", "255.255.255.0", "192.0.2.255"),
             entry("10.1.0.5", "255.255.0.0", "10.1.255.255"), entry("fd00::2", "ffff:ffff:ffff:ffff::", "")});
    EXPECT_EQ(a.ipAddress, "192.0.2.7");
    EXPECT_EQ(a.netmask, "255.255.255.0");
    EXPECT_EQ(a.broadcast, "192.0.2.255");
}

TEST(FirstIpv4Entry, NoIpv4LeavesEmptyTexts)
{
    NetAdapter a;
    LinuxNetAdapterProvider::takeFirstIpv4(&a, {entry("fd00::2", "ffff:ffff:ffff:ffff::", "")});
    EXPECT_TRUE(a.ipAddress.isEmpty());
    EXPECT_TRUE(a.broadcast.isEmpty());
    EXPECT_FALSE(a.dhcpEnabled);
}

TEST(DhcpFlag, FiniteLifetimeMeansDhcp)
{
    QNetworkAddressEntry e = entry("192.0.2.7", "255.255.255.0", "192.0.2.255");
    EXPECT_FALSE(LinuxNetAdapterProvider::isDhcpAddress(e)) << "lifetime unknown";
    // Preferred for one hour and valid for two, in milliseconds: a lifetime that ends counts as
    // leased, while an unset or endless one does not.
    e.setAddressLifetime(QDeadlineTimer(3600 * 1000), QDeadlineTimer(7200 * 1000));
    EXPECT_TRUE(LinuxNetAdapterProvider::isDhcpAddress(e)) << "leased";
    e.setAddressLifetime(QDeadlineTimer::Forever, QDeadlineTimer::Forever);
    EXPECT_FALSE(LinuxNetAdapterProvider::isDhcpAddress(e)) << "permanent";
}

using LinuxAdapters = NetworkIsolatedTest;

TEST_F(LinuxAdapters, LoopbackIsListedUpAndStatic)
{
    LinuxNetAdapterProvider provider;
    QVector<NetAdapter> adapters;
    QString error;
    ASSERT_TRUE(provider.readAdapters(&adapters, &error)) << error.toStdString();
    // Points into the vector, so adapters must not change while lo is in use.
    const NetAdapter *lo = nullptr;
    for (const NetAdapter &a : adapters) {
        if (a.name == "lo")
            lo = &a;
    }
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo->description, "lo");
    EXPECT_EQ(lo->type, QNetworkInterface::Loopback);
    EXPECT_EQ(lo->operStatus, NetOperStatus::Up);
    EXPECT_FALSE(lo->dhcpEnabled);
    EXPECT_EQ(lo->ipAddress, "127.0.0.1");
    EXPECT_EQ(lo->netmask, "255.0.0.0");
    EXPECT_EQ(lo->broadcast, "127.255.255.255");
    EXPECT_TRUE(lo->gateway.isEmpty());
    // The kernel numbers interfaces from 1; 0 stands for no interface.
    EXPECT_GT(lo->index, 0);
    EXPECT_TRUE(provider.networkInterface("lo").isValid());
    EXPECT_FALSE(provider.networkInterface("no-such-adapter").isValid());
}

} // namespace
