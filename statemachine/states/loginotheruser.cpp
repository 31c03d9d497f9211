/*
 * Waits while another user holds the selected unit's login, asking for its system settings until
 * the login flag reads clear. A single-shot timer drives this: each timeout sends one request and
 * arms the next, answered or not. Replies come in separately through the endpoint's signal, and
 * the first that shows the flag clear stops the timer and posts LoggedIn_0.
 */
#include "statemachine/states/loginotheruser.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/login/unitlogin.h"

#include <QHostAddress>

// onEntry leaves the count as it is, so the number on the status line can run on from an earlier
// visit.
int LoginOtherUser::otherUserPollCount = 0;

LoginOtherUser::LoginOtherUser(QState *parent)
    : TarnState(QStringLiteral("LoginOtherUser"), parent)
{
    _pollTimer.setSingleShot(true);
    connect(&_pollTimer, &QTimer::timeout, this, &LoginOtherUser::loginStatusTimeout);
}

LoginOtherUser::~LoginOtherUser() = default;

void LoginOtherUser::onEntry(QEvent *)
{
    enterCommon(app_d());
    _released = false;
    _klnBp = _session ? _session->klnBp : nullptr;
    const QString unitIp = _session ? _session->selectedIp : QString();
    qCDebug(app_d).noquote() << logPrefix("onEntry") << "ip=" << unitIp;
    if (_klnBp) {
        _klnBp->unitAddress = QHostAddress(unitIp);
        // Undone in onExit; a connection left over would call the slot twice per reply on the next
        // visit.
        connect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &LoginOtherUser::systemSettingsFromDeviceRcvd);
    }
    // The first request goes out at the first poll, not now.
    _pollTimer.start(TarnConfig::scaledMs(pollMs));
}

void LoginOtherUser::onExit(QEvent *)
{
    _pollTimer.stop();
    if (_klnBp)
        disconnect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &LoginOtherUser::systemSettingsFromDeviceRcvd);
    exitCommon(app_d());
}

void LoginOtherUser::loginStatusTimeout()
{
    const int length = klcpKeyValPutSettingsSystem(_packet, 0);
    ++otherUserPollCount;
    qCDebug(app_d).noquote() << logPrefix("loginStatusTimeout") << "poll" << otherUserPollCount;
    if (_mainWnd)
        _mainWnd->statusMessage(
            QStringLiteral("%1. %2").arg(otherUserPollCount).arg(tr("Other user logged in, check login ...")), false,
            true);
    if (!_klnBp)
        qCCritical(app_d).noquote() << logPrefix("loginStatusTimeout") << "no endpoint, nothing sent";
    else if (length > 0)
        _klnBp->sendMessage(_packet, length, false);
    else
        qCCritical(app_d).noquote() << logPrefix("loginStatusTimeout") << "Error! cannot build GET_SYSTEM";
    // Armed even when nothing was sent: the timer is single-shot, so polling would end here
    // otherwise.
    _pollTimer.start(TarnConfig::scaledMs(pollMs));
}

void LoginOtherUser::systemSettingsFromDeviceRcvd(uint8_t *data)
{
    // The answer to an earlier poll may still arrive after the release; _released keeps it from
    // posting LoggedIn_0 twice.
    if (!data || _released)
        return;
    if (klcpGetType(data) != TP_SETTINGS || klcpGetSettingsKind(data) != GET_SYSTEM) {
        qCDebug(app_d).noquote() << logPrefix("systemSettingsFromDeviceRcvd") << "ignored"
                                 << KlnBp::describePacket(data);
        return;
    }
    if (klcpKeyValGetSettingsSystem(data) < 0) {
        qCCritical(app_d).noquote() << logPrefix("systemSettingsFromDeviceRcvd") << "Error! system settings refused";
        return;
    }
    const SchemaEntry *entry = nullptr;
    quint8 loginActive = 0;
    // Needs the reply taken in just above. A flag that cannot be read counts as held, so polling
    // goes on.
    if (!getUint8Setting(keyLoginActive, entry, loginActive) || loginFlagHeld(loginActive))
        return;
    _released = true;
    _pollTimer.stop();
    post(LoggedIn_0, true);
}
