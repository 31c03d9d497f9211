#include "statemachine/states/klproginit.h"

#include "endpoint/klnbp.h"
#include "frame/productionparams.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "statemachine/programming/fixedframes.h"
#include "statemachine/programming/prodfixedsettings.h"
#include "statemachine/tarnevent.h"
#include "store/dbstore.h"

#include <QHostAddress>

#include <cstring>

KL_ProgInit::KL_ProgInit(QState *parent)
    : TarnState(QStringLiteral("KL_ProgInit"), parent)
    , _settingsToFromJson(new SettingsToFromJson(this))
{
    qCDebug(prini_d).noquote() << logPrefix("KL_ProgInit");
    _resendTimer.setSingleShot(true);
    connect(&_resendTimer, &QTimer::timeout, this, &KL_ProgInit::resendAfterRespTimeout);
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
    enterCommon(prini_d());
    qCDebug(prini_d).noquote() << logPrefix("onEntry") << "fixed=" << (_fixedEntry ? "true" : "false");
    // SettingsEmpty names no unit: the one just selected is meant.
    if (_unitIp.isEmpty() && _session)
        _unitIp = _session->selectedIp;
    _klnBp = _session ? _session->klnBp : nullptr;
    if (_klnBp) {
        _klnBp->unitAddress = QHostAddress(_unitIp);
        connect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgInit::dataFromDeviceRcvd, Qt::UniqueConnection);
        connect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgInit::responseFromDeviceRcvd, Qt::UniqueConnection);
    }
    if (_session)
        _settingsToFromJson->setAllowEditFixedSettings(_session->allowEditFixedSettings);

    // Both roads start with the unit's fixed settings: the selection has just made a blank
    // image for the unit, so without them the store knows no settings version to program.
    _nackCount = 0;
    setState = GET_FIXED;
    sendFrame(fixedframes::getFixed(allowEditFixed()), "Error klcp get fixed");
    showStatus(tr("Get fixed settings ..."));
    connect(&_responseTimer, &QTimer::timeout, this, &KL_ProgInit::klResponseTimeout, Qt::UniqueConnection);
    startResponseTimer();
}

bool KL_ProgInit::sendFrame(const QByteArray &frame, const char *errorText)
{
    if (frame.isEmpty()) {
        qCCritical(prini_d).noquote() << logPrefix("sendFrame") << errorText;
        _packetLen = 0; // nothing for the time-outs to send either
        return false;
    }
    _packetLen = quint16(frame.size());
    memcpy(_packet, frame.constData(), size_t(frame.size()));
    if (!_klnBp) {
        qCCritical(prini_d).noquote() << logPrefix("sendFrame") << "no endpoint";
        return false;
    }
    _klnBp->sendMessage(_packet, _packetLen, false);
    return true;
}

void KL_ProgInit::startResponseTimer()
{
    _responseTimer.start(TarnConfig::scaledMs(responseTimeout()));
}

void KL_ProgInit::stopResponseTimer()
{
    _responseTimer.stop();
}

void KL_ProgInit::storeFixedReply(const uint8_t *data)
{
    klcpKeyValGetSettingsFixed(data, 1);
}

void KL_ProgInit::dataFromDeviceRcvd(uint8_t *data)
{
    if (!data)
        return;
    // Only the unit's fixed settings may be taken as such: any other body parsed as fixed
    // settings would write its keys into the store.
    if (!fixedframes::isFixedReply(data)) {
        qCWarning(prini_d).noquote() << logPrefix("dataFromDeviceRcvd") << "not a fixed-settings reply, dropped:"
                                     << KlnBp::describePacket(data);
        return;
    }
    stopResponseTimer();
    _resendTimer.stop();

    if (_fixedEntry && !productionMode()) {
        if (setState == GET_FIXED) {
            storeFixedReply(data);
            DbStoreInit(0);
        }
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
    qCDebug(prini_d).noquote() << logPrefix("dataFromDeviceRcvd") << "GET_FIXED";
    if (_fixedEntry) {
        programProductionFixed();
        return;
    }
    // The unit's fixed settings are in place; the store now knows its settings version.
    DbStoreInit(0);
    setState = 0;
    post(ProgramFactorySettings, true, prini_d(), _unitIp);
}

void KL_ProgInit::programProductionFixed()
{
    // The unit's reply becomes the base the production values are laid over.
    DbStoreInit(0);
    if (!_session || !prodfixed::storeFixedSettingsFmProdParams(prodfixed::paramsOf(*_session))) {
        // Part of an identity must never reach the unit.
        if (_mainWnd)
            _mainWnd->statusMessage(tr("Production parameters refused, the unit is not programmed"), true, true);
        setState = 0;
        return;
    }
    if (!sendFrame(fixedframes::putFixed(allowEditFixed()), "Error klcp put fixed"))
        return;
    qCDebug(prini_d).noquote() << logPrefix("dataFromDeviceRcvd") << "ok send fixed settings writeAllow="
                               << allowEditFixed();
    showStatus(tr("Program production/fixed settings ..."));
    setState = PUT_FIXED;
    // Unanswered, the fixed settings go again; the unit's answer alone moves on.
    startResponseTimer();
}

void KL_ProgInit::responseFromDeviceRcvd(uint8_t *data)
{
    if (!data)
        return;
    stopResponseTimer();
    _resendTimer.stop();
    switch (klcpGetResponseCode(data)) {
    case RESP_ACK_PUT_FIXED:
        qCDebug(prini_d).noquote() << logPrefix("responseFromDeviceRcvd") << "RESP_ACK_PUT_FIXED";
        _nackCount = 0;
        if (setState == PUT_FIXED)
            post(ProgramFactorySettings, true, prini_d(), _unitIp);
        setState = 0;
        break;
    case RESP_NACK:
        qCCritical(prini_d).noquote() << logPrefix("responseFromDeviceRcvd") << "RESP_NACK";
        requestRefused();
        break;
    default:
        break;
    }
}

void KL_ProgInit::requestRefused()
{
    if (setState != GET_FIXED && setState != PUT_FIXED)
        return;
    if (++_nackCount > maxNacks) {
        // The unit keeps refusing: it gets nothing more, and no programming follows.
        const QString why = tr("Programming failed: the dialer refused %1")
                                .arg(QLatin1String(setState == PUT_FIXED ? "PUT_FIXED" : "GET_FIXED"));
        qCCritical(prini_d).noquote() << logPrefix("responseFromDeviceRcvd") << why;
        if (_mainWnd)
            _mainWnd->statusMessage(why, true, true);
        setState = 0;
        _nackCount = 0;
        return;
    }
    // Asked again at once, and watched as the first time.
    if (_klnBp && _packetLen > 0)
        _klnBp->sendMessage(_packet, _packetLen, false);
    startResponseTimer();
}

bool KL_ProgInit::setFixed(const QByteArray &json)
{
    // The access code may have been given since the entry.
    if (_session)
        _settingsToFromJson->setAllowEditFixedSettings(_session->allowEditFixedSettings);
    if (!json.isEmpty()) {
        const bool result = _settingsToFromJson->setFixedFromJsonKeyVal(json);
        qCDebug(prini_d).noquote() << logPrefix("setFixed") << "result=" << result;
        if (!result)
            return false;
    }
    if (!sendFrame(fixedframes::putFixed(allowEditFixed()), "Error klcp put fixed"))
        return false;
    setState = PUT_FIXED;
    _nackCount = 0;
    qCDebug(prini_d).noquote() << logPrefix("setFixed") << "ok send fixed settings writeAllow=" << allowEditFixed();
    showStatus(tr("Apply fixed settings ..."));
    startResponseTimer();
    return true;
}

void KL_ProgInit::klResponseTimeout()
{
    qCDebug(prini_d).noquote() << logPrefix("klResponseTimeout");
    if (_klnBp)
        _klnBp->initialiseSockets();
    _resendTimer.start(TarnConfig::scaledMs(resendDelayMs));
}

void KL_ProgInit::resendAfterRespTimeout()
{
    qCDebug(prini_d).noquote() << logPrefix("resendAfterRespTimeout");
    if (_klnBp && _packetLen > 0)
        _klnBp->sendMessage(_packet, _packetLen, false);
}

void KL_ProgInit::onExit(QEvent *)
{
    exitCommon(prini_d());
    if (_klnBp) {
        disconnect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgInit::dataFromDeviceRcvd);
        disconnect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgInit::responseFromDeviceRcvd);
    }
    disconnect(&_responseTimer, &QTimer::timeout, this, &KL_ProgInit::klResponseTimeout);
    _responseTimer.stop();
    _resendTimer.stop();
}
