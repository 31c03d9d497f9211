#pragma once
// Pieces shared by the endpoint tests: a stand-in main window, per-process loopback
// addresses, a log capture, and a fixture with the tool's settings image, a running
// simulated unit and the endpoint's signals recorded.
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "endpoint/klnbp.h"
#include "endpoint/klnbphost.h"
#include "tests/support/simunitprocess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The stand-in for the main window: object name "TarnMain", the host interface, and the
// two slots the endpoint connects to by signature.
class FakeMainWindow : public QObject, public KlnBpHost
{
    Q_OBJECT

public:
    struct Offer
    {
        QString locName, type, serial, ip, mac, port;
        bool passwdNeeded = false;
        DbStatus dbStatus = 0;
    };

    explicit FakeMainWindow(const QString &adapterAddress, QObject *parent = nullptr);

    KlnBp *currentKlnBp() const override { return klnBp; }
    void setCurrentKlnBp(KlnBp *endpoint) override { klnBp = endpoint; }
    QString adapterIpAddress() override { return adapterAddress; }
    quint16 unitResponseTimeout() const override { return responseTimeout; }
    quint16 sendPort() const override { return unitPort; }
    UnitSockets *unitSockets() override { return keptSockets; }
    QString loginRefusal(const QString &mac, const uint8_t *) const override
    {
        askedFor = mac;
        return refusal;
    }

    KlnBp *klnBp = nullptr;
    QString adapterAddress;
    quint16 responseTimeout = 10000;
    quint16 unitPort = KLCP_SEND_PORT; // where the endpoint sends to the units
    UnitSockets *keptSockets = nullptr; // null: each endpoint holds its own
    QString refusal;                    // what the session answers the gate; empty: the login is held
    mutable QString askedFor;           // the unit the gate asked about last
    QList<Offer> offers;
    int checkDialersCalls = 0;

public slots:
    void dialerDiscovered(QString &locName, QString &type, QString &serial, QString &ip, QString &mac,
                          QString &port, bool passwdNeeded, DbStatus dbStatus);
    void startCheckDialersTmr();
};

// The tests capture the log with the shared fixture.
using tarntest::LogCapture;

// The packets an endpoint dispatched, copied during the signal.
struct DispatchRecorder
{
    void attach(KlnBp *endpoint);
    QList<QByteArray> settings;
    QList<QByteArray> responses;
    QList<QByteArray> updates;
};

class KlnBpTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulated unit at unitAddress with the extra options.
    bool startUnit(const QStringList &options = {});
    // A new endpoint as a child of a state under the main window.
    KlnBp *createEndpoint();
    // Waits until the endpoint has dispatched packets (settings, responses or offers).
    bool waitForSettings(int count, int timeoutMs = 5000);
    bool waitForResponses(int count, int timeoutMs = 5000);
    bool waitForOffers(int count, int timeoutMs = 5000);

    QString toolAddress;
    QString unitAddress;
    QString foreignAddress;
    QString catcherAddress; // a further address for the tests' own sockets
    QTemporaryDir imageDir;
    std::unique_ptr<FakeMainWindow> mainWindow;
    QObject *owningState = nullptr;
    KlnBp *endpoint = nullptr;
    DispatchRecorder dispatched;
    SimUnitProcess unit;
};

// Packets as the tests need them, addressed to `to` (the destination field) and scrambled
// when the scrambling flag is on, as every builder does.
QByteArray responsePacket(const QString &to, uint8_t code);
QByteArray getSettingsRequest(const QString &to, uint8_t kind);
// The inet_addr value of a dotted address.
quint32 inetValue(const QString &address);
