#include "statemachine/states/klproginit.h"

#include "endpoint/klnbp.h"
#include "frame/productionparams.h"
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "platform/net/ipv4text.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/programming/fixedframes.h"
#include "statemachine/programming/prodfixedsettings.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/tarnevent.h"
#include "store/dbstore.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

KL_ProgInit::KL_ProgInit(QState *parent)
    : TarnState(QStringLiteral("KL_ProgInit"), parent)
    , _settingsToFromJson(new SettingsToFromJson(this))
    , _engine(prini_d)
{
    qCDebug(prini_d).noquote() << logPrefix("KL_ProgInit");
    connect(&_engine, &ProgrammingEngine::answered, this, &KL_ProgInit::requestAnswered);
    connect(&_engine, &ProgrammingEngine::failed, this, &KL_ProgInit::requestFailed);
    connect(&_engine, &ProgrammingEngine::frameSent, this, [this](const QByteArray &plain) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
        if (klcpGetType(bytes) == TP_SETTINGS && klcpGetSettingsKind(bytes) == PUT_FIXED)
            _putSent = true;
    });
    _offerTimer.setSingleShot(true);
    connect(&_offerTimer, &QTimer::timeout, this, &KL_ProgInit::offerAwaitedTimedOut);
}

KL_ProgInit::~KL_ProgInit()
{
    _settingsToFromJson->deleteLater();
}

bool KL_ProgInit::allowEditFixed() const
{
    return _session && _session->allowEditFixedSettings;
}

bool KL_ProgInit::productionMode() const
{
    return _session && _session->productionMode;
}

void KL_ProgInit::showStatus(const QString &text)
{
    if (_mainWnd)
        _mainWnd->statusMessage(text, false, true);
}

void KL_ProgInit::onEntry(QEvent *event)
{
    const TarnEvent *trigger = tarnEvent(event);
    _unitIp = trigger ? trigger->_ipAddr : QString();
    _fixedEntry = trigger && trigger->_name == FixedSettingsEmpty;
    _fixedRead = false;
    _putSent = false;
    _offerAwaited = _offerConfirmed = false;
    _offerChecks = 0;
    _offerTimer.stop();
    _runStart.clear();
    _runIdentity.clear();
    enterCommon(prini_d());
    qCDebug(prini_d).noquote() << logPrefix("onEntry") << "fixed=" << (_fixedEntry ? "true" : "false");
    // SettingsEmpty names no unit: the one just selected is meant.
    if (_unitIp.isEmpty() && _session)
        _unitIp = _session->selectedIp;
    _klnBp = _session ? _session->klnBp : nullptr;
    _engine.stop();
    _engine.setEndpoint(_klnBp);
    _engine.setChangesRecord(_session ? &_session->changesSentToUnit : nullptr);
    if (_klnBp) {
        _klnBp->unitAddress = QHostAddress(_unitIp);
        connect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgInit::dataFromDeviceRcvd, Qt::UniqueConnection);
        connect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgInit::responseFromDeviceRcvd, Qt::UniqueConnection);
        connect(_klnBp, &KlnBp::sigDialerDiscovered, this,
                [this](QString &, QString &, QString &, QString &ip, QString &mac, QString &, bool, DbStatus) {
                    unitOffered(ip, mac);
                });
    }
    if (_session)
        _settingsToFromJson->setAllowEditFixedSettings(_session->allowEditFixedSettings);

    // Both roads start with the unit's fixed settings: the selection has just made a blank
    // image for the unit, so without them the store knows no settings version to program.
    setState = GET_FIXED;
    sendFrame(fixedframes::getFixed(allowEditFixed()), "Error klcp get fixed");
    showStatus(tr("Get fixed settings ..."));
}

bool KL_ProgInit::sendFrame(const QByteArray &frame, const char *errorText)
{
    return sendFrames({frame}, errorText);
}

bool KL_ProgInit::sendFrames(const QList<QByteArray> &frames, const char *errorText)
{
    if (std::any_of(frames.cbegin(), frames.cend(), [](const QByteArray &frame) { return frame.isEmpty(); })) {
        qCCritical(prini_d).noquote() << logPrefix("sendFrame") << errorText;
        return false;
    }
    if (!_klnBp) {
        qCCritical(prini_d).noquote() << logPrefix("sendFrame") << "no endpoint";
        return false;
    }
    _engine.start(frames);
    return true;
}

void KL_ProgInit::storeFixedReply(const uint8_t *data)
{
    klcpKeyValGetSettingsFixed(data, 1);
}

void KL_ProgInit::dataFromDeviceRcvd(uint8_t *data)
{
    if (!data || _engine.take(data))
        return;
    // Only the answer to the request in flight is taken: a fixed-settings packet now, asked
    // for by nobody, would write its keys into the store and raise the box once more.
    qCWarning(prini_d).noquote() << logPrefix("dataFromDeviceRcvd") << "no request in flight, dropped:"
                                 << KlnBp::describePacket(data);
}

void KL_ProgInit::requestAnswered(const QByteArray &, const uint8_t *reply)
{
    if (klcpGetType(reply) != TP_RESPONSE) {
        // The user's fixed settings go out behind the unit's own, once they tell that the
        // unit answering is the one read.
        if (setState == PUT_FIXED && _fixedEntry && productionMode()) {
            productionUnitAnswers(reply);
            writeOnEmptyUnit();
            return;
        }
        if (setState == PUT_FIXED) {
            const QString changed = unitcheck::confirm(_klnBp, reply, unitRead());
            // A pass voided after the unit took them finds it made by them.
            if (!changed.isEmpty() && !unitcheck::confirm(_klnBp, reply, unitidentity::ofImage()).isEmpty()) {
                _engine.stop();
                qCCritical(prini_d).noquote() << logPrefix("requestAnswered") << "another unit answers:" << changed;
                requestFailed(unitidentity::refusal(changed));
                return;
            }
            writeOnEmptyUnit();
            return;
        }
        fixedSettingsRcvd(reply);
        return;
    }
    qCDebug(prini_d).noquote() << logPrefix("responseFromDeviceRcvd") << "RESP_ACK_PUT_FIXED";
    if (setState == PUT_FIXED) {
        // The unit is now as its fixed settings made it.
        rememberUnitRead();
        post(ProgramFactorySettings, true, prini_d(), _unitIp);
    }
    setState = 0;
}

void KL_ProgInit::writeOnEmptyUnit()
{
    // The unit offered itself without settings, or without fixed ones: no tool can log in to
    // it, so its flag holds no login, and the write goes on the unit's check alone.
    if (_engine.running() && _klnBp && _klnBp->writeGate.admits(_klnBp->unitAddress))
        _klnBp->writeGate.flagAllowsWrites();
}

DiscoverKLNs *KL_ProgInit::discover() const
{
    return qobject_cast<DiscoverKLNs *>(parentState());
}

unitidentity::Identity KL_ProgInit::unitRead() const
{
    const DiscoverKLNs *parent = discover();
    return parent ? parent->_unitRead : unitidentity::Identity();
}

void KL_ProgInit::rememberUnitRead()
{
    if (DiscoverKLNs *parent = discover())
        parent->_unitRead = unitidentity::ofImage();
}

void KL_ProgInit::fixedSettingsRcvd(const uint8_t *data)
{
    if (_fixedEntry && !productionMode()) {
        if (setState == GET_FIXED) {
            storeFixedReply(data);
            DbStoreInit(0);
            rememberUnitRead();
            _fixedRead = true;
        }
        if (_klnBp)
            _klnBp->writeGate.revoke("the fixed settings wait for the user");
        if (_mainWnd)
            _mainWnd->showWarning(tr("Tarn program fixed settings!"),
                                  tr("No fixed settings in flash.\n\nPress OK.\n\nProgram fixed settings via RestApi "
                                     "Chrome Postman !"));
        return;
    }
    if (setState != GET_FIXED) {
        qCCritical(prini_d).noquote() << logPrefix("dataFromDeviceRcvd") << "unexpected setState:" << setState;
        return;
    }
    storeFixedReply(data);
    _fixedRead = true;
    qCDebug(prini_d).noquote() << logPrefix("dataFromDeviceRcvd") << "GET_FIXED";
    if (_fixedEntry) {
        programProductionFixed();
        return;
    }
    // The unit's fixed settings are in place; the store now knows its settings version.
    DbStoreInit(0);
    rememberUnitRead();
    // The unit as read at the road's start is the one it works with: the writes that follow
    // at once go to it, those after a wait compare it again.
    unitcheck::confirm(_klnBp, data, unitRead());
    setState = 0;
    post(ProgramFactorySettings, true, prini_d(), _unitIp);
}

void KL_ProgInit::productionUnitAnswers(const uint8_t *reply)
{
    // The identity reached a unit: this one holds it now.
    if (unitcheck::confirm(_klnBp, reply, _runIdentity).isEmpty())
        return;
    const QString changed = unitcheck::confirm(_klnBp, reply, _runStart);
    // The unit the run found, not yet written. Once the identity went out unanswered, a unit
    // without one tells nothing: the first may have taken it and gone, and a second new unit
    // answers as the first did before.
    const QString mac = _runStart.value(KEY_MAC).value;
    const bool named = mac.contains(QRegularExpression(QStringLiteral("[1-9a-fA-F]")))
        && !_runStart.value(KEY_SERIAL).value.isEmpty();
    if (changed.isEmpty() && (!_putSent || named))
        return;
    // An offer stands once, for the pass sent right after it: a pass voided since may find a
    // second new unit answering as the first did.
    const bool offerStands = _offerConfirmed && _engine.passes() == 1;
    _offerConfirmed = false;
    if (changed.isEmpty() && offerStands)
        return;
    _engine.stop();
    if (_klnBp)
        _klnBp->writeGate.revoke("the production unit is not known to be the one written");
    if (changed.isEmpty() && _offerChecks < ProgrammingEngine::maxPasses) {
        askWhichUnitAnswers();
        return;
    }
    productionRefused(changed.isEmpty() ? tr("the dialer answering has no identity and does not offer itself as the "
                                             "run's dialer")
                                        : changed);
}

void KL_ProgInit::askWhichUnitAnswers()
{
    ++_offerChecks;
    uint8_t discover[KLCP_MAX_PACKET_SIZE] = {};
    int length = 0;
    const QByteArray toolIp = ipv4ToText(_klnBp ? _klnBp->bindIpv4() : 0).toLatin1();
    if (!_klnBp || !_klnBp->createDiscover(discover, sizeof discover, &length, toolIp.constData())) {
        productionRefused(tr("the dialer answering cannot be asked which it is"));
        return;
    }
    qCDebug(prini_d).noquote() << logPrefix("askWhichUnitAnswers") << "a unit without identity answers at" << _unitIp;
    _offerAwaited = true;
    _klnBp->sendMessage(discover, length, false);
    _offerTimer.start(ProgrammingEngine::responseTimeoutMs());
}

void KL_ProgInit::unitOffered(const QString &ip, const QString &mac)
{
    if (!_offerAwaited || ip != _unitIp)
        return;
    _offerAwaited = false;
    _offerTimer.stop();
    const QString runMac = _session ? _session->selectedMac : QString();
    if (runMac.isEmpty() || mac.compare(runMac, Qt::CaseInsensitive) != 0) {
        productionRefused(tr("the dialer answering offers itself as %1, the run's as %2").arg(mac, runMac));
        return;
    }
    // The run's unit, which did not take the identity: it is sent again, behind its check.
    _offerConfirmed = true;
    sendFrames({fixedframes::getFixed(false), fixedframes::putFixed(allowEditFixed())}, "Error klcp put fixed");
}

void KL_ProgInit::offerAwaitedTimedOut()
{
    if (!_offerAwaited)
        return;
    _offerAwaited = false;
    productionRefused(tr("the dialer answering does not say which it is"));
}

void KL_ProgInit::productionRefused(const QString &what)
{
    _engine.stop();
    if (_klnBp)
        _klnBp->writeGate.revoke("the production unit is not known to be the one written");
    // Before the identity went out, the unit answering is simply not the one read.
    const QString why = !_putSent
        ? unitidentity::refusal(what)
        : tr("Production failed: the identity went out without an acknowledgement, and the dialer answering now is "
             "not known to be the run's (%1). The identity is not sent again: check which dialer holds it.")
              .arg(what);
    qCCritical(prini_d).noquote() << logPrefix("productionUnitAnswers") << why;
    requestFailed(why);
}

void KL_ProgInit::programProductionFixed()
{
    // The unit's reply becomes the base the production values are laid over.
    DbStoreInit(0);
    _runStart = unitidentity::ofImage();
    if (!_session || !prodfixed::storeFixedSettingsFmProdParams(prodfixed::paramsOf(*_session))) {
        // Part of an identity must never reach the unit.
        if (_mainWnd) {
            _mainWnd->statusMessage(tr("Production parameters refused, the unit is not programmed"), true, true);
            _mainWnd->productionFailed();
        }
        setState = 0;
        return;
    }
    _runIdentity = unitidentity::ofImage();
    // Each pass, a resend after a lost acknowledgement among them, first asks which unit answers.
    if (!sendFrames({fixedframes::getFixed(false), fixedframes::putFixed(allowEditFixed())}, "Error klcp put fixed"))
        return;
    qCDebug(prini_d).noquote() << logPrefix("dataFromDeviceRcvd") << "ok send fixed settings writeAllow="
                               << allowEditFixed();
    showStatus(tr("Program production/fixed settings ..."));
    setState = PUT_FIXED;
}

void KL_ProgInit::responseFromDeviceRcvd(uint8_t *data)
{
    if (!data || _engine.take(data))
        return;
    // Nothing is asked of the unit: an acknowledgement now moves nothing on.
    qCWarning(prini_d).noquote() << logPrefix("responseFromDeviceRcvd") << "no request in flight, dropped: code="
                                 << klcpGetResponseCode(data);
    if (klcpGetResponseCode(data) == RESP_ACK_PUT_FIXED)
        setState = 0;
}

void KL_ProgInit::requestFailed(const QString &why)
{
    // The unit gets nothing more, and no programming follows: back to the unit list, where
    // the unit can be selected again once it answers.
    if (_mainWnd)
        _mainWnd->statusMessage(why, true, true);
    setState = 0;
    post(StartNewDiscover, true, prini_d(), _unitIp);
    // A production run ends here, as a failed one.
    if (productionMode() && _mainWnd)
        _mainWnd->productionFailed();
}

bool KL_ProgInit::setFixed(const QByteArray &json)
{
    // Before the unit's own fixed settings are in, the blank image's would go out (settings
    // version 0); while a request is in flight, its answer could be taken for this one.
    if (!_fixedRead || _engine.running()) {
        qCWarning(prini_d).noquote() << logPrefix("setFixed") << "refused: fixed settings read=" << _fixedRead
                                     << "request in flight=" << _engine.running();
        return false;
    }
    // The access code may have been given since the entry.
    if (_session)
        _settingsToFromJson->setAllowEditFixedSettings(_session->allowEditFixedSettings);
    if (!json.isEmpty()) {
        const bool result = _settingsToFromJson->setFixedFromJsonKeyVal(json);
        qCDebug(prini_d).noquote() << logPrefix("setFixed") << "result=" << result;
        if (!result)
            return false;
    }
    // The unit may have restarted as another one while the user wrote them.
    if (!sendFrames({fixedframes::getFixed(false), fixedframes::putFixed(allowEditFixed())}, "Error klcp put fixed"))
        return false;
    setState = PUT_FIXED;
    qCDebug(prini_d).noquote() << logPrefix("setFixed") << "ok send fixed settings writeAllow=" << allowEditFixed();
    showStatus(tr("Apply fixed settings ..."));
    return true;
}

void KL_ProgInit::onExit(QEvent *)
{
    _offerAwaited = false;
    _offerTimer.stop();
    exitCommon(prini_d());
    if (_klnBp) {
        disconnect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgInit::dataFromDeviceRcvd);
        disconnect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgInit::responseFromDeviceRcvd);
        disconnect(_klnBp, &KlnBp::sigDialerDiscovered, this, nullptr);
    }
    _engine.stop();
}
