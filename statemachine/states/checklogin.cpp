#include "statemachine/states/checklogin.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/states/klnlogin.h"
#include "store/boardflash.h"
#include "store/dbstore.h"
#include "update/versionnumber.h"

#include <QHostAddress>

#include <algorithm>

CheckLogin::CheckLogin(QState *parent)
    : TarnState(QStringLiteral("CheckLogin"), parent)
    , _guard(QStringLiteral("password"), logPrefix("verifyPasswd"))
{
    _respTimer.setSingleShot(true);
    _resendTimer.setSingleShot(true);
    connect(&_respTimer, &QTimer::timeout, this, &CheckLogin::klResponseTimeout);
    connect(&_resendTimer, &QTimer::timeout, this, &CheckLogin::resendAfterRespTimeout);
}

CheckLogin::~CheckLogin() = default;

void CheckLogin::onEntry(QEvent *)
{
    setClaimOut(false);
    _claimSentAt = QTime();
    _claimRepeated = false;
    _countersAtClaimRead = false;
    _countersAtClaim = UnitCounters();
    // A new login holds nothing yet (the road before let its unit go, or ended).
    if (_session)
        _session->dropLogin();
    _passwdKnown = false;
    _unitPasswd.clear();
    nrTo = 0;
    enterCommon(app_d());
    _klnBp = _session ? _session->klnBp : nullptr;
    _unitIp = _session ? _session->selectedIp : QString();
    _unitKey = LoginGuard::unitKey(_session ? _session->selectedMac : QString(), _unitIp);
    qCDebug(app_d).noquote() << logPrefix("onEntry") << "ip=" << _unitIp;
    ++_visit;
    beginOnceLetGo();
}

void CheckLogin::beginOnceLetGo()
{
    // The session before may still compare its unit before it lets it go: the login begins
    // once that is settled, so that neither takes the other's answer, and the unit let go
    // is the one that session held.
    // A release owed to this unit goes first, where its counters allow it.
    if (_session && !unitrelease::pending(_klnBp))
        unitrelease::sendOwed(_klnBp, _session, _session->selectedMac, _unitIp, true);
    if (unitrelease::pending(_klnBp)) {
        QTimer::singleShot(releaseWaitMs, this, [this, visit = _visit] {
            if (visit == _visit && active())
                beginOnceLetGo();
        });
        return;
    }
    if (_klnBp) {
        _klnBp->unitAddress = QHostAddress(_unitIp);
        connect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &CheckLogin::systemSettingsFromDeviceRcvd,
                Qt::UniqueConnection);
        connect(_klnBp, &KlnBp::sigResponseRcvd, this, &CheckLogin::responseFromDeviceRcvd, Qt::UniqueConnection);
    }

    askFixedSettings();
    startRespTimer();
}

void CheckLogin::askFixedSettings()
{
    _packetLen = quint16(klcpKeyValPutSettingsFixed(_packet, 0, "sw_dummy", "sp_dummy", 0, 0, 0));
    _awaiting = Awaiting::FixedSettings;
    showStatus(tr("Wait for fixed settings ..."));
    sendPacket();
}

void CheckLogin::onExit(QEvent *)
{
    ++_visit;
    if (_klnBp) {
        disconnect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &CheckLogin::systemSettingsFromDeviceRcvd);
        disconnect(_klnBp, &KlnBp::sigResponseRcvd, this, &CheckLogin::responseFromDeviceRcvd);
    }
    stopRespTimer();
    _resendTimer.stop();
    _resendCheck.stop();
    // The login ends with its claim unanswered (given up, or left for a search or another
    // unit): the unit may have taken it, but once the road is left nothing tells this Tarn's
    // flag from another tool's, so no release follows. What Tarn knows is said.
    if (_waitLoginAck && _session && !programEnds()) {
        _session->dropLogin();
        _session->ownLoginMayRemain(_session->selectedMac,
                                    tr("its claim of %1 was not answered")
                                        .arg(_claimSentAt.toString(QStringLiteral("HH:mm:ss"))));
    }
    setClaimOut(false);
    _awaiting = Awaiting::Nothing;
    _passwdKnown = false;
    _unitPasswd.clear();
    if (_tryUnderWay)
        endTry(LoginTry::NotYet);
    exitCommon(app_d());
}

void CheckLogin::startRespTimer()
{
    _respTimer.start(TarnConfig::scaledMs(respTimeoutMs));
}

void CheckLogin::stopRespTimer()
{
    _respTimer.stop();
}

KLN_Login *CheckLogin::login() const
{
    return qobject_cast<KLN_Login *>(parentState());
}

void CheckLogin::showStatus(const QString &text)
{
    if (_mainWnd)
        _mainWnd->statusMessage(text, false, true);
}

void CheckLogin::sayOtherUserLoggedIn()
{
    const QString text = tr("Other user logged in ...");
    showStatus(text);
    // The notice stays until the user acts: it says what to do.
    if (_mainWnd)
        _mainWnd->statusNotice(loginRefusedNotice,
                               tr("Other user logged in ...: wait until the other user logs out, or ask them to; "
                                  "then select the dialer again"));
}

void CheckLogin::sendPacket()
{
    if (!_klnBp) {
        qCCritical(app_d).noquote() << logPrefix("sendPacket") << "no endpoint, nothing sent";
        return;
    }
    if (_packetLen == 0)
        return;
    _klnBp->sendMessage(_packet, _packetLen, false);
}

void CheckLogin::systemSettingsFromDeviceRcvd(uint8_t *data)
{
    if (!data)
        return;
    const bool settings = klcpGetType(data) == TP_SETTINGS;
    const uint8_t kind = klcpGetSettingsKind(data);
    const bool fixed = settings && kind == GET_FIXED && _awaiting == Awaiting::FixedSettings;
    const bool system = settings && kind == GET_SYSTEM && _awaiting == Awaiting::SystemSettings;
    const bool counters = _awaiting == Awaiting::Counters && unitcounters::isReply(data);
    if (counters && !programEnds()) {
        replyArrived();
        countersAtClaimRcvd(data);
    } else if ((fixed || system || counters) && programEnds()) {
        // A read for the claim's repeat: the unit may have taken the claim.
        endForExit(_waitLoginAck);
    } else if (fixed) {
        replyArrived();
        fixedSettingsRcvd(data);
    } else if (system) {
        replyArrived();
        systemSettingsRcvd(data);
    } else {
        // A late answer to an earlier request, or another kind of packet.
        qCDebug(app_d).noquote() << logPrefix("systemSettingsFromDeviceRcvd") << "ignored"
                                 << KlnBp::describePacket(data);
    }
}

void CheckLogin::fixedSettingsRcvd(uint8_t *data)
{
    qCDebug(app_d).noquote() << logPrefix("fixedSettingsRcvd");
    _awaiting = Awaiting::Nothing;
    // Another unit may answer at the selected one's address: its settings are never taken
    // into the selected unit's image, nor is it logged in to in its place.
    const QString other = _session ? unitcheck::confirmSelected(_klnBp, data, _session->selectedMac,
                                                                _session->dialerList.getSerial(_session->selectedMac))
                                   : QString();
    if (!other.isEmpty()) {
        refuseOtherUnit(other);
        return;
    }
    // The unit's image starts again from its fixed settings.
    const QByteArray file = _session ? _session->settingsFile.toUtf8() : QByteArray();
    if (file.isEmpty() || !Board_Flash_Open(file.constData(), 1)) {
        qCCritical(app_d).noquote() << logPrefix("fixedSettingsRcvd") << "Error! cannot create the settings image"
                                    << QString::fromUtf8(file);
        giveUpUnit();
        return;
    }
    klcpKeyValGetSettingsFixed(data, 1);
    DbStoreInit(0);

    const quint8 version = getUint8SettingValue(KEY_SETTINGS_VERSION);
    KLN_Login *parent = login();
    const bool loaded = parent && parent->loadSchema(version);
    DbStoreInit(0);
    if (!loaded) {
        giveUpUnit();
        return;
    }
    _packetLen = quint16(klcpKeyValPutSettingsSystem(_packet, 0));
    if (_packetLen == 0) {
        qCCritical(app_d).noquote() << logPrefix("fixedSettingsRcvd") << "Error! cannot build GET_SYSTEM";
        giveUpUnit();
        return;
    }
    _awaiting = Awaiting::SystemSettings;
    showStatus(tr("Wait for loginflag ..."));
    // The response timer armed on entry covers this request too, unless it ran out before
    // this reply came.
    sendPacket();
    if (!_respTimer.isActive())
        startRespTimer();
}

void CheckLogin::replyArrived()
{
    // The claim's own answer, late: nothing is sent again.
    _resendCheck.stop();
    if (_resendTimer.isActive())
        qCDebug(app_d).noquote() << logPrefix("replyArrived") << "late reply, resend dropped";
    _resendTimer.stop();
    nrTo = 0;
}

void CheckLogin::giveUpUnit()
{
    stopRespTimer();
    if (_session)
        _session->locationValid = false;
    post(StartNewDiscover, true, _unitIp);
}

void CheckLogin::refuseOtherUnit(const QString &what)
{
    qCCritical(app_d).noquote() << logPrefix("refuseOtherUnit") << "another unit answers:" << what;
    setClaimOut(false);
    if (_session)
        _session->loginRefused(what);
    giveUpUnit();
    // The unit list still names the unit selected at this address: a new search lists
    // what answers there now.
    if (_session)
        _session->startNewDiscovery();
}

void CheckLogin::systemSettingsRcvd(uint8_t *data)
{
    qCDebug(app_d).noquote() << logPrefix("systemSettingsRcvd");
    // Without the unit's flag and password nothing may be claimed: a reply the store
    // refuses leaves the state waiting, and the time-out rules decide.
    if (klcpKeyValGetSettingsSystem(data) < 0) {
        qCCritical(app_d).noquote() << logPrefix("systemSettingsRcvd") << "Error! system settings refused";
        return;
    }
    const SchemaEntry *entry = nullptr;
    quint8 loginActive = 0;
    quint8 stored[pwdLoginSize] = {};
    if (!getUint8Setting(keyLoginActive, entry, loginActive)
        || !getRawSetting(keyPwdLogin, entry, stored, pwdLoginSize)) {
        qCCritical(app_d).noquote() << logPrefix("systemSettingsRcvd") << "Error! login flag or password unreadable";
        return;
    }
    _awaiting = Awaiting::Nothing;
    _unitPasswd = storedLoginPassword(stored, pwdLoginSize);
    std::fill(std::begin(stored), std::end(stored), quint8(0));
    if (_waitLoginAck) {
        repeatClaim(loginFlagHeld(loginActive));
        return;
    }

    if (loginFlagHeld(loginActive)) {
        // Another tool's, as far as this Tarn can tell: the flag names no owner, and one of
        // this Tarn's own that may be it is only said.
        stopRespTimer();
        sayOtherUserLoggedIn();
        if (_session) {
            _session->otherUserLoggedIn = true;
            _session->loginFlagFoundSet(_session->selectedMac);
        }
        post(LoggedIn_1, true);
        return;
    }
    _passwdKnown = true;
    // Its flag is clear: nothing of this Tarn's is held there (a claim goes out only anew).
    if (_session && !_waitLoginAck)
        _session->ownLoginGone(_session->selectedMac);
    // The unit may have got a password, or lost it, since it was listed: the list says what
    // it asks for now, and a selection of it goes by that.
    if (_session)
        _session->dialerList.setPasswdNeeded(_session->selectedMac, !_unitPasswd.isEmpty());
    if (_tryUnderWay) {
        compareTry();
        return;
    }
    if (!_unitPasswd.isEmpty()) {
        // Only the user's password claims this unit (verifyPasswd); no time-out meanwhile.
        // While the user writes it another unit may come up here: a try reads it again.
        stopRespTimer();
        if (_klnBp)
            _klnBp->writeGate.revoke("the login waits for the user's password");
        return;
    }
    if (!claimLogin(true, false))
        giveUpUnit();
}

void CheckLogin::countersAtClaimRcvd(const uint8_t *data)
{
    _awaiting = Awaiting::Nothing;
    _countersAtClaimRead = true;
    // One that cannot be read leaves the login to be told from the session's first poll on.
    if (!unitcounters::fromReply(data, unitcounters::nowMs(), &_countersAtClaim))
        _countersAtClaim = UnitCounters();
    if (!claimLogin(_claimCommit, _claimPutSystem))
        giveUpUnit();
}

bool CheckLogin::readCountersBeforeClaim()
{
    const bool firstClaim = !_waitLoginAck && !_claimSentAt.isValid();
    const bool given = versionToInt(getQStringSettingValue(KEY_SWVERSION).split(QLatin1Char('.'))) >= klSwVersionLimit;
    if (!firstClaim || !given || _countersAtClaimRead)
        return false;
    const QByteArray request = unitcounters::request();
    if (request.isEmpty() || request.size() > int(sizeof(_packet)))
        return false;
    std::copy(request.cbegin(), request.cend(), reinterpret_cast<char *>(_packet));
    _packetLen = quint16(request.size());
    _awaiting = Awaiting::Counters;
    sendPacket();
    startRespTimer();
    return true;
}

bool CheckLogin::claimLogin(bool commit, bool putSystem)
{
    // Nothing is claimed any more as the program ends.
    if (programEnds()) {
        qCDebug(app_d).noquote() << logPrefix("claimLogin") << "not claimed: the program ends";
        return false;
    }
    _claimCommit = commit;
    _claimPutSystem = putSystem;
    if (readCountersBeforeClaim())
        return true;
    // Uncommitted, the flag still goes out: the store reads the newest value of this key.
    setUint8Setting(keyLoginActive, 1, 255, commit);
    const bool startConfig = !putSystem && getUint8SettingValue(KEY_SETTINGS_VERSION) > 2;
    _packetLen = startConfig ? klcpBuildCommand(_packet, CMD_START_CONFIG)
                             : quint16(klcpKeyValPutSettingsSystem(_packet, 1));
    if (_packetLen == 0) {
        qCCritical(app_d).noquote() << logPrefix("claimLogin") << "Error! cannot build the claim";
        return false;
    }
    qCDebug(app_d).noquote() << logPrefix("claimLogin") << (startConfig ? "CMD_START_CONFIG" : "PUT_SYSTEM");
    // A time-out since the unit was read ended the permit (an answer came only past it): the
    // claim goes once the unit is compared again.
    if (_klnBp && !_klnBp->writeGate.admits(_klnBp->unitAddress))
        claimOnceCompared();
    else
        sendClaim();
    return true;
}

void CheckLogin::sendClaim()
{
    _awaiting = Awaiting::Nothing;
    if (!_waitLoginAck && !_claimSentAt.isValid())
        _claimSentAt = QTime::currentTime();
    if (_session)
        _session->holdLogin(_session->selectedMac);
    setClaimOut(true);
    sendPacket();
    startRespTimer();
    if (_tryUnderWay)
        endTry(LoginTry::Accepted);
}

void CheckLogin::readFlagForRepeat()
{
    // Another engineer who finds the unit free may claim it in the seconds until the repeat:
    // so the flag is read, and the claim repeated, as soon as the claim's answer is overdue,
    // with no resend wait between.
    qCDebug(app_d).noquote() << logPrefix("readFlagForRepeat") << "the claim's answer is overdue";
    // The read is asked again as any read of the login is; the claim's own repeat is counted
    // apart (_claimRepeated).
    nrTo = 0;
    askFixedSettings();
    startRespTimer();
}

void CheckLogin::repeatClaim(bool flagSet)
{
    // A clear flag: the claim never reached the unit. A set one is this Tarn's claim, taken
    // with its answer lost, or another tool's since: nothing the unit says tells them apart,
    // and the claim goes again as it did before this read, so that a lost answer does not
    // leave the unit locked by this Tarn's own login.
    qCDebug(app_d).noquote() << logPrefix("repeatClaim") << "the login flag is" << (flagSet ? "set" : "clear");
    _claimRepeated = true;
    if (!claimLogin(_claimCommit, _claimPutSystem))
        giveUpUnit();
}

void CheckLogin::claimOnceCompared()
{
    // The unit may have restarted as another while an answer was awaited: the claim goes
    // only to the unit read, compared first. Until the comparison's verdict nothing is held
    // (unless a claim went out before), and the comparison has its own time-out.
    stopRespTimer();
    _awaiting = Awaiting::Comparison;
    _resendCheck.start(_klnBp, unitcheck::named(unitidentity::ofImage()), [this](const QString &why) {
        if (programEnds()) {
            endForExit(_waitLoginAck);
        } else if (why.isEmpty()) {
            sendClaim();
        } else if (_resendCheck.unitAnswered()) {
            refuseOtherUnit(why);
        } else {
            // Silent still: as the claim's own time-out would; its resend compares again.
            klResponseTimeout();
        }
    }, 1);
}

void CheckLogin::setClaimOut(bool out)
{
    _waitLoginAck = out;
    if (_session)
        _session->setClaimOutstanding(out);
}

bool CheckLogin::programEnds() const
{
    return _session && (_session->ending || _session->logoutAtClaimAsked());
}

void CheckLogin::endForExit(bool claimMayBeHeld)
{
    qCDebug(app_d).noquote() << logPrefix("endForExit") << "the program ends, claim held:" << claimMayBeHeld;
    stopRespTimer();
    _resendTimer.stop();
    _resendCheck.stop();
    _awaiting = Awaiting::Nothing;
    if (claimMayBeHeld)
        unitrelease::send(_klnBp, getUint8SettingValue(KEY_SETTINGS_VERSION), _session);
    // Settled once the release has gone out: the program may end from here on.
    setClaimOut(false);
    post(StartNewDiscover, true);
}

bool CheckLogin::verifyPasswd(const QString &password)
{
    return tryPasswd(password) == LoginTry::Checking;
}

LoginTry CheckLogin::tryPasswd(const QString &password, const std::function<void(LoginTry)> &whenChecked)
{
    // Before the unit's password is known there is nothing to compare, and nothing to count:
    // the user's password may well be the right one. Nor while a try or a claim is under way.
    if (!_passwdKnown || _tryUnderWay || _waitLoginAck || _awaiting == Awaiting::Comparison) {
        qCDebug(app_d).noquote() << logPrefix("verifyPasswd") << "not compared:"
                                 << (_passwdKnown ? "a try or a claim is under way" : "no password known yet");
        return LoginTry::NotYet;
    }
    if (!_triedNone && _guard.refusesUnseen(_unitKey))
        return LoginTry::TooEarly;
    qCDebug(app_d).noquote() << logPrefix("verifyPasswd") << "the unit is read again for the compare";
    _tryUnderWay = true;
    _triedPasswd = password;
    _whenChecked = whenChecked;
    nrTo = 0;
    askFixedSettings();
    startRespTimer();
    return LoginTry::Checking;
}

LoginTry CheckLogin::tryWithoutPasswd(const std::function<void(LoginTry)> &whenChecked)
{
    _triedNone = true;
    const LoginTry verdict = tryPasswd(QString(), whenChecked);
    if (verdict != LoginTry::Checking)
        _triedNone = false;
    return verdict;
}

void CheckLogin::compareTry()
{
    // Without a password nothing is compared: the unit either asks for none now, or the
    // password is still wanted.
    LoginTry verdict = _triedNone ? (_unitPasswd.isEmpty() ? LoginTry::Accepted : LoginTry::NotYet)
                                  : _guard.attempt(_unitKey, [&] { return _triedPasswd == _unitPasswd; });
    qCDebug(app_d).noquote() << logPrefix("verifyPasswd") << (verdict == LoginTry::Accepted ? "match" : "no match");
    if (verdict == LoginTry::Accepted && !claimLogin(false, true))
        verdict = LoginTry::Refused;
    // Accepted: the try ends once its claim went out (sendClaim).
    if (verdict != LoginTry::Accepted) {
        stopRespTimer();
        endTry(verdict);
    }
}

void CheckLogin::endTry(LoginTry verdict)
{
    _tryUnderWay = false;
    _triedNone = false;
    _triedPasswd.fill(QChar());
    _triedPasswd.clear();
    const std::function<void(LoginTry)> whenChecked = std::move(_whenChecked);
    _whenChecked = nullptr;
    if (whenChecked)
        whenChecked(verdict);
}

void CheckLogin::toTempLogin()
{
    qCDebug(app_d).noquote() << logPrefix("toTempLogin");
    post(LoginForgotPwd, true);
}

void CheckLogin::responseFromDeviceRcvd(uint8_t *data)
{
    if (!data || !_waitLoginAck)
        return;
    const uint8_t code = klcpGetResponseCode(data);
    qCDebug(app_d).noquote() << logPrefix("responseFromDeviceRcvd") << "code=" << int(code);
    if (code == RESP_ACK || code == RESP_NACK)
        replyArrived();
    if (code == RESP_ACK && programEnds()) {
        // The claim came back while the program ends: the unit is let go at once.
        endForExit(true);
    } else if (code == RESP_ACK) {
        setClaimOut(false);
        if (_session)
            _session->loginAcknowledged(_session->selectedMac, getUint8SettingValue(KEY_SETTINGS_VERSION),
                                        _countersAtClaim.readAtMs > 0 ? &_countersAtClaim : nullptr);
        stopRespTimer();
        post(LoginOk, true);
    } else if (code == RESP_NACK) {
        setClaimOut(false);
        if (_session) {
            _session->dropLogin();
            _session->ownLoginGone(_session->selectedMac);
        }
        stopRespTimer();
        sayOtherUserLoggedIn();
        if (_session)
            _session->otherUserLoggedIn = true;
        post(LoggedIn_1, true);
    } else {
        qCCritical(app_d).noquote() << logPrefix("responseFromDeviceRcvd") << "Unexpected nack";
    }
}

void CheckLogin::klResponseTimeout()
{
    ++nrTo;
    qCDebug(app_d).noquote() << logPrefix("klResponseTimeout") << "nrTo=" << nrTo;
    if (programEnds()) {
        // Nothing is asked again: a claim not answered within its time-out is let go
        // all the same, since the unit may have taken it, once the unit answering is
        // compared (it may have restarted as another while the claim was out).
        if (_klnBp)
            _klnBp->writeGate.revoke("the claim went unanswered");
        endForExit(_waitLoginAck);
        return;
    }
    if (awaitsClaimAnswer() && !_claimRepeated) {
        if (_klnBp)
            _klnBp->initialiseSockets();
        readFlagForRepeat();
        return;
    }
    // A read goes again once after a response time-out; past that, or with the repeat's
    // answer overdue too, the unit is given up.
    if (nrTo == 1 && !awaitsClaimAnswer()) {
        if (_klnBp)
            _klnBp->initialiseSockets();
        _resendTimer.start(TarnConfig::scaledMs(responseTimeout()));
        return;
    }
    post(NoResponse, true);
    if (_session) {
        _session->unitGivenUp(_waitLoginAck ? tr("the login's claim") : tr("the login"), tr("it does not answer"));
        _session->clearDialers();
    }
    if (_mainWnd)
        _mainWnd->reloadWebView();
}

void CheckLogin::resendAfterRespTimeout()
{
    qCDebug(app_d).noquote() << logPrefix("resendAfterRespTimeout");
    if (programEnds()) {
        endForExit(_waitLoginAck);
        return;
    }
    if (_awaiting == Awaiting::SystemSettings || _awaiting == Awaiting::Counters) {
        // The claim follows the answer: the unit may have restarted as another meanwhile, or
        // another tool logged in, so the read starts again from its fixed settings, compared
        // with the unit selected.
        _countersAtClaimRead = false;
        askFixedSettings();
        startRespTimer();
        return;
    }
    if (_awaiting == Awaiting::Comparison) {
        claimOnceCompared();
        return;
    }
    sendPacket();
    startRespTimer();
}
