#include "statemachine/states/kleditsettings.h"

#include "endpoint/klnbp.h"
#include "endpoint/unitwritegate.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "protocol/klcpallstatus.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpscrambler.h"
#include "protocol/klcpstatuskeyval.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitcounters.h"
#include "session/unitsession.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/editing/statuspoll.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/programming/fixedframes.h"
#include "statemachine/requests/unitframes.h"
#include "statemachine/schemaversion.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstatemachine.h"
#include "store/dbschema.h"
#include "store/dbstore.h"

#include <QHostAddress>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyPeriodicReset = 1002;
// DbStatus bits of the PT100 calibrations a unit still needs.
constexpr quint8 dbStatusPt100Calibration = 0x20;
constexpr quint8 dbStatusPt100WireCalibration = 0x40;
// The removal of an imported settings file waits until the unit is let go.
constexpr int removeFileDelayMs = 1000;

const uint8_t *bytesOf(const QByteArray &frame)
{
    return reinterpret_cast<const uint8_t *>(frame.constData());
}

bool isSettingsPut(const QByteArray &plain)
{
    return klcpGetType(bytesOf(plain)) == TP_SETTINGS && klcpGetSettingsKind(bytesOf(plain)) > GET_MODEM;
}

// A command the user asked for (queueCommand), not one of the session's own.
bool isUserCommand(const QByteArray &plain)
{
    if (plain.size() < int(KLCP_MIN_PACKET_SIZE) || klcpGetType(bytesOf(plain)) != TP_COMMAND)
        return false;
    const uint8_t command = klcpGetCommand(bytesOf(plain));
    return command == CMD_CLI_COMMAND || command == CMD_SET_OUTPUT || command == CMD_RESET_PULSE_COUNTERS;
}

} // namespace

KL_EditSettings::KL_EditSettings(QState *parent)
    : TarnState(QStringLiteral("KL_EditSettings"), parent)
    , _settingsToFromJson(new SettingsToFromJson(this))
    , _engine(edset_d)
    , _tempUnitTypes{{1, QStringLiteral("\u00b0C")}, {2, QStringLiteral("K")}, {3, QStringLiteral("\u00b0F")}}
{
    qCDebug(edset_d).noquote() << logPrefix("KL_EditSettings");
    // Repeats until an answer stops it: a request without an answer goes again 2 s after each
    // time-out, in the timer's own rhythm.
    _responseTimer.setSingleShot(false);
    _resendTimer.setSingleShot(true);
    connect(&_resendTimer, &QTimer::timeout, this, &KL_EditSettings::resendAfterInitPclSocket);
    _settleTimer.setSingleShot(true);
    connect(&_settleTimer, &QTimer::timeout, this, &KL_EditSettings::queueSettled);
    connect(&_engine, &ProgrammingEngine::done, this, [this] {
        if (_identityCheck)
            identityChecked();
        else
            programSettingsInFlash();
    });
    connect(&_engine, &ProgrammingEngine::failed, this, [this](const QString &why) {
        if (!_identityCheck) {
            programmingEnded(why);
            return;
        }
        _identityCheck = false;
        if (_mainWnd)
            _mainWnd->statusMessage(why, true, true);
        giveUp();
    });
    connect(&_engine, &ProgrammingEngine::answered, this, &KL_EditSettings::programmingFrameAnswered);
    unitrelease::followFlagClears(_engine, this, [this] { return _session; }, [this] { return _systemRead; });
    if (auto *tarnMachine = qobject_cast<TarnStateMachine *>(machine()); tarnMachine && tarnMachine->session)
        _settingsToFromJson->setAllowEditFixedSettings(tarnMachine->session->allowEditFixedSettings);
}

KL_EditSettings::~KL_EditSettings() = default;

DiscoverKLNs *KL_EditSettings::discover() const
{
    return qobject_cast<DiscoverKLNs *>(parentState());
}

void KL_EditSettings::onEntry(QEvent *event)
{
    enterCommon(edset_d());
    // The firmware check passes the unit on without its address when the login did not
    // name it; the selected unit is the one logged in to.
    const TarnEvent *trigger = tarnEvent(event);
    _unitIp = trigger ? trigger->_ipAddr : QString();
    if (_unitIp.isEmpty() && _session)
        _unitIp = _session->selectedIp;
    if (_mainWnd)
        _mainWnd->setSessionActionsVisible(true);
    _klnBp = _session ? _session->klnBp : nullptr;
    if (_klnBp)
        _klnBp->unitAddress = QHostAddress(_unitIp);
    if (_session)
        _settingsToFromJson->setAllowEditFixedSettings(_session->allowEditFixedSettings);

    _nackCount = 0;
    _resendCount = _writesAgain = 0;
    stagedSettingsLst.clear();
    _programming = _programmed = _restartMissed = _factoryReset = _manyStaged = _programResult = false;
    _programmingFailed = _failureShown = _enginePending = _unitChanged = _unitStillClaimed = _identityCheck = false;
    _systemRead.clear();
    _programmingStaged = 0;
    _engine.stop();
    _restart.stop();
    _lastCounters.reset();
    _settingsReadDone = false;
    _hwtype.clear();
    clearQueue();
    // The login opened the unit's own image; a copy an earlier session's import left goes.
    _importCopy.clear();
    if (DiscoverKLNs *parent = discover())
        parent->removeFile();

    if (_klnBp) {
        connect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_EditSettings::dataFromDeviceRcvd, Qt::UniqueConnection);
        connect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_EditSettings::responseFromDeviceRcvd, Qt::UniqueConnection);
    }
    connect(&_statusTimer, &QTimer::timeout, this, &KL_EditSettings::allStatusTimeout, Qt::UniqueConnection);
    connect(&_responseTimer, &QTimer::timeout, this, &KL_EditSettings::pclResponseTimeout, Qt::UniqueConnection);

    if (!installSchemaTable()) {
        giveUp();
        return;
    }
    // The login has just read the unit's fixed settings into the image.
    _unitIdentity = unitidentity::ofImage();
    if (DiscoverKLNs *parent = discover()) {
        parent->_unitRead = _unitIdentity;
        parent->_fixedToWrite.clear();
    }
    // A unit whose firmware update failed may have restarted as another one since the login.
    if (trigger && trigger->_name == FinishedSwUpdate)
        checkIdentityFirst();
    else
        startSettingsRead();
}

void KL_EditSettings::startSettingsRead()
{
    _readStep = SettingsReadStep::start();
    requestSettingsStep();
}

void KL_EditSettings::checkIdentityFirst()
{
    const QByteArray request = fixedframes::getFixed(false);
    if (request.isEmpty() || !_klnBp) {
        qCCritical(edset_d).noquote() << logPrefix("checkIdentityFirst") << "Error! cannot ask for the fixed settings";
        giveUp();
        return;
    }
    _identityCheck = true;
    _engine.setEndpoint(_klnBp);
    _engine.setClosingCheck(QByteArray());
    _engine.start({request});
}

void KL_EditSettings::identityChecked()
{
    _identityCheck = false;
    if (!_unitChanged)
        startSettingsRead();
}

bool KL_EditSettings::installSchemaTable()
{
    return installStoredVersionSchema(discover(), edset_d(), logPrefix("onEntry"));
}

void KL_EditSettings::giveUp()
{
    if (_session)
        _session->locationValid = false;
    postStartNewDiscover();
}

void KL_EditSettings::postStartNewDiscover()
{
    post(StartNewDiscover, true, edset_d(), _unitIp);
    _settingsKind = 0;
}

void KL_EditSettings::showStatus(const QString &text)
{
    if (_mainWnd)
        _mainWnd->statusMessage(text, false, true);
}

void KL_EditSettings::onExit(QEvent *)
{
    if (_session) {
        if (_programming)
            flagClearNotTakenBeforeClosing();
        _session->programmingBrokenOff(heldIfBrokenOff());
        if (_restart.awaitsSight())
            _session->restartNotSeen(macAddressText(), _restart.wentAt());
    }
    endConfigSession();
    exitCommon(edset_d());
    if (_klnBp) {
        disconnect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_EditSettings::dataFromDeviceRcvd);
        disconnect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_EditSettings::responseFromDeviceRcvd);
    }
    disconnect(&_responseTimer, &QTimer::timeout, this, &KL_EditSettings::pclResponseTimeout);
    _responseTimer.stop();
    _resendTimer.stop();
    _settleTimer.stop();
    _engine.stop();
    _restart.stop();
    _enginePending = false;
    _programming = false;
    _klcpType = 0;
    _allStatusKind = 0;
    _settingsReadDone = false;
    _unitPassword.clear();
    if (_session && _session->editSettingsState == this)
        _session->setEditSettingsState(nullptr);
    clearQueue();
    stopGetAllStatusses();
    if (_mainWnd)
        _mainWnd->setSessionActionsVisible(false);
    stagedSettingsLst.clear();
    qDebug().noquote() << logPrefix("onExit") << "Un-Load settings version "
                       << getUint8SettingValue(KEY_SETTINGS_VERSION);

    DiscoverKLNs *parent = discover();
    if (_factoryReset || !parent)
        return;
    if (parent->_schemaLib) {
        uint16_t count = 0;
        if (const SchemaEntry *table = parent->_schemaLib(1, &count))
            altSettingsSetSchemaTable(table, count);
    }
    parent->removeFileLater(TarnConfig::scaledMs(removeFileDelayMs));
}

void KL_EditSettings::endConfigSession()
{
    // A unit that answers as another one holds no login of this session; one that changed
    // a setting of its own still does, and is let go with what it holds now.
    if ((_programmed && !_restartMissed) || _factoryReset || (_unitChanged && !_unitStillClaimed) || !_klnBp)
        return;
    // Past the queue, at once: the request in flight is abandoned. Held back behind it, the
    // frame would go to whichever unit is addressed by then. It carries nothing staged.
    unitrelease::send(_klnBp, altSettingsGetSchemaType(), _session);
}

// ---- the request queue ----

bool KL_EditSettings::sendMessage(const uint8_t *data, int len, bool sendNext)
{
    QByteArray frame;
    QByteArray plain;
    if (data) {
        if (len < int(KLCP_MIN_PACKET_SIZE) || len > int(KLCP_MAX_PACKET_SIZE)) {
            qCCritical(edset_d).noquote() << logPrefix("sendMessage") << "Error! no complete frame, len=" << len;
            return false;
        }
        frame = QByteArray(reinterpret_cast<const char *>(data), len);
        plain = unitframes::plainOf(frame);
        // Settings changes wait for programming, which sends them framed as the unit's
        // version needs them.
        if (isSettingsPut(plain)) {
            _failureShown = false;
            stagedSettingsLst.append(frame);
            return true;
        }
    }
    const bool w = _queue.awaiting();
    qCDebug(edset_l).noquote() << logPrefix("sendMessage") << ">>> data=" << static_cast<const void *>(data)
                               << "info=" << (data ? KlnBp::describePacket(bytesOf(plain)) : QStringLiteral("next"))
                               << "len=" << len << "waitResp=" << w << "dataLstSz=" << _queue.size()
                               << "sendNext=" << sendNext;
    if (!data && w) {
        qCCritical(edset_d).noquote() << logPrefix("sendMessage") << "Unexpected _waitResponse=" << "true";
        return false;
    }
    _klcpType = _settingsKind = _allStatusKind = 0;
    if (data)
        _queue.append(frame);
    if (w) {
        qCDebug(edset_l).noquote() << logPrefix("sendMessage") << "<<< waitResp=" << w << "dataLstSz=" << _queue.size();
        return false;
    }
    sendNextFrame();
    startStatusTimerWhenIdle();
    return true;
}

void KL_EditSettings::clearQueue()
{
    _queue.clear();
    _commands.dropAll();
}

void KL_EditSettings::sendNextFrame()
{
    // The commands asked for before the programming go first, in their order; then the
    // programming has the unit to itself, and the session's requests wait for its end.
    if (_programming && !_commands.waiting()) {
        if (_enginePending)
            startEngine(false);
        return;
    }
    if (!_queue.startNext()) {
        // Nothing is in flight: the session waits for the user, while whom the unit may
        // change. Its writes and its end compare it again.
        if (_klnBp)
            _klnBp->writeGate.revoke("the session waits for the user");
        return;
    }
    _packetLen = _queue.copyLastSent(_packet);
    if (!_klnBp)
        qCCritical(edset_d).noquote() << logPrefix("sendMessage") << "no endpoint, the time-out asks again";
    else
        _klnBp->sendMessage(_packet, _packetLen, false);
    setStatesFromData(bytesOf(_queue.lastSentPlain()));
    _responseTimer.start(TarnConfig::scaledMs(responseTimeout()));
}

void KL_EditSettings::startStatusTimerWhenIdle()
{
    if (!_queue.awaiting() && _queue.isEmpty() && !_statusTimer.isActive())
        _statusTimer.start(TarnConfig::scaledMs(statusPollMs));
}

void KL_EditSettings::setStatesFromData(const uint8_t *packet)
{
    _klcpType = klcpGetType(packet);
    if (_klcpType == TP_SETTINGS)
        _settingsKind = klcpGetSettingsKind(packet);
    else if (_klcpType == TP_ALL_STATUS)
        _allStatusKind = klcpGetAllStatusKind(packet);
    else if (_klcpType == TP_COMMAND)
        qCDebug(edset_d).noquote() << logPrefix("setStatesFromData") << "command" << klcpGetCommand(packet);
    else
        qCCritical(edset_d).noquote() << logPrefix("setStatesFromData") << "Data rcvd from device for unknown klcp state";
}

void KL_EditSettings::answerTaken()
{
    // An answer to the other copy of a request sent twice follows at once, if at all.
    _queue.answered(TarnConfig::scaledMs(resendDelayMs));
    _responseTimer.stop();
    _resendTimer.stop();
    _resendCount = 0;
    if (_queue.settling())
        _settleTimer.start(TarnConfig::scaledMs(resendDelayMs));
}

void KL_EditSettings::queueSettled()
{
    _queue.settled();
    if (!_queue.awaiting())
        sendMessage(nullptr, 0, true);
}

void KL_EditSettings::dataFromDeviceRcvd(uint8_t *data)
{
    if (!data || _engine.take(data))
        return;
    qCDebug(edset_d).noquote() << logPrefix("dataFromDeviceRcvd") << KlnBp::describePacket(data);
    const UnitRequestQueue::Verdict verdict = _queue.classify(data);
    if (verdict != UnitRequestQueue::Verdict::Answer) {
        qCWarning(edset_d).noquote() << logPrefix("dataFromDeviceRcvd")
                                     << (verdict == UnitRequestQueue::Verdict::Late ? "late answer dropped:"
                                                                                   : "not the answer awaited, dropped:")
                                     << KlnBp::describePacket(data);
        return;
    }
    setStatesFromData(data);
    const bool settings = klcpGetType(data) == TP_SETTINGS;
    if (settings && _settingsReadDone && klcpGetSettingsKind(data) == GET_FIXED) {
        // The comparison before a command: the command's refusals still count.
        answerTaken();
        commandCheckAnswered(data);
        return;
    }
    if (settings && _settingsReadDone && klcpGetSettingsKind(data) == GET_SYSTEM && flagCheckInFlight()) {
        // The flag read before a write of a session that holds no login: kept in no image.
        answerTaken();
        commandFlagAnswered(data);
        return;
    }
    _nackCount = 0;
    const bool taken = settings ? settingsDataFromDeviceRcvd(data) : allStatusDataFromDeviceRcvd(data);
    if (!taken) {
        // Refused as it stands: the request stays in flight and the time-out asks again.
        qCCritical(edset_d).noquote() << logPrefix("dataFromDeviceRcvd") << "Error! answer refused:"
                                      << KlnBp::describePacket(data);
        return;
    }
    answerTaken();
    if (settings) {
        const uint8_t answeredKind = _readStep.kind;
        if (_readStep.advance()) {
            requestSettingsStep();
            // The debug relay takes the unit's Ethernet settings once they are in the store.
            if (answeredKind == GET_ETHERNET && _session)
                _session->forwardEthernetSettings();
        } else {
            settingsReadComplete();
        }
    }
    if (!_queue.awaiting())
        sendMessage(nullptr, 0, true);
}

void KL_EditSettings::responseFromDeviceRcvd(uint8_t *data)
{
    if (!data || _engine.take(data))
        return;
    const uint8_t code = klcpGetResponseCode(data);
    qCDebug(edset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "code=" << code;
    const UnitRequestQueue::Verdict verdict = _queue.classify(data);
    if (verdict != UnitRequestQueue::Verdict::Answer) {
        qCWarning(edset_d).noquote() << logPrefix("responseFromDeviceRcvd")
                                     << (verdict == UnitRequestQueue::Verdict::Late ? "late answer dropped:"
                                                                                   : "not the answer awaited, dropped:")
                                     << "code=" << code;
        return;
    }
    answerTaken();
    _writesAgain = 0;
    // A command goes out only once the unit is compared, and is asked again in its place when
    // refused: the unit took the oldest waiting one.
    if (code != RESP_NACK && isUserCommand(_queue.lastSentPlain()))
        _commands.answered();
    switch (code) {
    case RESP_ACK_PUT_FIXED:
        _nackCount = 0;
        qDebug().noquote() << "RESP_ACK_PUT_FIXED";
        break;
    case RESP_ACK_PROG_SETTINGS:
        _nackCount = 0;
        qDebug().noquote() << "RESP_ACK PROG_SETTINGS prod=" << (_session && _session->productionMode);
        break;
    case RESP_ACK:
        _nackCount = 0;
        qDebug().noquote() << "RESP_ACK";
        break;
    case RESP_NACK:
        qDebug().noquote() << "RESP_NACK";
        frameRefused();
        break;
    default:
        break;
    }
    qDebug().noquote() << logPrefix("responseFromDeviceRcvd") << "state=" << _settingsKind
                       << "waitResp=" << _queue.awaiting();
    if (!_queue.awaiting())
        sendMessage(nullptr, 0, true);
}

void KL_EditSettings::pclResponseTimeout()
{
    qCDebug(edset_d).noquote() << logPrefix("pclResponseTimeout") << "no answer to"
                               << KlnBp::describePacket(bytesOf(_queue.lastSentPlain()));
    if (_enginePending && !_commands.waiting()) {
        // The programming waits no longer: the request goes again after it, and the
        // programming begins once the unit has been quiet, so that the request's answer is
        // not taken for its first frame.
        _responseTimer.stop();
        _resendTimer.stop();
        _queue.putBack();
        startEngine(true);
        return;
    }
    if (_klnBp)
        _klnBp->initialiseSockets();
    // The request stays in flight: an answer that still comes is taken, and the resend
    // then does not happen.
    _resendTimer.start(TarnConfig::scaledMs(resendDelayMs));
}

void KL_EditSettings::resendAfterInitPclSocket()
{
    if (!_queue.inFlight())
        return;
    qCDebug(edset_d).noquote() << logPrefix("resendAfterInitPclSocket")
                               << KlnBp::describePacket(bytesOf(_queue.lastSentPlain()));
    if (_settingsReadDone && UnitWriteGate::writes(bytesOf(_queue.lastSentPlain()))) {
        if (++_writesAgain > maxResends)
            unitSilent();
        else
            compareBeforeWritingAgain();
        return;
    }
    // A request that goes unanswered however often it is asked means the unit is gone
    // (about 50 s), in the settings read as later; a single lost answer, or a few silent
    // seconds, cost one resend. The last send is waited for as each one before it.
    if (_resendCount > maxResends) {
        unitSilent();
        return;
    }
    sendInFlightAgain();
    ++_resendCount;
}

void KL_EditSettings::sendInFlightAgain()
{
    _packetLen = _queue.copyLastSent(_packet);
    if (_klnBp)
        _klnBp->sendMessage(_packet, _packetLen, false);
    _queue.resent();
}

void KL_EditSettings::compareBeforeWritingAgain()
{
    qCDebug(edset_d).noquote() << logPrefix("compareBeforeWritingAgain")
                               << KlnBp::describePacket(bytesOf(_queue.lastSentPlain()));
    // A late answer to the first copy comes before the comparison's, and is dropped as one
    // not awaited.
    _queue.putBack();
    if (!putComparisonInFront()) {
        unitSilent();
        return;
    }
    sendNextFrame();
}

bool KL_EditSettings::putComparisonInFront()
{
    if (_klnBp)
        _klnBp->writeGate.revoke("a write goes again");
    const QList<QByteArray> checks = queuedWriteChecks();
    if (checks.isEmpty()) {
        qCCritical(edset_d).noquote() << logPrefix("putComparisonInFront") << "Error! cannot ask for what is compared";
        return false;
    }
    for (auto check = checks.crbegin(); check != checks.crend(); ++check)
        _queue.prepend(*check);
    return true;
}

QList<QByteArray> KL_EditSettings::queuedWriteChecks() const
{
    QList<QByteArray> checks = writeChecks();
    std::reverse(checks.begin(), checks.end());
    // A session that holds no login of the unit now (opened with the temporary code, or its
    // programming freed the unit) writes only on the flag read clear right before: read
    // after the comparison, which the reading needs.
    if (!checks.isEmpty() && !(_session && _session->holdsLoginNow(macAddressText())))
        checks << settingsframes::systemRequest();
    return checks;
}

QList<QByteArray> KL_EditSettings::writeChecks() const
{
    const QByteArray fixed = fixedframes::getFixed(false);
    if (fixed.isEmpty())
        return {};
    QList<QByteArray> checks{fixed};
    // Firmware below 1.2.0 gives no counters: its unit's restarts stay unseen.
    if (oldFirmware())
        return checks;
    const QByteArray counters = unitcounters::request();
    if (counters.isEmpty())
        return {};
    checks << counters;
    return checks;
}

void KL_EditSettings::unitSilent()
{
    qCCritical(edset_d).noquote() << logPrefix("unitSilent") << "Error! the unit does not answer";
    if (_session)
        _session->unitGivenUp(_settingsReadDone ? tr("the editing session") : tr("the settings read"),
                              tr("it does not answer"));
    emit sigKlDisconnected();
    // Before the read is complete the session does not listen yet; the unit is given up here.
    if (!_session || _session->editSettingsState != this)
        postStartNewDiscover();
}

void KL_EditSettings::requestFromClient()
{
    qCDebug(edset_d).noquote() << logPrefix("requestFromClient");
}

// ---- the settings read ----

void KL_EditSettings::requestSettingsStep()
{
    const int len = _readStep.build(_packet, altSettingsGetSchemaType());
    if (len <= 0) {
        qCCritical(edset_d).noquote() << logPrefix("requestSettingsStep") << "Error! cannot build"
                                      << _readStep.describe();
        giveUp();
        return;
    }
    sendMessage(_packet, len, false);
    showStatus(_readStep.statusText());
}

bool KL_EditSettings::settingsDataFromDeviceRcvd(uint8_t *data)
{
    // Only the read asks for settings; an answer matches the request in flight, which is
    // the read's current step.
    if (_settingsReadDone || klcpGetSettingsKind(data) != _readStep.kind)
        return false;
    const int result = parseSettingsAnswer(data, altSettingsGetSchemaType());
    if (result < 0) {
        qCCritical(edset_d).noquote() << logPrefix("settingsDataFromDeviceRcvd") << "Error! settings refused:"
                                      << _readStep.describe() << "result=" << result;
        if (_mainWnd)
            _mainWnd->statusMessage(tr("Settings of the unit refused: %1").arg(_readStep.describe()), true, true);
        return false;
    }
    switch (_readStep.kind) {
    case GET_SYSTEM:
        _systemRead = unitidentity::values(data);
        qCDebug(edset_d).noquote() << logPrefix("settingsDataFromDeviceRcvd")
                                   << "GET_SYSTEM, locName=" << getQStringSettingValue(keyLocationName)
                                   << "periodic rst=" << getUint16SettingValue(keyPeriodicReset);
        break;
    case GET_IO_CHANNEL:
        fixChannelIoType(_readStep.channel, _hwtype);
        qCDebug(edset_d).noquote() << logPrefix("settingsDataFromDeviceRcvd") << "GET_IO chNr=" << _readStep.channel;
        break;
    default:
        qCDebug(edset_d).noquote() << logPrefix("settingsDataFromDeviceRcvd") << _readStep.describe();
        break;
    }
    return true;
}

void KL_EditSettings::settingsReadComplete()
{
    // The unit's settings become the image's committed values.
    DbStoreInit(0);
    const SchemaEntry *entry = nullptr;
    quint8 stored[pwdLoginSize] = {};
    _unitPassword = getRawSetting(keyPwdLogin, entry, stored, pwdLoginSize) ? storedLoginPassword(stored, pwdLoginSize)
                                                                           : QString();
    std::fill(std::begin(stored), std::end(stored), quint8(0));
    _settingsReadDone = true;
    // The session is ready for the user, and its status polls write nothing: whatever it
    // writes from now on (a command, a programming, the release) compares the unit first.
    if (_klnBp)
        _klnBp->writeGate.revoke("the session waits for the user");
    _klcpType = TP_ALL_STATUS;
    if (_session)
        _session->setEditSettingsState(this);
    warnOfPt100Calibration();
    startGetAllStatusses();
}

void KL_EditSettings::warnOfPt100Calibration()
{
    const quint8 dbStatus = _session ? _session->selectedDbStatus : 0;
    if (!(dbStatus & (dbStatusPt100Calibration | dbStatusPt100WireCalibration)) || !_mainWnd)
        return;
    QString text = QStringLiteral("\n\nKL: %1 needs").arg(_session->selectedLocName);
    if (dbStatus & dbStatusPt100Calibration)
        text += QStringLiteral("\n - PT100_2 calibration");
    if (dbStatus & dbStatusPt100WireCalibration)
        text += QStringLiteral("\n - PT100_3 Wire calibration");
    _mainWnd->showWarning(QStringLiteral("!!! PT100 Calibration needed !!!"), text);
}

// ---- the status poll ----

bool KL_EditSettings::oldFirmware() const
{
    return !_session || _session->klSwVersion < klSwVersionLimit;
}

void KL_EditSettings::allStatusTimeout()
{
    qCDebug(edset_d).noquote() << logPrefix("allStatusTimeout") << "timer remaining=" << _statusTimer.remainingTime();
    // A programming keeps the queue busy by design: status requests would only pile up
    // behind its frames.
    if (_programming) {
        qCDebug(edset_d).noquote() << logPrefix("allStatusTimeout") << "programming under way, no poll";
        return;
    }
    const bool polling = _session && _session->ioStatusPolling;
    // Nor does a cycle pile up behind a request still awaited (a lost answer is asked again
    // after its time-out) or behind commands: the next cycle asks anew.
    if (_queue.awaiting() || !_queue.isEmpty()) {
        ++waitAcks;
        if (polling && statusRequestOverdue()) {
            // Swallowed, as by a power cut: asked again at each poll rather than only after
            // its time-out, so that the counters show a restart within a poll or two of the
            // unit answering again. The queue matches the answer of either copy to it and
            // drops the other's; the time-out and the giving up go on as for any request.
            qCDebug(edset_d).noquote() << logPrefix("allStatusTimeout") << "status request overdue, asked again";
            sendInFlightAgain();
            return;
        }
        qCDebug(edset_d).noquote() << logPrefix("allStatusTimeout") << "a reply is awaited, cycle skipped #waitAcks="
                                   << waitAcks;
        return;
    }
    if (polling)
        startGetAllStatusses();
}

bool KL_EditSettings::statusRequestOverdue() const
{
    // Firmware below 1.2.0 gives no counters: its unit's restarts stay unseen, and its request
    // waits for its time-out.
    if (oldFirmware() || !_queue.inFlight())
        return false;
    const uint8_t *plain = bytesOf(_queue.lastSentPlain());
    return klcpGetType(plain) == TP_ALL_STATUS && !UnitWriteGate::writes(plain)
        && _queue.unansweredMs() >= TarnConfig::scaledMs(statusPollMs) / 2;
}

void KL_EditSettings::startGetAllStatusses()
{
    if (oldFirmware()) {
        _packetLen = klcpPutAllStatus(_packet, _ioStatus, &_sysErrors, &_gsmInfo, 0);
        waitAcks = sendMessage(_packet, _packetLen, false) ? 0 : waitAcks + 1;
        ++gets;
    } else {
        using Builder = uint16_t (*)(uint8_t *, int);
        const Builder builders[] = {klcpKeyValPutStatusIoChannel, klcpKeyValPutStatusSysErrors,
                                    klcpKeyValPutStatusGsmInfo, klcpKeyValPutStatusCounters};
        bool first = true;
        for (Builder build : builders) {
            _packetLen = build(_packet, 0);
            const bool straight = _packetLen > 0 && sendMessage(_packet, _packetLen, false);
            if (_packetLen == 0)
                qCCritical(edset_d).noquote() << logPrefix("startGetAllStatusses") << "Error! cannot build a status request";
            if (first)
                waitAcks = straight ? 0 : waitAcks + 1;
            else if (!straight)
                ++waitAcks;
            first = false;
            ++gets;
        }
    }
    qCDebug(edset_d).noquote() << logPrefix("startGetAllStatusses") << "#waitAcks=" << waitAcks << "#gets=" << gets;
    statusPollMarker = statusPollMarker == QLatin1String("*") ? QStringLiteral("-") : QStringLiteral("*");
    if (!_failureShown)
        showStatus(statusPollMarker);
    _allStatusKind = ALLSTAT_GET;
}

bool KL_EditSettings::allStatusDataFromDeviceRcvd(uint8_t *data)
{
    const bool window = _session && _session->simIoStatus;
    const QString prefix = logPrefix("allStatusDataFromDeviceRcvd");
    switch (klcpGetAllStatusKind(data)) {
    case ALLSTAT_GET:
        if (klcpGetAllStatus(_ioStatus, &_sysErrors, &_gsmInfo, data) != 0)
            return false;
        movePairedChannelStatus(false);
        if (window)
            emit sigUpdateIoStatus(_ioStatus);
        qCDebug(edset_d).noquote() << prefix << "ALLSTAT_GET," + ioStatusTrace(_ioStatus);
        return true;
    case ALLSTAT_IOCHANNEL_GET:
        if (klcpKeyValGetStatusIoChannel(data) < 0)
            return false;
        movePairedChannelStatusArea();
        if (window)
            emit sigUpdateIoStatus(nullptr);
        qCDebug(edset_d).noquote() << prefix << "ALLSTAT_IOCHANNEL_GET," + ioStatusAreaTrace();
        return true;
    case ALLSTAT_SYSERRORS_GET:
        qCDebug(edset_d).noquote() << prefix << "ALLSTAT_SYSERRORS_GET,";
        return klcpKeyValGetStatusSysErrors(data) >= 0;
    case ALLSTAT_GSMINFO_GET:
        qCDebug(edset_d).noquote() << prefix << "ALLSTAT_GSMINFO_GET,";
        return klcpKeyValGetStatusGsmInfo(data) >= 0;
    case ALLSTAT_COUNTERS_GET:
        qCDebug(edset_d).noquote() << prefix << "ALLSTAT_COUNTERS_GET,";
        countersRcvd(data);
        return klcpKeyValGetStatusCounters(data) >= 0;
    default:
        qCCritical(edset_d).noquote() << prefix << "!!! Unkown status ack";
        return false;
    }
}

void KL_EditSettings::countersRcvd(const uint8_t *data)
{
    // A unit that took a programming or a factory reset restarts by design: the session ends
    // on its own road, and sends no release.
    UnitCounters counters;
    const bool told = unitcounters::fromReply(data, unitcounters::nowMs(), &counters);
    if (told)
        _lastCounters = counters;
    if (!_session || _programmed || _factoryReset)
        return;
    if (!_session->unitCountersRead(_session->selectedMac, told ? &counters : nullptr)) {
        if (!untoldBeforeWrite())
            _untoldAskedAgain = false;
        return;
    }
    // The unit restarted: its login ended with it, and the flag it holds now may be another
    // tool's. Nothing more is written or released on this session: a programming whose pass
    // read them ends before the pass writes anything.
    if (_klnBp)
        _klnBp->writeGate.revoke("the unit restarted");
    clearQueue();
    if (_programming) {
        _engine.stop();
        _enginePending = _programming = _programResult = false;
        _programmingFailed = true;
        _session->rediscoverMac.clear();
    }
    emit sigKlDisconnected();
    if (_session->editSettingsState != this)
        postStartNewDiscover();
}

void KL_EditSettings::movePairedChannelStatus(bool statusArea)
{
    if (statusArea)
        movePairedChannelStatusArea();
    else
        movePairedChannelRecords(_ioStatus);
}

void KL_EditSettings::movePairedChannelStatusArea()
{
    movePairedChannelStatusValues();
}

void KL_EditSettings::stopGetAllStatusses()
{
    qCDebug(edset_d).noquote() << logPrefix("stopGetAllStatusses");
    _statusTimer.stop();
    _allStatusKind = 0;
    disconnect(&_statusTimer, &QTimer::timeout, this, &KL_EditSettings::allStatusTimeout);
    waitAcks = 0;
    gets = 0;
}

void KL_EditSettings::stopGetStatus()
{
    qCDebug(edset_d).noquote() << logPrefix("stopGetStatus");
    stopGetAllStatusses();
}

void KL_EditSettings::resumeGetStatus()
{
    qCDebug(edset_d).noquote() << logPrefix("resumeGetStatus");
    connect(&_statusTimer, &QTimer::timeout, this, &KL_EditSettings::allStatusTimeout, Qt::UniqueConnection);
    if (!_statusTimer.isActive())
        _statusTimer.start(TarnConfig::scaledMs(statusPollMs));
}

void KL_EditSettings::frameRefused()
{
    if (++_nackCount > ProgrammingEngine::maxNacks)
        postStartNewDiscover();
    // Asked again before anything behind it: the unit takes the frames in their order.
    _queue.retryInPlace();
    if (_settingsReadDone && UnitWriteGate::writes(bytesOf(_queue.lastSentPlain())))
        putComparisonInFront();
}
