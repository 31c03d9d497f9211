/*
 * Puts each debug server test on empty settings and folders and gives it helpers to drive a
 * window. A test stores its settings first and then calls makeWindow(), which hands the window the
 * fake adapters. viewLines() and setScrollToBottom() find widgets by object name, so those names
 * must match the window's.
 */
#include "tests/debugserver/debugservertest.h"

#include "frame/tarnconfig.h"
#include "platform/net/fakenetadapterprovider.h"
#include "debugserver/debugserverconstants.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTextEdit>
#include <QUdpSocket>

void DebugServerTest::SetUp()
{
    NetworkIsolatedTest::SetUp();
    // Both names must be set before QSettings() and writableLocation() are used, which build their
    // paths from them; otherwise the clearing below would hit another store and folder.
    QCoreApplication::setOrganizationName("Velkor");
    QCoreApplication::setApplicationName("Tarn");
    QSettings().clear();
    TarnConfig::resetOverrides();
    ASSERT_TRUE(workDir.isValid());
    previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    appDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(appDataDir).removeRecursively();
}

void DebugServerTest::TearDown()
{
    // Leaves the temporary folder before workDir's destructor removes it.
    QDir::setCurrent(previousDir);
    QSettings().clear();
    TarnConfig::resetOverrides();
}

std::unique_ptr<FakeNetAdapterProvider> DebugServerTest::adapters()
{
    auto fake = std::make_unique<FakeNetAdapterProvider>();
    fake->adapters.append(FakeNetAdapterProvider::makeAdapter("lo-test", "Test adapter", loopbackAddress(1)));
    fake->adapters.append(FakeNetAdapterProvider::makeAdapter("lo-second", "Second adapter", loopbackAddress(2)));
    NetAdapter bare = FakeNetAdapterProvider::makeAdapter("no-addr", "Adapter without address", QString());
    bare.ipAddress.clear();
    fake->adapters.append(bare);
    return fake;
}

void DebugServerTest::chooseTestAdapter()
{
    QSettings settings;
    settings.setValue(SetDbgUdpListenAdapterIntf, "Test adapter");
    settings.setValue(SetDbgUdpListenAdapterName, "lo-test");
}

std::unique_ptr<VlkKlDbgSrvMwnd> DebugServerTest::makeWindow(const QStringList &arguments)
{
    return std::make_unique<VlkKlDbgSrvMwnd>(arguments, adapters());
}

quint16 DebugServerTest::freeUdpPort(const QHostAddress &address)
{
    QUdpSocket probe;
    // Port 0 lets the system pick a free port, read while the probe is still bound. The probe's
    // destructor releases it, so nothing reserves it until the caller's server binds; 0 means the
    // bind failed.
    return probe.bind(address, 0) ? probe.localPort() : 0;
}

quint16 DebugServerTest::freeTcpPort(const QHostAddress &address)
{
    QTcpServer probe;
    return probe.listen(address, 0) ? probe.serverPort() : 0;
}

QStringList DebugServerTest::viewLines(VlkKlDbgSrvMwnd &window)
{
    const QString text = window.findChild<QTextEdit *>("teDebugSrv")->toPlainText();
    // Splitting an empty text would give one empty line, so an empty view is answered with an
    // empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void DebugServerTest::setScrollToBottom(VlkKlDbgSrvMwnd &window, bool on)
{
    window.findChild<QCheckBox *>("cbToBottom")->setChecked(on);
}

QString DebugServerTest::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void DebugServerTest::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

bool hasTimeStamp(const QString &line)
{
    static const QRegularExpression stamp(QStringLiteral("\\A\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    return stamp.match(line).hasMatch();
}

QString withoutTimeStamp(const QString &line)
{
    // The stamp takes 15 characters (5 + space + 8 + space): "03-11 09:05:07 hello" gives "hello".
    return hasTimeStamp(line) ? line.mid(15) : QString();
}
