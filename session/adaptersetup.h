#pragma once
// The outside DHCP server on the unit network and the adapter address it needs: while
// the server runs the chosen adapter carries 169.254.1.1, and the adapter's own
// configuration (kept here and in the persistent settings) is brought back when it stops.
#include <QObject>
#include <QString>
#include <QVariantMap>

class ChosenAdapter;
class QProcess;

class AdapterSetup : public QObject
{
    Q_OBJECT

public:
    explicit AdapterSetup(QObject *parent = nullptr);
    ~AdapterSetup() override;

    // The chosen adapter (not owned); null until the adapter dialog exists.
    void setAdapter(ChosenAdapter *adapter) { chosenAdapter = adapter; }

    // Settles the server's files in the application-data folder and places a copy of the
    // server program there (an existing copy is kept).
    void placeDhcpServer(const QString &applDataDir);

    void saveOriginalAdapterSettings();
    bool setAdapterStatic(bool restore, bool fromSettings);
    bool setAdapterDhcp(bool restore, bool fromSettings);
    void startDhcpServer();
    // Without a running server nothing happens; else the server is ended and, unless the
    // desktop session ends, the adapter gets its own configuration back.
    void stopDhcpServer();

    QString applDataDir;
    QString dhcpSrvExe;
    QString dhcpSrvIniFile;
    QProcess *dhcpSrvProcess = nullptr; // the running server, null when none runs
    // The chosen adapter's own configuration, kept while the DHCP server has changed it.
    QString ethOrgName;
    QString ethOrgNetShName;
    bool ethOrgDhcp = false;
    QString ethOrgIpAddr;
    QString ethOrgBcstAddr;
    QString ethOrgGwAddr;
    bool sessionEnding = false; // the desktop session is ending

private:
    QString logPrefix(const char *method) const;
    // Writes the values into the persistent settings; the log says when they are not kept.
    void keep(const QVariantMap &values);

    ChosenAdapter *chosenAdapter = nullptr;
};
