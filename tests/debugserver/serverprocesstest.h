#pragma once
// The built VlkKlDebugServer as a separate process, with a private home (settings store,
// application-data folder) on the offscreen platform, and plain blocking peers for floods.
#include "tests/support/networkisolation.h"
#include "tests/support/rawtcpclient.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class DebugServerProcessTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QString program();
    QString dataDir() const { return home.path() + "/data/Velkor/Tarn"; }
    QString log() const;
    bool waitForBanner();
    bool waitForLog(const QString &text, int ms = 5000);
    QVariant stored(const QString &key) const;
    void store(const QString &key, const QVariant &value) const;
    // The UDP listener and the CLI server bind only to a chosen adapter's address.
    void chooseLoopbackAdapter() const;

    static quint16 freeUdpPort();
    static quint16 freeTcpPort();

    // Resident memory of the first process, in bytes; CPU time it has used, in ms.
    qint64 residentBytes() const;
    qint64 cpuMs() const;

    QTemporaryDir home;
    QString logPath;
    QProcess first, second;
};
