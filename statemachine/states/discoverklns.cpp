/*
 * Keeps unit discovery going while the network is usable: entry creates the endpoint and gives the
 * schema table to the store, and broadcasts then go out on the session's signal or when the
 * watchdog has seen none since its last tick. Both ways run through startDiscovery, which sends
 * only while WaitSelectKLN is the active state. The two static counters are how the watchdog
 * notices broadcasts. Exit stops the timer and deletes the endpoint.
 */
#include "statemachine/states/discoverklns.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/chosenadapter.h"
#include "session/unitsession.h"
#include "store/dbschema.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTimer>

int DiscoverKLNs::discoveryCount = 0;
int DiscoverKLNs::lastDiscoveryCount = 0;

namespace {

// The library is looked for in the program's own folder only, never on the search path,
// and is resolved once per process: it is never unloaded, so its tables stay valid.
DiscoverKLNs::SchemaLibFn resolveSchemaLib(const QString &prefix)
{
    static bool resolved = false;
    static DiscoverKLNs::SchemaLibFn function = nullptr;
    if (resolved)
        return function;
    // Set before the load is tried, so a failure is remembered too: later calls return null
    // without trying again.
    resolved = true;

    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libklnschemas.so"));
    if (!library.load()) {
        qCCritical(app_d).noquote() << prefix << library.errorString();
        return nullptr;
    }
    qCDebug(app_d).noquote() << prefix << "library loaded";
    function = reinterpret_cast<DiscoverKLNs::SchemaLibFn>(library.resolve("schemaLib"));
    if (function)
        qCDebug(app_d).noquote() << prefix << "Successfully resolved schemaLib function";
    else
        qCCritical(app_d).noquote() << prefix << "Failed to load dynamic schemaLib function";
    return function;
}

} // namespace

DiscoverKLNs::DiscoverKLNs(QState *parent)
    : TarnState(QStringLiteral("DiscoverKLNs"), parent)
    , _watchdog(new QTimer(this))
{
    qCDebug(app_d).noquote() << logPrefix("DiscoverKLNs");
    _schemaLib = resolveSchemaLib(logPrefix("DiscoverKLNs"));
    connect(_watchdog, &QTimer::timeout, this, &DiscoverKLNs::checkStartDiscovery);
}

DiscoverKLNs::~DiscoverKLNs()
{
    qCDebug(app_d).noquote() << logPrefix("~DiscoverKLNs");
}

bool DiscoverKLNs::watchdogActive() const
{
    return _watchdog->isActive();
}

void DiscoverKLNs::setSchemaType(quint8 schemaType)
{
    _schemaType = schemaType;
    altSettingsSetSchemaType(schemaType);
}

void DiscoverKLNs::onEntry(QEvent *)
{
    discoveryCount = 0;
    _discoveryOn = true;
    enterCommon(app_d());
    // The unique connection keeps a second entry from making each signal broadcast twice.
    if (_session)
        connect(_session, &UnitSession::startDiscoveryBroadcast, this, &DiscoverKLNs::startDiscovery,
                Qt::UniqueConnection);

    delete _klnBp;
    _klnBp = nullptr;
    ChosenAdapter *adapter = _session ? _session->adapter() : nullptr;
    if (adapter)
        _klnBp = _session->createEndpoint(adapter->adapterBroadcastAddr(), adapter->adapterIpAddress(), this);
    else
        qCWarning(app_d).noquote() << logPrefix("onEntry") << "no network interface chosen, no endpoint";

    // One timer, restarted per entry, so entering again never adds a second check cycle.
    _watchdog->start(TarnConfig::scaledMs(watchdogMs));

    if (_schemaLib) {
        uint16_t count = 0;
        // When the library returns no table, the store is left with the one it has.
        if (const SchemaEntry *table = _schemaLib(1, &count))
            altSettingsSetSchemaTable(table, count);
    }
}

void DiscoverKLNs::onExit(QEvent *)
{
    _discoveryOn = false;
    _watchdog->stop();
    delete _klnBp; // its destructor clears the session's klnBp
    _klnBp = nullptr;
    if (_session)
        disconnect(_session, &UnitSession::startDiscoveryBroadcast, this, &DiscoverKLNs::startDiscovery);
    exitCommon(app_d());
}

void DiscoverKLNs::startDiscovery()
{
    if (!_discoveryOn || !_session)
        return;
    // No broadcast while a unit is being logged in to, edited, updated or programmed.
    if (!_session->activeState || _session->activeState->objectName() != QLatin1String("WaitSelectKLN"))
        return;
    if (!_klnBp)
        return;
    qCDebug(app_d).noquote() << logPrefix("startDiscovery");
    _klnBp->broadcastDiscovery();
    ++discoveryCount;
}

void DiscoverKLNs::checkStartDiscovery()
{
    if (!_discoveryOn)
        return;
    // With both counts at 3, the count drops to 2 and a broadcast brings it back to 3, so the next
    // tick finds them equal and sends again. If startDiscovery declines, the count stays at 2; the
    // next tick only notes the 2, and the one after that tries again.
    if (discoveryCount == lastDiscoveryCount) {
        // Nothing broadcast since the last check; startDiscovery counts the 1 back when it sends.
        --discoveryCount;
        startDiscovery();
    } else {
        lastDiscoveryCount = discoveryCount;
    }
}

void DiscoverKLNs::removeFileLater(int delayMs)
{
    if (_tempFile.isEmpty())
        return;
    // The path is captured by value, so a copy that has replaced it by then fails the comparison
    // and stays. With this object as context, the call lapses if the state is destroyed first.
    QTimer::singleShot(delayMs, this, [this, copy = _tempFile] {
        if (_tempFile == copy)
            removeFile();
    });
}

void DiscoverKLNs::removeFile()
{
    if (_tempFile.isEmpty())
        return;
    // The path is forgotten only once the file is gone; after a failure it is kept, so a later
    // call can try again.
    if (QFile::remove(_tempFile))
        _tempFile.clear();
    else
        qCWarning(app_d).noquote() << logPrefix("removeFile") << "cannot delete" << _tempFile;
}
