/*
 * Chooses on entry by the adapter's DHCP flag: a DHCP adapter posts InterfaceIsDhcp at once, while
 * a static one gets an endpoint and a single-shot timer that drives startDiscovery. Each step
 * either finds a unit in the session's dialerList and posts KlnViaDhcpDiscoverd, or broadcasts and
 * arms the timer again, so the polling ends with the first hit. Leaving the state stops the timer.
 */
#include "statemachine/states/checkstaticinterface.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/chosenadapter.h"
#include "session/sessionui.h"
#include "session/unitsession.h"

#include <QTimer>

namespace {
constexpr int firstStepMs = 1000;
constexpr int stepMs = 3000;
}

CheckStaticInterface::CheckStaticInterface(QState *parent)
    : TarnState(QStringLiteral("CheckStaticInterface"), parent)
    , _stepTimer(new QTimer(this))
{
    qCDebug(app_d).noquote() << logPrefix("CheckStaticInterface");
    _stepTimer->setSingleShot(true);
    connect(_stepTimer, &QTimer::timeout, this, &CheckStaticInterface::startDiscovery);
}

CheckStaticInterface::~CheckStaticInterface()
{
    qCDebug(app_d).noquote() << logPrefix("~CheckStaticInterface");
}

void CheckStaticInterface::onEntry(QEvent *)
{
    enterCommon(app_d());
    _klnBp = nullptr;
    if (!_session)
        return;
    ChosenAdapter *adapter = _session->adapter();
    if (!adapter) {
        // Nothing to search on; a new adapter choice leaves the set-up.
        qCWarning(app_d).noquote() << logPrefix("onEntry") << "no network interface chosen";
        return;
    }
    if (adapter->adapterDhcpEnabled()) {
        if (_mainWnd)
            _mainWnd->statusMessage(tr("Detected DHCP network interface adapter."), false, true);
        post(InterfaceIsDhcp, true);
        return;
    }
    // An endpoint the session already has is used as it is; a new one is created with this state
    // passed along, and onExit tells the two apart by their parent.
    _klnBp = _session->klnBp;
    if (!_klnBp)
        _klnBp = _session->createEndpoint(adapter->adapterBroadcastAddr(), adapter->adapterIpAddress(), this);
    if (_mainWnd)
        _mainWnd->statusMessage(tr("Detected STATIC network interface adapter."), false, true);
    _stepTimer->start(TarnConfig::scaledMs(firstStepMs));
}

void CheckStaticInterface::startDiscovery()
{
    qCDebug(app_d).noquote() << logPrefix("startDiscovery") << "klnBp=" << static_cast<void *>(_klnBp);
    if (!_klnBp || !_session)
        return;
    // The list is looked at before sending. Unscaled, the steps fall 1 s, 4 s and 7 s after entry,
    // so a unit answering the first broadcast is noticed at 4 s.
    if (_session->dialerList.count() > 0) {
        if (_mainWnd)
            _mainWnd->statusMessage(tr("OK found dialer."), false, true);
        post(KlnViaDhcpDiscoverd, true);
        return;
    }
    _klnBp->broadcastDiscovery();
    _stepTimer->start(TarnConfig::scaledMs(stepMs));
}

void CheckStaticInterface::onExit(QEvent *)
{
    _stepTimer->stop();
    exitCommon(app_d());
    if (_session)
        _session->klnBp = nullptr;
    // Only an endpoint of our own is ours to delete; one taken over from the session may
    // belong to another state (whose exit deletes it).
    if (_klnBp && _klnBp->parent() == this)
        delete _klnBp;
    _klnBp = nullptr;
}
