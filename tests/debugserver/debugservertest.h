#pragma once
// Fixture of the debug server tests: the shared settings names with an empty store, a
// private working folder (for the completion file), an empty application-data folder,
// and a window whose adapters are loopback addresses of this test process.
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "tests/support/networkisolation.h"
#include "tests/support/plantedname.h"

#include <QHostAddress>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class FakeNetAdapterProvider;

class DebugServerTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The fake adapters: "lo-test" at loopbackAddress(1), "lo-second" at loopbackAddress(2),
    // "no-addr" without an IPv4 address.
    static std::unique_ptr<FakeNetAdapterProvider> adapters();
    // Stores "lo-test" as the UDP listener's adapter, so the window binds to loopbackAddress(1).
    static void chooseTestAdapter();
    std::unique_ptr<VlkKlDbgSrvMwnd> makeWindow(const QStringList &arguments = {QStringLiteral("VlkKlDebugServer")});

    static quint16 freeUdpPort(const QHostAddress &address);
    static quint16 freeTcpPort(const QHostAddress &address);
    static QHostAddress testAddress() { return QHostAddress(loopbackAddress(1)); }

    // The shown lines of the window's view.
    static QStringList viewLines(VlkKlDbgSrvMwnd &window);
    static void setScrollToBottom(VlkKlDbgSrvMwnd &window, bool on);
    static QString readFile(const QString &path);
    static void writeFile(const QString &path, const QByteArray &content);

    QTemporaryDir workDir;
    QString appDataDir;

private:
    QString previousDir;
};

// The line without its time stamp "dd-MM hh:mm:ss "; empty when it has none.
QString withoutTimeStamp(const QString &line);
bool hasTimeStamp(const QString &line);
