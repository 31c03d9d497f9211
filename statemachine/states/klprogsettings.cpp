#include "statemachine/states/klprogsettings.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "frame/terminal.h"
#include "protocol/klcpcommand.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitcounters.h"
#include "session/unitlogins.h"
#include "session/unitsession.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/programming/fixedframes.h"
#include "statemachine/programming/programmingframes.h"
#include "statemachine/programming/unitrestart.h"
#include "statemachine/requests/unitframes.h"
#include "statemachine/schemaversion.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/tarnevent.h"
#include "store/dbschema.h"
#include "update/versionnumber.h"

#include <QHostAddress>
#include <QTime>

#include <cstring>

namespace {

constexpr int macFilterSeconds = 25;
constexpr int removeFileDelayMs = 1000;

} // namespace

KL_ProgSettings::KL_ProgSettings(QState *parent)
    : TarnState(QStringLiteral("KL_ProgSettings"), parent)
    , _engine(prset_d)
{
    qCDebug(prset_d).noquote() << logPrefix("KL_ProgSettings");
    _programDoneTimer.setSingleShot(true);
    connect(&_programDoneTimer, &QTimer::timeout, this, &KL_ProgSettings::programDoneTimeout);
    connect(&_engine, &ProgrammingEngine::frameSent, this, &KL_ProgSettings::showFrame);
    connect(&_engine, &ProgrammingEngine::done, this, &KL_ProgSettings::programmingTaken);
    connect(&_engine, &ProgrammingEngine::failed, this, &KL_ProgSettings::programmingFailed);
    connect(&_engine, &ProgrammingEngine::answered, this, &KL_ProgSettings::frameAnswered);
    unitrelease::followFlagClears(_engine, this, [this] { return _session; });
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
    _programmed = _unitChanged = _restartMissed = false;
    _lastCounters.reset();
    if (_session)
        _session->lastProgrammingSucceeded = false;
    _engine.stop();
    _restart.stop();
    _engine.setEndpoint(_klnBp);
    _engine.setChangesRecord(_session ? &_session->changesSentToUnit : nullptr);
    DiscoverKLNs *parent = discover();
    _unitRead = parent ? parent->_unitRead : unitidentity::Identity();
    // The unit's firmware, as read with its fixed settings: one below 1.2.0 gives no counters.
    _countersGiven = versionToInt(getQStringSettingValue(KEY_SWVERSION).split(QLatin1Char('.'))) >= klSwVersionLimit;
    _fixedFrame = parent ? parent->_fixedToWrite : QByteArray();
    if (parent)
        parent->_fixedToWrite.clear();
    // The store holds the fixed settings the frame carries.
    _unitWithFixed = _fixedFrame.isEmpty() ? unitidentity::Identity() : unitidentity::ofImage();
    if (_klnBp) {
        connect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgSettings::dataFromDeviceRcvd, Qt::UniqueConnection);
        connect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgSettings::responseFromDeviceRcvd, Qt::UniqueConnection);
    }
    if (installSchemaTable())
        queueProgramming();
    else
        giveUp();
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
    programmingFailed(tr("Programming failed: no settings for the dialer's settings version %1")
                          .arg(getUint8SettingValue(KEY_SETTINGS_VERSION)));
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
    // Each pass first asks which unit answers (frameAnswered).
    const QByteArray identityRequest = fixedframes::getFixed(false);
    if (identityRequest.isEmpty() || _unitRead.isEmpty()) {
        qCCritical(prset_d).noquote() << logPrefix("onEntry") << "Error! the unit read is not known, nothing sent";
        programmingFailed(tr("Programming failed: the dialer's fixed settings cannot be compared"));
        return;
    }
    QList<QByteArray> frames{identityRequest};
    // A factory reset of a session's unit writes on its login: a unit that restarted since
    // the session's last poll holds none, and another tool may have logged in since.
    if (_session && _session->holdsLoginOf(macAddressText())) {
        const UnitLogins::Login *login = _session->logins().find(macAddressText());
        if (login && login->countersKnown)
            frames << unitcounters::request();
    }
    // Programmed from the unit list, or in production, nothing is claimed; a factory reset's
    // own system settings clear the flag, and a pass after one voided may meet another tool
    // that found the unit free. Each pass reads the flag before its first write
    // (flagAnswered).
    frames << settingsframes::systemRequest();
    if (!_fixedFrame.isEmpty())
        frames << _fixedFrame;
    _engine.setClosingCheck(settingsframes::systemRequest());
    _engine.start(frames + all.frames);
}

void KL_ProgSettings::frameAnswered(const QByteArray &frame, const uint8_t *reply)
{
    const QByteArray plain = unitframes::plainOf(frame);
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    if (unitcounters::isRequest(plain)) {
        countersAnswered(reply);
        return;
    }
    if (klcpGetType(bytes) == TP_SETTINGS && klcpGetSettingsKind(bytes) == GET_SYSTEM) {
        flagAnswered(reply);
        return;
    }
    if (klcpGetType(bytes) != TP_SETTINGS || klcpGetSettingsKind(bytes) != GET_FIXED)
        return;
    const QString changed = unitcheck::confirm(_klnBp, reply, _unitRead);
    // A pass voided after the unit took the fixed settings finds it made by them.
    if (changed.isEmpty() || (!_unitWithFixed.isEmpty() && unitcheck::confirm(_klnBp, reply, _unitWithFixed).isEmpty()))
        return;
    _engine.stop();
    _unitChanged = true;
    qCCritical(prset_d).noquote() << logPrefix("frameAnswered") << "another unit answers:" << changed;
    programmingFailed(unitidentity::refusal(changed));
}

void KL_ProgSettings::flagAnswered(const uint8_t *systemReply)
{
    const QString mac = macAddressText();
    if (unitcheck::flagReadClear(_klnBp, systemReply)) {
        // Freed by a frame of this programming's: the unit holds no login of this Tarn.
        if (_session && _session->holdsLoginOf(mac))
            _session->loginFlagCleared(mac);
        return;
    }
    // Told to restart and not known to have: the gate holds the pass's writes back until a
    // reading of the counters tells.
    if (_session && (_session->holdsLoginNow(mac) || _session->restartUnconfirmed(mac)))
        return;
    // The session's login, whose flag a frame of this programming's cleared, unanswered: a
    // unit that takes settings only on the closing command holds its old flag until then.
    if (_session && _session->holdsLoginOf(mac) && !_engine.closingSent()
        && altSettingsGetSchemaType() > programmingframes::lastVersionWithoutSettingsCommands) {
        _session->loginFlagClearNotTaken(mac);
        return;
    }
    otherUserHoldsUnit();
}

void KL_ProgSettings::otherUserHoldsUnit()
{
    qCWarning(prset_d).noquote() << logPrefix("otherUserHoldsUnit") << "another tool holds the unit's login: nothing more is written";
    // What an earlier pass may have left in the unit.
    const QString held = _engine.passes() > 1 ? _engine.heldIfBrokenOff() : QString();
    _engine.stop();
    _unitChanged = true;
    if (_klnBp)
        _klnBp->writeGate.revoke("another user holds the unit's login");
    if (_session)
        _session->otherUserLoggedIn = true;
    programmingFailed(held.isEmpty()
                          ? tr("Other user logged in ...: the programming is refused, nothing was written")
                          : tr("Other user logged in ...: the programming stopped; %1").arg(held));
}

void KL_ProgSettings::countersAnswered(const uint8_t *reply)
{
    UnitCounters counters;
    const bool told = unitcounters::fromReply(reply, unitcounters::nowMs(), &counters);
    if (!_session)
        return;
    // After the closing command the unit restarts by design: a restart ends the login.
    if (_engine.closingSent()) {
        _session->closingCountersRead(macAddressText(), told ? &counters : nullptr);
        return;
    }
    if (told)
        _lastCounters = counters;
    if (!_session->unitCountersRead(macAddressText(), told ? &counters : nullptr))
        return;
    // Its login ended with the restart: nothing is written, and nothing is released.
    _engine.stop();
    _unitChanged = true;
    if (_klnBp)
        _klnBp->writeGate.revoke("the unit restarted");
    programmingFailed(tr("Programming refused: the dialer restarted since its login, and nothing was written. "
                         "Select it again."));
}

void KL_ProgSettings::showFrame(const QByteArray &plain)
{
    if (!_mainWnd)
        return;
    QString text = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(": ")
        + KlnBp::describePacket(reinterpret_cast<const uint8_t *>(plain.constData()));
    _mainWnd->appendMessageText(text);
}

void KL_ProgSettings::responseFromDeviceRcvd(uint8_t *data)
{
    if (!data)
        return;
    qCDebug(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "code=" << klcpGetResponseCode(data);
    if (!_engine.take(data))
        qCWarning(prset_d).noquote() << logPrefix("responseFromDeviceRcvd") << "no programming under way, dropped";
}

void KL_ProgSettings::dataFromDeviceRcvd(uint8_t *data)
{
    if (!data)
        return;
    qCDebug(prset_d).noquote() << logPrefix("dataFromDeviceRcvd");
    // The comparison before the restart takes its own answer.
    if (!_engine.take(data) && !_restart.running())
        qCCritical(prset_d).noquote() << logPrefix("dataFromDeviceRcvd") << "Data rcvd from device for unknown klcp state"
                                      << KlnBp::describePacket(data);
}

void KL_ProgSettings::programmingTaken()
{
    qCDebug(prset_d).noquote() << logPrefix("programmingTaken") << "prod=" << (_session && _session->productionMode)
                               << "passes=" << _engine.passes();
    // The unit stored its settings; it only misses the restart, which goes at once while the
    // permit holds (a frame held back behind the closing check would meet a production run's
    // end or the unit list's new sockets), else once the unit answers as read or as the fixed
    // settings written made it.
    _programmed = true;
    UnitRestart::Unit unit;
    unit.identities = {_unitRead, _unitWithFixed};
    unit.countersGiven = _countersGiven;
    unit.loginHeld = [this] { return _session && _session->holdsLoginNow(macAddressText()); };
    unit.notRestartedShown = [this](const UnitCounters &now) {
        if (_session)
            _session->unitCountersRead(macAddressText(), &now);
    };
    unit.lastRead = _lastCounters;
    unit.closingRestarts = _engine.closingSent() && altSettingsGetSchemaType() > programmingframes::lastVersionWithoutSettingsCommands;
    _restart.start(
        _klnBp, unit,
        [this](bool seen) {
            showFrame(unitframes::plainOf(unitframes::command(CMD_REBOOT)));
            if (!seen && _session)
                _session->restartNotSeen(macAddressText(), _restart.wentAt(), _restart.notKnownText());
            restartSent();
        },
        [this](const QString &why) { restartNotSent(why); });
    showStatus(UnitRestart::checkText());
}

void KL_ProgSettings::restartSent()
{
    if (_session)
        _session->lastProgrammingSucceeded = true;
    showStatus(_restart.wentText());
    if (_session && _session->productionMode) {
        if (_mainWnd)
            _mainWnd->productionSucceeded();
        return;
    }
    qDebug().noquote() << "start programDone timeout";
    _programDoneTimer.start(TarnConfig::scaledMs(programDoneMs));
}

void KL_ProgSettings::restartNotSent(const QString &why)
{
    // It did not restart: a login the road holds is still its own, and its end lets it go.
    _restartMissed = true;
    // A unit that never got its restart is not ready for the line.
    programmingFailed(unitrestart::notRestarted(why));
}

void KL_ProgSettings::programmingFailed(const QString &why)
{
    if (_mainWnd)
        _mainWnd->statusMessage(why, true, true);
    post(StartNewDiscover, true, prset_d(), _unitIp);
    endFailedProductionRun(why);
}

void KL_ProgSettings::endFailedProductionRun(const QString &why)
{
    if (!_session || !_session->productionMode || !_mainWnd)
        return;
    // The line reads the exit code and the terminal; the window goes with the program.
    sayOnTerminal(why);
    _mainWnd->productionFailed();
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
    // A unit that answers as another one holds no login of this session.
    if ((_programmed && !_restartMissed) || _unitChanged || !_klnBp)
        return;
    const DiscoverKLNs *parent = discover();
    // Past the queue, at once: the unit is let go whatever was in flight.
    unitrelease::send(_klnBp, parent ? parent->_schemaType : altSettingsGetSchemaType(), _session);
}

void KL_ProgSettings::onExit(QEvent *)
{
    if (_session) {
        _session->programmingBrokenOff(heldIfBrokenOff());
        if (_restart.awaitsSight())
            _session->restartNotSeen(macAddressText(), _restart.wentAt());
        _session->setMacFilter(macAddressText(), macFilterSeconds);
    }
    endConfigSession();
    qCDebug(prset_d).noquote() << logPrefix("onExit");
    if (_klnBp) {
        disconnect(_klnBp, &KlnBp::sigSettingsDataRcvd, this, &KL_ProgSettings::dataFromDeviceRcvd);
        disconnect(_klnBp, &KlnBp::sigResponseRcvd, this, &KL_ProgSettings::responseFromDeviceRcvd);
    }
    _engine.stop();
    _restart.stop();
    // A ProgramDone still to come would end a later visit.
    _programDoneTimer.stop();
    _klcpType = 0;
    if (_session)
        _session->setEditSettingsState(nullptr);
    exitCommon(prset_d());
    qDebug().noquote() << "Un-Load settings version " << getUint8SettingValue(KEY_SETTINGS_VERSION);

    DiscoverKLNs *parent = discover();
    if (!parent)
        return;
    if (parent->_schemaLib) {
        uint16_t count = 0;
        if (const SchemaEntry *table = parent->_schemaLib(1, &count))
            altSettingsSetSchemaTable(table, count);
    }
    parent->removeFileLater(TarnConfig::scaledMs(removeFileDelayMs));
}
