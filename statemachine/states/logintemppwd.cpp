#include "statemachine/states/logintemppwd.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/login/temppasswd.h"
#include "statemachine/login/unitcheck.h"

#include <QHostAddress>

#include <algorithm>
#include <cstring>

LoginTempPwd::LoginTempPwd(QState *parent)
    : TarnState(QStringLiteral("LoginTempPwd"), parent)
    , _guard(QStringLiteral("temporary code"), logPrefix("verifyTempPasswd"))
{
}

LoginTempPwd::~LoginTempPwd() = default;

void LoginTempPwd::onEntry(QEvent *)
{
    enterCommon(app_d());
    _klnBp = _session ? _session->klnBp : nullptr;
    _unitIp = _session ? _session->selectedIp : QString();
    _unitKey = LoginGuard::unitKey(_session ? _session->selectedMac : QString(), _unitIp);
    qCDebug(app_d).noquote() << logPrefix("onEntry") << "ip=" << _unitIp;
    if (_klnBp) {
        _klnBp->unitAddress = QHostAddress(_unitIp);
        connect(_klnBp, &KlnBp::sigResponseRcvd, this, &LoginTempPwd::responseFromDeviceRcvd);
    }

    // Every visit makes a new code, valid for this visit only.
    _codeSent = false;
    _tempPasswd = generateTempPasswd();
    _userTcode = tempPasswdToLetters(_tempPasswd);
    // The code field: the digits as ASCII, then zero bytes; the builder scrambles it.
    uint8_t code[KLCP_TEMPPWD_CODE_SIZE] = {};
    const QByteArray digits = _tempPasswd.toLatin1();
    memcpy(code, digits.constData(), std::min<size_t>(size_t(digits.size()), sizeof code));
    _packetLen = klcpBuildSendTempPwd(_packet, code);
    std::fill(std::begin(code), std::end(code), uint8_t(0));

    if (_mainWnd)
        _mainWnd->statusMessage(tr("Waiting temporary password ..."), false, true);
    if (!_klnBp) {
        qCCritical(app_d).noquote() << logPrefix("onEntry") << "no endpoint, nothing sent";
        return;
    }
    // The user has chosen this road since the unit was read: the code goes to the unit
    // selected alone.
    const QString mac = _session ? _session->selectedMac : QString();
    const QString serial = _session ? _session->dialerList.getSerial(mac) : QString();
    _check.start(_klnBp, mac.isEmpty() ? unitidentity::Identity() : unitidentity::ofSelected(mac, serial),
                 [this](const QString &why) { unitChecked(why); });
}

void LoginTempPwd::unitChecked(const QString &why)
{
    if (!why.isEmpty()) {
        qCCritical(app_d).noquote() << logPrefix("unitChecked") << "another unit answers:" << why;
        _tempPasswd.clear();
        _userTcode.clear();
        if (_session)
            _session->loginRefused(why);
        post(StartNewDiscover, true, _unitIp);
        return;
    }
    // Another tool may hold the unit (it logged in while this login waited for a password):
    // the code goes only to a unit whose flag is clear.
    readFlagThen(tr("the temporary password"), [this] { sendCode(); });
}

void LoginTempPwd::sendCode()
{
    // Asked again until the unit has it (compared again before each repeat); a unit that
    // does not take it ends the login with the reason said.
    if (_klnBp) {
        const QString mac = _session ? _session->selectedMac : QString();
        const QString serial = _session ? _session->dialerList.getSerial(mac) : QString();
        _ask.ask(_klnBp, QByteArray(reinterpret_cast<const char *>(_packet), _packetLen),
                 [this](uint8_t *) { qCDebug(app_d).noquote() << logPrefix("unitChecked") << "the unit took the code"; },
                 [this](const QString &why) { codeNotTaken(why); }, unitidentity::ofSelected(mac, serial));
        // The unit may change while the user waits for the code: what follows reads it again.
        _klnBp->writeGate.revoke("the login waits for the user's temporary code");
        _codeSent = true;
    }
}

void LoginTempPwd::codeNotTaken(const QString &why)
{
    qCCritical(app_d).noquote() << logPrefix("codeNotTaken") << "Error! the temporary code did not reach the unit:" << why;
    _tempPasswd.clear();
    _userTcode.clear();
    if (_session)
        _session->unitGivenUp(tr("the temporary password"), why);
    post(StartNewDiscover, true, _unitIp);
}

void LoginTempPwd::onExit(QEvent *)
{
    _check.stop();
    _ask.stop();
    _flagRead.stop();
    _codeSent = false;
    if (_klnBp)
        disconnect(_klnBp, &KlnBp::sigResponseRcvd, this, &LoginTempPwd::responseFromDeviceRcvd);
    // A code outlives its visit nowhere: handed in later, it would let a login through
    // that it was never made for.
    _tempPasswd.clear();
    _userTcode.clear();
    exitCommon(app_d());
}

bool LoginTempPwd::verifyTempPasswd(const QString &code)
{
    return tryTempPasswd(code) == LoginTry::Accepted;
}

LoginTry LoginTempPwd::tryTempPasswd(const QString &code, const std::function<void(LoginTry)> &whenChecked)
{
    // Outside a visit there is no code to compare with, and nothing to count; nor while the
    // flag is read for a code handed in before.
    const LoginTry verdict = _tempPasswd.isEmpty() || _flagRead.running()
        ? LoginTry::Refused
        : _guard.attempt(_unitKey, [&] { return code == _tempPasswd; });
    qCDebug(app_d).noquote() << logPrefix("verifyTempPasswd") << (verdict == LoginTry::Accepted ? "match" : "no match");
    if (verdict != LoginTry::Accepted)
        return verdict;
    readFlagThen(
        tr("the temporary password"),
        [this, whenChecked] {
            if (whenChecked)
                whenChecked(LoginTry::Accepted);
            post(LoginTempPwdOk, true);
        },
        [whenChecked] {
            if (whenChecked)
                whenChecked(LoginTry::NotYet);
        });
    return whenChecked ? LoginTry::Checking : verdict;
}

void LoginTempPwd::readFlagThen(const QString &step, std::function<void()> whenClear, std::function<void()> whenNot)
{
    uint8_t request[KLCP_MAX_PACKET_SIZE] = {};
    const int length = _klnBp ? klcpKeyValPutSettingsSystem(request, 0) : 0;
    const QString mac = _session ? _session->selectedMac : QString();
    const QString serial = _session ? _session->dialerList.getSerial(mac) : QString();
    const auto endLogin = [this, whenNot](bool otherUser) {
        _tempPasswd.clear();
        _userTcode.clear();
        if (whenNot)
            whenNot();
        if (otherUser) {
            if (_mainWnd)
                _mainWnd->statusMessage(tr("Other user logged in ..."), false, true);
            post(LoggedIn_1, true);
        } else {
            post(StartNewDiscover, true, _unitIp);
        }
    };
    if (length <= 0) {
        qCCritical(app_d).noquote() << logPrefix("readFlagThen") << "Error! cannot ask for the login flag";
        if (_session)
            _session->unitGivenUp(step, tr("its login flag cannot be read"));
        endLogin(false);
        return;
    }
    // Its answer lets the code or the session through to the unit selected: asked of that unit
    // alone, compared right before (the user may have waited long), and kept in no image.
    UnitAsk::Bounds bounds;
    bounds.compared = true;
    _flagRead.ask(
        _klnBp, QByteArray(reinterpret_cast<const char *>(request), length),
        [this, endLogin, whenClear = std::move(whenClear)](uint8_t *reply) {
            if (unitcheck::flagReadClear(_klnBp, reply)) {
                whenClear();
                return;
            }
            qCWarning(app_d).noquote() << logPrefix("readFlagThen")
                                       << "another user holds the unit's login (or its flag cannot be read)";
            if (_session)
                _session->otherUserLoggedIn = true;
            endLogin(true);
        },
        [this, step, endLogin](const QString &why) {
            if (_session && _flagRead.otherUnitAnswered())
                _session->loginRefused(why);
            else if (_session)
                _session->unitGivenUp(step, why);
            endLogin(false);
        },
        unitidentity::ofSelected(mac, serial), bounds);
}

void LoginTempPwd::responseFromDeviceRcvd(uint8_t *)
{
    // The unit's answer to the code changes nothing.
    qCDebug(app_d).noquote() << logPrefix("responseFromDeviceRcvd");
}
