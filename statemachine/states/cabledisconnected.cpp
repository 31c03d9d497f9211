/*
 * Waits for the link by looking at the adapter again and again. onEntry() opens the notice and
 * starts the first wait; checkCable() then either posts CableConnected or starts the next wait,
 * and onExit() stops the timer and removes the notice.
 */
#include "statemachine/states/cabledisconnected.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/chosenadapter.h"
#include "session/sessionui.h"
#include "session/unitsession.h"

#include <QTimer>

namespace {
constexpr int pollMs = 1000;
}

CableDisconnected::CableDisconnected(QState *parent)
    : TarnState(QStringLiteral("CableDisconnected"), parent)
    , _pollTimer(new QTimer(this))
{
    qCDebug(app_d).noquote() << logPrefix("CableDisconnected");
    // The next wait starts only when a check has ended, so checks cannot pile up behind a slow
    // refresh.
    _pollTimer->setSingleShot(true);
    connect(_pollTimer, &QTimer::timeout, this, &CableDisconnected::checkCable);
}

CableDisconnected::~CableDisconnected()
{
    qCDebug(app_d).noquote() << logPrefix("~CableDisconnected");
    if (_msgDialog)
        _msgDialog->deleteLater();
}

bool CableDisconnected::isPolling() const
{
    return _pollTimer->isActive();
}

void CableDisconnected::onEntry(QEvent *)
{
    enterCommon(app_d());
    if (_mainWnd && !_msgDialog)
        _msgDialog = _mainWnd->openInfoWindow(tr("Network cable not connected !"));
    _pollTimer->start(TarnConfig::scaledMs(pollMs));
}

void CableDisconnected::checkCable()
{
    // With no session or no adapter the state keeps polling, as it does with the cable out.
    ChosenAdapter *adapter = _session ? _session->adapter() : nullptr;
    if (adapter) {
        adapter->refreshAdapter(true);
        if (adapter->adapterCableConnected()) {
            qCDebug(app_d).noquote() << logPrefix("checkCable") << "cable connected";
            post(CableConnected, false);
            return;
        }
    }
    _pollTimer->start(TarnConfig::scaledMs(pollMs));
}

void CableDisconnected::onExit(QEvent *)
{
    _pollTimer->stop();
    // Deleting the object also clears the QPointer, so the next entry opens a new notice and the
    // destructor finds nothing left to delete.
    delete _msgDialog;
    exitCommon(app_d());
}
