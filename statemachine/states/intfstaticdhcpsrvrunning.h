#pragma once
// Gives the adapter 169.254.1.1, starts the outside DHCP server, broadcasts three
// discoveries and then watches the server's file for a lease.
#include "statemachine/tarnstate.h"

#include <QPointer>

#include <QStringList>

class KlnBp;
class QTimer;

class IntfStaticDhcpSrvRunning : public TarnState
{
    Q_OBJECT

public:
    explicit IntfStaticDhcpSrvRunning(QState *parent);
    ~IntfStaticDhcpSrvRunning() override;

    // The 17 lines written to the server's file on entry.
    static QStringList dhcpSrvIniLines();
    // Arms a lease check while the lease watch exists (nothing calls it).
    void restartLeaseCheck();

    KlnBp *endpoint() const { return _klnBp; }
    int discoverCount() const { return _discoverCount; }
    int leaseCheckCount() const { return _leaseCheckCount; }
    bool leaseWatchActive() const;

public slots:
    void checkIpAddressDiscoverd();
    void startDiscovery();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    KlnBp *_klnBp = nullptr;
    // Owned for the state's life and stopped on exit, so nothing armed during one entry
    // runs after it.
    QTimer *_discoveryTimer = nullptr;
    QTimer *_leaseTimer = nullptr;
    QPointer<QObject> _msgDialog; // the lease-watch notice; parentless, owned by the state
    bool _inState = false; // lease checks re-arm themselves only from entry to exit
    int _leaseCheckCount = 0;
    int _discoverCount = 0;
};
