#include "statemachine/states/klprogsettings.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "statemachine/programming/programmingframes.h"
#include "statemachine/schemaversion.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/tarnevent.h"
#include "store/dbschema.h"

#include <QHostAddress>
#include <QTime>

#include <cstring>

namespace {

constexpr quint16 keyLoginActive = 1008;
constexpr int macFilterSeconds = 25;
constexpr int removeFileDelayMs = 1000;

} // namespace

KL_ProgSettings::KL_ProgSettings(QState *parent)
    : TarnState(QStringLiteral("KL_ProgSettings"), parent)
{
    qCDebug(prset_d).noquote() << logPrefix("KL_ProgSettings");
    _resendTimer.setSingleShot(true);
    _programDoneTimer.setSingleShot(true);
    connect(&_resendTimer, &QTimer::timeout, this, &KL_ProgSettings::resendAfterInitPclSocket);
    connect(&_programDoneTimer, &QTimer::timeout, this, &KL_ProgSettings::programDoneTimeout);
    _settleTimer.setSingleShot(true);
    connect(&_settleTimer, &QTimer::timeout, this, [this] {
        _queue.settled();
        if (!_queue.awaiting())
            sendMessage(nullptr, 0, true);
    });
}

KL_ProgSettings::~KL_ProgSettings() = default;

DiscoverKLNs *KL_ProgSettings::discover() const
{
    return qobject_cast<DiscoverKLNs *>(parentState());
}

void KL_ProgSettings::showStatus(const QString &text)
{
    if (_mainWnd)
        _mainWnd->statusMessage(text, false, true);
}

void KL_ProgSettings::onEntry(QEvent *event)
{
    qCDebug(prset_d).noquote() << logPrefix("onEntry");
    const TarnEvent *trigger = tarnEvent(event);
    _unitIp = trigger ? trigger->_ipAddr : QString();
    _factoryEntry = trigger && trigger->_name == ProgramFactorySettings;
    enterCommon(prset_d());
    if (_unitIp.isEmpty() && _session)
        _unitIp = _session->selectedIp;
    _klnBp = _session ? _session->klnBp : nullptr;
    if (_klnBp)
        _klnBp->unitAddress = QHostAddress(_unitIp);
    _nackCount = 0;
    _programmed = false;
    _programAcknowledged = false;
    _queue.clear();
    if (_klnBp) {
        connect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgSettings::dataFromDeviceRcvd, Qt::UniqueConnection);
        connect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgSettings::responseFromDeviceRcvd, Qt::UniqueConnection);
    }
    if (installSchemaTable())
        queueProgramming();
    else
        giveUp();
    connect(&_responseTimer, &QTimer::timeout, this, &KL_ProgSettings::klResponseTimeout, Qt::UniqueConnection);
    if (_session)
        _session->clearDialers();
}

bool KL_ProgSettings::installSchemaTable()
{
    return installStoredVersionSchema(discover(), prset_d(), logPrefix("onEntry"));
}

void KL_ProgSettings::giveUp()
{
    if (_session)
        _session->locationValid = false;
    post(StartNewDiscover, true, prset_d(), _unitIp);
}

void KL_ProgSettings::queueProgramming()
{
    const int version = altSettingsGetSchemaType();
    _klcpType = TP_SETTINGS;
    if (_factoryEntry) {
        const bool withDebugServer = _session && _session->productionMode && _session->udpDbgPort != 0;
        const QString address = withDebugServer ? _session->adapterIpAddress() : QString();
        const quint32 port = withDebugServer ? _session->udpDbgPort : 0;
        if (!setFactorySettings(uint8_t(version), address, port))
            qCCritical(prset_d).noquote() << logPrefix("onEntry") << "Error! factory settings incomplete";
    }
    const programmingframes::Frames all = programmingframes::complete(version);
    for (const QString &text : all.leftOut)
        qCCritical(prset_d).noquote() << logPrefix("onEntry") << text;
    for (const QByteArray &frame : all.frames)
        sendMessage(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(), false);
}

// ---- the request queue ----

void KL_ProgSettings::sendMessage(const uint8_t *data, int len, bool sendNext)
{
    qCDebug(prset_l).noquote() << logPrefix("sendMessage") << ">>> data=" << static_cast<const void *>(data)
                               << "info=" << (data ? KlnBp::describePacket(data) : QStringLiteral("next"))
                               << "len=" << len << "waitResp=" << _queue.awaiting() << "dataLstSz=" << _queue.size();
    if (!data && _queue.awaiting()) {
        qCCritical(prset_d).noquote() << logPrefix("sendMessage") << "Unexpected _waitResponse=" << "true";
        return;
    }
    if (data && !sendNext) {
        if (len < int(KLCP_MIN_PACKET_SIZE) || len > int(KLCP_MAX_PACKET_SIZE)) {
            qCCritical(prset_d).noquote() << logPrefix("sendMessage") << "Error! no complete frame, len=" << len;
            return;
        }
        _queue.append(QByteArray(reinterpret_cast<const char *>(data), len));
    }
    if (_queue.awaiting()) {
        qCDebug(prset_l).noquote() << logPrefix("sendMessage") << "<<< waitResp=" << true
                                   << "dataLstSz=" << _queue.size();
        return;
    }
    sendNextFrame();
}

void KL_ProgSettings::sendNextFrame()
{
    if (!_queue.startNext())
        return;
    _packetLen = _queue.copyLastSent(_packet);
    if (_mainWnd) {
        QString text = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(": ")
            + KlnBp::describePacket(reinterpret_cast<const uint8_t *>(_queue.lastSentPlain().constData()));
        _mainWnd->appendMessageText(text);
    }
    if (_klnBp)
        _klnBp->sendMessage(_packet, _packetLen, false);
    else
        qCCritical(prset_d).noquote() << logPrefix("sendMessage") << "no endpoint, the time-out sends again";
    // A restarting unit does not answer; nothing is watched for it.
    if (programmingframes::isReboot(_queue.lastSent()))
        rebootSent();
    else
        startResponseTimer();
}

void KL_ProgSettings::startResponseTimer()
{
    _responseTimer.start(TarnConfig::scaledMs(responseTimeout()));
}

void KL_ProgSettings::stopResponseTimer()
{
    _responseTimer.stop();
}

void KL_ProgSettings::answerTaken()
{
    // An answer to the other copy of a frame sent twice follows at once, if at all.
    _queue.answered(TarnConfig::scaledMs(resendDelayMs));
    stopResponseTimer();
    _resendTimer.stop();
    if (_queue.settling())
        _settleTimer.start(TarnConfig::scaledMs(resendDelayMs));
}

void KL_ProgSettings::responseFromDeviceRcvd(uint8_t *data)
{
    if (!data)
        return;
    const uint8_t code = klcpGetResponseCode(data);
    qCDebug(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "code=" << code;
    if (_queue.classify(data) != EditRequestQueue::Verdict::Answer) {
        // An answer to an earlier copy, or to nothing asked: taken for the frame in flight it
        // would let that frame go unanswered.
        qCWarning(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "not the answer awaited, dropped:"
                                     << "code=" << code;
        return;
    }
    const QByteArray kept = _queue.lastSent();
    answerTaken();
    switch (code) {
    case RESP_ACK:
        _nackCount = 0;
        qDebug().noquote() << "RESP_ACK";
        break;
    case RESP_ACK_PROG_SETTINGS:
        _nackCount = 0;
        qCDebug(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "RESP_ACK PROG_SETTINGS prod="
                                   << (_session && _session->productionMode);
        programmingAcknowledged();
        break;
    case RESP_NACK:
        qCDebug(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "RESP_NACK";
        if (++_nackCount > maxNacks) {
            programmingFailed(kept);
            return;
        }
        // The refused frame goes again before anything behind it.
        _queue.retryInPlace();
        break;
    default:
        break;
    }
    qCDebug(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "response=" << code
                               << "waitResp=" << _queue.awaiting() << "prod=" << (_session && _session->productionMode);
    if (!_queue.awaiting())
        sendMessage(nullptr, 0, true);
}

void KL_ProgSettings::programmingAcknowledged()
{
    // A second acknowledgement (an answer to a resent copy) must not restart the unit twice.
    if (_programAcknowledged) {
        qCWarning(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "programming already acknowledged";
        return;
    }
    _programAcknowledged = true;
    // The restart goes out behind what still closes the programming (CMD_STOP_SETTINGS).
    _packetLen = klcpBuildCommand(_packet, CMD_REBOOT);
    const QByteArray reboot(reinterpret_cast<const char *>(_packet), _packetLen);
    if (!programmingframes::isReboot(reboot)) {
        qCCritical(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "Error klcp reboot";
        // The unit stored its settings; it only misses the restart.
        if (_queue.isEmpty())
            rebootSent();
        return;
    }
    _queue.append(reboot);
}

void KL_ProgSettings::rebootSent()
{
    _programmed = true;
    showStatus(tr("The dialer is restarting ..."));
    if (_session && _session->productionMode) {
        if (_mainWnd)
            _mainWnd->productionQuit();
        return;
    }
    qDebug().noquote() << "start programDone timeout";
    _programDoneTimer.start(TarnConfig::scaledMs(programDoneMs));
}

void KL_ProgSettings::programmingFailed(const QByteArray &frame)
{
    // Nothing after the refused frame may reach the unit, least of all the closing commands.
    _queue.dropWaiting();
    const QString why = tr("Programming failed: the dialer refused %1").arg(programmingframes::frameName(frame));
    qCCritical(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << why;
    if (_mainWnd)
        _mainWnd->statusMessage(why, true, true);
    post(StartNewDiscover, true, prset_d(), _unitIp);
}

void KL_ProgSettings::dataFromDeviceRcvd(uint8_t *data)
{
    if (!data)
        return;
    qCDebug(prset_d).noquote() << logPrefix("dataFromDeviceRcvd");
    if (_klcpType != TP_SETTINGS || _queue.classify(data) != EditRequestQueue::Verdict::Answer) {
        // Programming asks for no settings or status: such a packet answers no frame of it.
        qCCritical(prset_d).noquote() << logPrefix("dataFromDeviceRcvd") << "Data rcvd from device for unknown klcp state"
                                      << KlnBp::describePacket(data);
        return;
    }
    _nackCount = 0;
    answerTaken();
    sendMessage(nullptr, 0, true);
}

void KL_ProgSettings::klResponseTimeout()
{
    qCDebug(prset_d).noquote() << logPrefix("klResponseTimeout");
    if (_klnBp)
        _klnBp->initialiseSockets();
    // The frame stays in flight: an answer that still comes is taken, and the resend then
    // does not happen. The timer keeps its rhythm.
    _resendTimer.start(TarnConfig::scaledMs(resendDelayMs));
}

void KL_ProgSettings::resendAfterInitPclSocket()
{
    if (!_queue.inFlight())
        return;
    qCDebug(prset_d).noquote() << logPrefix("resendAfterInitPclSocket")
                               << KlnBp::describePacket(reinterpret_cast<const uint8_t *>(_queue.lastSentPlain().constData()));
    // Sent again in its place: nothing behind it goes out before it is answered.
    _packetLen = _queue.copyLastSent(_packet);
    if (_klnBp)
        _klnBp->sendMessage(_packet, _packetLen, false);
    _queue.resent();
}

void KL_ProgSettings::programDoneTimeout()
{
    qCDebug(prset_d).noquote() << logPrefix("programDoneTimeout");
    post(ProgramDone, true, prset_d());
}

void KL_ProgSettings::requestFromClient()
{
    qCDebug(prset_d).noquote() << logPrefix("requestFromClient");
}

void KL_ProgSettings::endConfigSession()
{
    if (_programmed || !_klnBp)
        return;
    const DiscoverKLNs *parent = discover();
    const int version = parent ? parent->_schemaType : altSettingsGetSchemaType();
    if (version > programmingframes::lastVersionWithoutSettingsCommands) {
        _packetLen = klcpBuildCommand(_packet, CMD_STOP_CONFIG);
    } else {
        setUint8Setting(keyLoginActive, 0, 255, true);
        _packetLen = quint16(klcpKeyValPutSettingsSystem(_packet, 1));
    }
    // Past the queue, at once: the unit is let go whatever was in flight.
    if (_packetLen > 0)
        _klnBp->sendMessageNow(_packet, _packetLen, false);
}

void KL_ProgSettings::onExit(QEvent *)
{
    if (_session)
        _session->setMacFilter(macAddressText(), macFilterSeconds);
    endConfigSession();
    qCDebug(prset_d).noquote() << logPrefix("onExit");
    if (_klnBp) {
        disconnect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgSettings::dataFromDeviceRcvd);
        disconnect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgSettings::responseFromDeviceRcvd);
    }
    disconnect(&_responseTimer, &QTimer::timeout, this, &KL_ProgSettings::klResponseTimeout);
    _responseTimer.stop();
    _resendTimer.stop();
    _settleTimer.stop();
    // A ProgramDone still to come would end a later visit.
    _programDoneTimer.stop();
    _klcpType = 0;
    if (_session)
        _session->setEditSettingsState(nullptr);
    exitCommon(prset_d());
    _queue.clear();
    qDebug().noquote() << "Un-Load settings version " << getUint8SettingValue(KEY_SETTINGS_VERSION);

    DiscoverKLNs *parent = discover();
    if (!parent)
        return;
    if (parent->_schemaLib) {
        uint16_t count = 0;
        if (const SchemaEntry *table = parent->_schemaLib(1, &count))
            altSettingsSetSchemaTable(table, count);
    }
    if (!parent->_tempFile.isEmpty())
        QTimer::singleShot(TarnConfig::scaledMs(removeFileDelayMs), parent, &DiscoverKLNs::removeFile);
}
