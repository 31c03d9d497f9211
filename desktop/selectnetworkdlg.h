#pragma once
// The network adapter dialog: lets the user choose the adapter on which Tarn looks for
// units, remembers the choice across runs and keeps the chosen adapter's record (names,
// IPv4 address, broadcast, gateway, DHCP flag, link state). It re-reads the adapters
// every 5 seconds and signals when the chosen adapter's link is down.
#include "platform/net/netadapter.h"
#include "session/chosenadapter.h"

#include <QDialog>
#include <QNetworkInterface>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

class NetAdapterProvider;
class QTimer;

namespace Ui {
class SelectNetworkDlg;
}

class SelectNetworkDlg : public QDialog, public ChosenAdapter
{
    Q_OBJECT

public:
    // Reads the system's adapters.
    explicit SelectNetworkDlg(QWidget *parent = nullptr);
    // Reads the adapters from `provider` (tests).
    explicit SelectNetworkDlg(std::unique_ptr<NetAdapterProvider> provider, QWidget *parent = nullptr);
    ~SelectNetworkDlg() override;

    QString ipAddress();
    bool isDhcpEnabled();
    QString gatewayAddress();
    bool isCableConnected();

    // The chosen adapter as the session and the network set-up read it.
    QString adapterDescription() const override { return nwIntf; }
    QString adapterNetShName() const override { return netShName; }
    QString adapterBroadcastAddr() const override { return broadcastAddr; }
    QString adapterIpAddress() override { return ipAddress(); }
    QString adapterGatewayAddress() override { return gatewayAddress(); }
    bool adapterDhcpEnabled() override { return isDhcpEnabled(); }
    bool adapterCableConnected() override { return isCableConnected(); }
    void refreshAdapter(bool force) override { refreshIfIdle(force); }

    // Refreshes unless the user is in the middle of choosing an adapter.
    void refreshIfIdle(bool force);
    void refreshAdapters(bool force);
    void setCurrentInterface();
    // The two adapter lists: the one the list box shows (addresses, gateway, DHCP) and
    // the one the link state comes from. Each reads the adapters afresh.
    void setWinApiAdapterInfo(bool print);
    void setWinApiAdapterAddresses(bool print);
    void printNwIntf();

    QNetworkInterface networkInterface;
    QString nwIntf;       // description of the chosen adapter; empty: none chosen
    QString netShName;    // friendly name of the chosen adapter
    QString nwIntfName;   // system name of the chosen adapter
    QString broadcastAddr;

signals:
    void selNwCableDisconnected();
    void selNwInterfaceChanged();

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_cmbNetworkIntf_activated(int index);
    void on_cmbNetworkIntf_currentIndexChanged(int index);
    void on_cmbNetworkIntf_activated(const QString &text);
    void checkCableConnectedTo();

private:
    // One read of the adapters; a refresh fills both lists from the same read.
    struct AdapterRead
    {
        bool ok = false;
        QVector<NetAdapter> adapters;
        QString error;
    };
    AdapterRead readAdapters() const;
    void applyAdapterInfo(const AdapterRead &read, bool print);
    void applyAdapterAddresses(const AdapterRead &read, bool print);

    void construct();
    void startCableTimer();
    QString logPrefix(const char *method) const;
    void logAdapterInfoEmpty() const;
    static void followChosen(const QVector<NetAdapter> &list, std::optional<NetAdapter> &chosen);
    static const NetAdapter *findByName(const QVector<NetAdapter> &list, const QString &name);

    Ui::SelectNetworkDlg *ui = nullptr;
    std::unique_ptr<NetAdapterProvider> provider;
    // Copies of the last reads, so the chosen entries never point into released data.
    QVector<NetAdapter> adapterInfoList;
    QVector<NetAdapter> adapterAddressesList;
    std::optional<NetAdapter> chosenAdapterInfo;
    std::optional<NetAdapter> chosenAdapterAddresses;
    bool userChoosing = false;
    QTimer *cableTimer = nullptr;
};
