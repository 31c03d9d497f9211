// The editing session's settings changes and commands: each change goes into the store at
// once and its frame waits for programming; commands go out in turn.
#include "statemachine/states/kleditsettings.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"
#include "session/sessionui.h"
#include "session/unitcounters.h"
#include "session/unitsession.h"
#include "settings/channelconversions.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/bodyindex.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/editing/storesnapshot.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/requests/unitframes.h"
#include "statemachine/states/discoverklns.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

constexpr quint16 keyLoginActive = 1008;
// Lies outside the channel range 0 to 7, so it cannot be mistaken for a real partner channel.
constexpr quint8 noPartner = 255;

// Raises the flag without a commit. It runs in applyChange's beforeBuild step, after the body was
// accepted and inside the snapshot, so a change whose frame cannot be built takes the flag back
// with it.
void markSettingsChanged()
{
    setUint8Setting(KEY_SETTINGS_CHANGED, 1, 255, false);
}

// A channel named by "chNr": 0 to 7, else -1 (logged).
int channelOf(const QByteArray &json, const QString &prefix)
{
    const int channel = bodyindex::read(json, QStringLiteral("chNr"));
    if (channel == bodyindex::Missing) {
        qCCritical(edset_d).noquote() << prefix << "No chNr in json";
        return -1;
    }
    // bodyindex::Invalid is -2 and lands here with the numbers that are too high, so "abc" and 8
    // are both logged as out of range together with the value found in the body.
    if (channel < 0 || channel >= int(KLCP_IO_CHANNELS)) {
        qCCritical(edset_d).noquote() << prefix << "Error! chNr out of range:"
                                      << QJsonDocument::fromJson(json).object().value(QStringLiteral("chNr"));
        return -1;
    }
    return channel;
}

} // namespace

// Reads the body into the store, then builds the frames to stage. When a frame cannot be
// built the store goes back to where it was, so that a later commit cannot send the
// half-made change.
static bool applyChange(const std::function<bool()> &read, const std::function<void()> &beforeBuild,
                        const std::function<QList<QByteArray>()> &build, QList<QByteArray> *frames)
{
    // Taken before read() touches the store, so that restore() undoes the values read as well as
    // whatever beforeBuild wrote.
    const StoreSnapshot before = StoreSnapshot::take();
    if (!read())
        return false;
    // The step between reading and building: it sees the new values in the store, and what it
    // stores is in place when the frames are built.
    if (beforeBuild)
        beforeBuild();
    bool ok = true;
    *frames = build();
    // One empty frame fails the whole change. With two frames of which the second is empty, ok
    // ends false and the first is dropped too, so half of a call list or of a channel pair is
    // never staged.
    for (const QByteArray &frame : *frames)
        ok = ok && !frame.isEmpty();
    if (!ok) {
        before.restore();
        frames->clear();
    }
    return ok;
}

// Called once applyChange has succeeded, so no frame here is empty. The frames are handed over in
// list order, and sendMessage gets false as its last argument, unlike the calls with true that
// move the queue on.
bool KL_EditSettings::stageFrames(const QList<QByteArray> &frames)
{
    for (const QByteArray &frame : frames)
        sendMessage(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(), false);
    return true;
}

bool KL_EditSettings::queueCommand(const uint8_t *frame, int len)
{
    // A command asked for while a programming is under way would reach the unit after it
    // stored and restarted, outside this session, or not at all.
    if (changeRefused("queueCommand"))
        return false;
    // The unit may have restarted since it was read, as another one or with its login
    // ended: a command goes out behind the requests whose answers are compared first.
    const QList<QByteArray> checks = queuedWriteChecks();
    // Callers pass the builder's length on unchecked, so a command that could not be built is
    // refused here. Without checks to go ahead of it the command is refused as well, before
    // anything is queued or counted.
    if (len <= 0 || checks.isEmpty())
        return false;
    // Copied before the first sendMessage: callers build the command in the member _packet, and
    // the copy keeps it independent of that buffer while the checks are queued.
    const QByteArray command(reinterpret_cast<const char *>(frame), len);
    _failureShown = false;
    // Registered ahead of its frames, so the command is already known to _commands when
    // sendMessage runs.
    _commands.add();
    for (const QByteArray &check : checks)
        sendMessage(reinterpret_cast<const uint8_t *>(check.constData()), check.size(), false);
    sendMessage(reinterpret_cast<const uint8_t *>(command.constData()), command.size(), false);
    return true;
}

// Follows the commands registered by queueCommand, so it is meant to be called after the command
// was queued.
void KL_EditSettings::whenLastCommandDone(const std::function<void(bool reached)> &done)
{
    _commands.follow(done);
}

// Handles the answer to the identity request queued ahead of a command. confirm compares it with
// _unitIdentity and returns the differences as text; an empty text means the same unit, and the
// queue may go on to the next entry.
void KL_EditSettings::commandCheckAnswered(const uint8_t *fixedReply)
{
    const QString changed = unitcheck::confirm(_klnBp, fixedReply, _unitIdentity);
    if (changed.isEmpty()) {
        // Moves on only when no answer is outstanding, so a request already on its way is not
        // overtaken.
        if (!_queue.awaiting())
            sendMessage(nullptr, 0, true);
        return;
    }
    qCCritical(edset_d).noquote() << logPrefix("commandCheckAnswered") << "another unit answers:" << changed;
    // Nothing queued for the unit read goes to this one, and the session ends.
    clearQueue();
    _unitChanged = true;
    const QString why = tr("Command refused: the dialer is no longer the one whose settings were read (%1). "
                           "Select it again: it is read as it is now.")
                            .arg(changed);
    if (_mainWnd)
        _mainWnd->statusMessage(why, true, true);
    postStartNewDiscover();
}

// Judges the request in flight by what follows it: the flag is read right before a write, so a
// write at the head of the queue means that read is the one being answered.
bool KL_EditSettings::flagCheckInFlight() const
{
    const QByteArray following = unitframes::plainOf(_queue.next());
    // The length test comes first because writes() is handed a bare pointer; an empty queue entry
    // or a fragment counts as no write.
    return following.size() >= int(KLCP_MIN_PACKET_SIZE)
        && UnitWriteGate::writes(reinterpret_cast<const uint8_t *>(following.constData()));
}

// Holds back a write while the session cannot tell whether the unit restarted. True means the
// queue was altered here, by a counter request put at its head or by clearing it, and the write
// must not go out now; false leaves the queue as it was.
bool KL_EditSettings::untoldBeforeWrite()
{
    // A write goes next, or the read of the flag right before it.
    const bool writeNext = flagCheckInFlight() || unitframes::isSettings(_queue.next(), GET_SYSTEM);
    // A programming under way is left alone, as is a state without a session. The unit is
    // identified to the session by its MAC address.
    if (!writeNext || _programming || !_session || !_session->restartUnconfirmed(macAddressText()))
        return false;
    // The first doubtful answer costs one more counter request, placed ahead of the waiting write.
    // Only a second one in a row gives the command up, so the member flag keeps the request from
    // repeating forever.
    if (!_untoldAskedAgain) {
        _untoldAskedAgain = true;
        qCWarning(edset_d).noquote() << logPrefix("untoldBeforeWrite") << "the counters cannot tell: asked again";
        _queue.prepend(unitcounters::request());
        return true;
    }
    // Lowered again so that the next command gets its own second try.
    _untoldAskedAgain = false;
    qCWarning(edset_d).noquote() << logPrefix("untoldBeforeWrite") << "the counters cannot tell twice: nothing sent";
    clearQueue();
    if (_mainWnd)
        _mainWnd->statusMessage(tr("The command was not sent: the dialer's counters cannot tell whether it restarted "
                                   "since this Tarn's login. Send it again."),
                                true, true);
    return true;
}

// The second check before a command: the unit's system settings tell whether another login is
// active. It works as commandCheckAnswered does, going on when clear and otherwise emptying the
// queue before the session ends.
void KL_EditSettings::commandFlagAnswered(const uint8_t *systemReply)
{
    if (unitcheck::flagReadClear(_klnBp, systemReply)) {
        if (!_queue.awaiting())
            sendMessage(nullptr, 0, true);
        return;
    }
    qCWarning(edset_d).noquote() << logPrefix("commandFlagAnswered") << "another tool holds the unit's login";
    // Nothing queued goes beside another tool's login, and the session ends.
    clearQueue();
    _unitChanged = true;
    // Leaves the reason with the session object, which this state only points to.
    if (_session)
        _session->otherUserLoggedIn = true;
    const QString why = tr("Other user logged in ...: the command was not sent, nothing was written");
    if (_mainWnd)
        _mainWnd->statusMessage(why, true, true);
    endSessionSaying(why);
}

// Common path of the settings groups that need nothing but a reader and one frame. reader is a
// member function of SettingsToFromJson that stores the body, and frameOf builds the frame without
// arguments, after the store holds the new values.
bool KL_EditSettings::applyGroup(const QByteArray &json, GroupReader reader, QByteArray (*frameOf)(),
                                 const char *statusText)
{
    if (changeRefused("applyGroup"))
        return false;
    const QString prefix = logPrefix("applyGroup");
    QList<QByteArray> frames;
    const bool ok = applyChange([&] { return (_settingsToFromJson->*reader)(json); }, markSettingsChanged,
                                [&] {
                                    const QByteArray frame = frameOf();
                                    // Logged here because applyChange sees only that a frame is
                                    // empty, not which group it belonged to. The empty frame is
                                    // still returned, since that is what makes applyChange restore
                                    // the store.
                                    if (frame.isEmpty())
                                        qCCritical(edset_d).noquote() << prefix << "Error! nothing to send for"
                                                                      << statusText;
                                    return QList<QByteArray>{frame};
                                },
                                &frames);
    if (!ok)
        return false;
    stageFrames(frames);
    // statusText arrives untranslated: the callers mark it with QT_TR_NOOP so that it is collected
    // for translation, and the lookup happens here. The log above therefore shows the source text.
    showStatus(tr(statusText));
    return true;
}

bool KL_EditSettings::setEthernet(const QByteArray &json)
{
    return applyGroup(json, &SettingsToFromJson::setEthernetFromJsonKeyVal, settingsframes::ethernet,
                      QT_TR_NOOP("Apply ethernet settings ..."));
}

bool KL_EditSettings::setServer(const QByteArray &json)
{
    return applyGroup(json, &SettingsToFromJson::setServerFromJsonKeyVal, settingsframes::server,
                      QT_TR_NOOP("Apply server settings ..."));
}

bool KL_EditSettings::setGprs(const QByteArray &json)
{
    return applyGroup(json, &SettingsToFromJson::setGprsFromJsonKeyVal, settingsframes::gprs,
                      QT_TR_NOOP("Apply GPRS settings ..."));
}

bool KL_EditSettings::setGsm(const QByteArray &json)
{
    return applyGroup(json, &SettingsToFromJson::setGsmFromJsonKeyVal, settingsframes::gsm,
                      QT_TR_NOOP("Apply GSM settings ..."));
}

bool KL_EditSettings::setSysInputs(const QByteArray &json)
{
    return applyGroup(json, &SettingsToFromJson::setSysInputsFromJsonKeyVal, settingsframes::sysInputs,
                      QT_TR_NOOP("Apply System input settings ..."));
}

bool KL_EditSettings::setModem(const QByteArray &json)
{
    return applyGroup(json, &SettingsToFromJson::setModemFromJsonKeyVal, settingsframes::modem,
                      QT_TR_NOOP("Apply Modem settings ..."));
}

// Does not go through applyGroup because the step before building differs: the changed flag
// depends on keepChanged, and the login key is cleared as well.
bool KL_EditSettings::setSystem(const QByteArray &json, bool keepChanged)
{
    if (changeRefused("setSystem"))
        return false;
    QList<QByteArray> frames;
    const QString prefix = logPrefix("setSystem");
    const bool ok = applyChange(
        [&] { return _settingsToFromJson->setSystemFromJsonKeyVal(json); },
        [&] {
            // The debug level is no settings change of the user's.
            if (!keepChanged)
                markSettingsChanged();
            // Set to 0 before the system frame is built, whatever the body held for it. It is not
            // committed, and a failed build brings the earlier value back.
            setUint8Setting(keyLoginActive, 0, 255, false);
        },
        [&] {
            const QByteArray frame = settingsframes::system();
            if (frame.isEmpty())
                qCCritical(edset_d).noquote() << prefix << "Error! nothing to send";
            return QList<QByteArray>{frame};
        },
        &frames);
    if (!ok)
        return false;
    stageFrames(frames);
    showStatus(tr("Apply system settings ..."));
    return true;
}

bool KL_EditSettings::setCallList(const QByteArray &json)
{
    if (changeRefused("setCallList"))
        return false;
    const QString prefix = logPrefix("setCallList");
    const int listNr = bodyindex::read(json, QStringLiteral("listNr"));
    // A body without listNr means list 0, while an unusable value stays at -2 and is refused
    // below. So {} edits list 0, but a listNr of "x" edits nothing.
    _callListNr = listNr == bodyindex::Missing ? 0 : listNr;
    if (_callListNr < 0 || _callListNr >= int(KLCP_CALLLIST_COUNT)) {
        qCCritical(edset_d).noquote() << prefix << "Error! listNr out of range:"
                                      << QJsonDocument::fromJson(json).object().value(QStringLiteral("listNr"));
        // Put back to a valid number, since the member outlives this call.
        _callListNr = 0;
        return false;
    }
    QList<QByteArray> frames;
    bool result = false;
    const bool ok = applyChange(
        [&] {
            result = _settingsToFromJson->setCallListFromJsonKeyVal(json);
            qCDebug(edset_d).noquote() << prefix << "listNr" << _callListNr << "result=" << result;
            return result;
        },
        markSettingsChanged,
        [&] {
            QList<QByteArray> built;
            // Each half of the list travels in its own frame. The loop goes on after an empty one,
            // so that each range that fails is logged; applyChange then rejects them all together.
            for (const settingsframes::CallListHalf &half : settingsframes::callListHalves) {
                // Members rather than locals, so after the loop they hold the range of the last
                // half.
                _callListBegin = half.first;
                _callListEnd = half.last;
                const QByteArray frame = settingsframes::callList(uint8_t(_callListNr), half.first, half.last);
                if (frame.isEmpty())
                    qCCritical(edset_d).noquote() << prefix << "Error klcp callist settings nr=" << _callListNr
                                                  << "begin=" << _callListBegin << "end=" << _callListEnd;
                built << frame;
            }
            return built;
        },
        &frames);
    if (!ok)
        return false;
    stageFrames(frames);
    showStatus(tr("Apply Call list settings ..."));
    return true;
}

bool KL_EditSettings::setIoChannel(const QByteArray &json)
{
    if (changeRefused("setIoChannel"))
        return false;
    const QString prefix = logPrefix("setIoChannel");
    const int channel = channelOf(json, prefix);
    if (channel < 0)
        return false;
    // Stays at noPartner unless the reader names a second channel that the change also touches.
    quint8 partner = noPartner;
    QList<QByteArray> frames;
    const bool ok = applyChange(
        [&] { return _settingsToFromJson->setIoChannelFromJsonKeyVal(channel, json, &partner, _tempUnitTypes); },
        markSettingsChanged,
        [&] {
            QList<QByteArray> built{settingsframes::ioChannel(uint8_t(channel))};
            // The partner's settings changed in the store too and need a frame of their own. With
            // channel 2 and partner 3, frames for 2 and 3 are staged in this order, and either one
            // failing takes back both.
            if (partner != noPartner)
                built << settingsframes::ioChannel(partner);
            for (const QByteArray &frame : built) {
                if (frame.isEmpty())
                    qCCritical(edset_d).noquote() << prefix << "Error klcp io settings chnr=" << channel
                                                  << "partner=" << partner;
            }
            return built;
        },
        &frames);
    if (!ok)
        return false;
    stageFrames(frames);
    showStatus(tr("Apply input/output nr: %1 ...").arg(channel));
    if (partner != noPartner)
        showStatus(tr("Apply input/output nr: %1 ...").arg(partner));
    return true;
}

bool KL_EditSettings::setIoChannelDeltaT(const QByteArray &json)
{
    if (changeRefused("setIoChannelDeltaT"))
        return false;
    const QString prefix = logPrefix("setIoChannelDeltaT");
    const int channel = channelOf(json, prefix);
    if (channel < 0)
        return false;
    QList<QByteArray> frames;
    const bool ok = applyChange(
        [&] { return _settingsToFromJson->setDeltaTFromJsonKeyVal(channel, json); },
        [&] {
            markSettingsChanged();
            // Has to run between reading and building: it works from the new value in the store,
            // and the channel frame is built after it. Being inside the snapshot, its results are
            // undone when the build fails.
            recalcRawThresholds(channel);
        },
        [&] {
            const QByteArray frame = settingsframes::ioChannel(uint8_t(channel));
            if (frame.isEmpty())
                qCCritical(edset_d).noquote() << prefix << "Error klcp io settings chnr=" << channel;
            return QList<QByteArray>{frame};
        },
        &frames);
    if (!ok)
        return false;
    stageFrames(frames);
    showStatus(tr("Apply input/output nr: %1 ...").arg(channel));
    return true;
}

bool KL_EditSettings::setFixed(const QByteArray &json)
{
    if (changeRefused("setFixed"))
        return false;
    const QString prefix = logPrefix("setFixed");
    // Keeps its own snapshot instead of using applyChange, because the frame is not staged here
    // but handed to the discover state.
    const StoreSnapshot before = StoreSnapshot::take();
    // An empty body skips the reader, and the frame is built from the fixed settings the store
    // already holds.
    if (!json.isEmpty() && !_settingsToFromJson->setFixedFromJsonKeyVal(json))
        return false;
    // Without a session the permission is off and 0 goes into the frame.
    const bool writeAllow = _session && _session->allowEditFixedSettings;
    const int len = klcpKeyValPutSettingsFixed(_packet, 1, "dummy", "dummy", 0, 0, writeAllow ? 1 : 0);
    const QByteArray frame = settingsframes::checkedFrame(_packet, len);
    DiscoverKLNs *parent = discover();
    // Without a parent there is nobody to take the frame over, so this counts as a failure like an
    // empty frame and the store goes back.
    if (frame.isEmpty() || !parent) {
        qCCritical(edset_d).noquote() << prefix << "Error klcp put fixed";
        before.restore();
        return false;
    }
    // The factory programming sends them once it knows the unit answering is the one read;
    // the unit's settings are reset only behind them.
    parent->_fixedToWrite = frame;
    qCDebug(edset_d).noquote() << prefix << "fixed settings handed on writeAllow=" << (writeAllow ? "true" : "false");
    showStatus(tr("Apply fixed settings ..."));
    // Comes last: it posts ProgramFactorySettings, and the frame has to be in _fixedToWrite by
    // then.
    resetToFactory();
    return true;
}

bool KL_EditSettings::resetToFactory()
{
    if (changeRefused("resetToFactory"))
        return false;
    showStatus(tr("Reset to factory settings ..."));
    post(ProgramFactorySettings, true, edset_d(), _unitIp);
    // 0 is the idle value that busy() tests for, so a settings step that was running no longer
    // counts.
    _settingsKind = 0;
    _factoryReset = true;
    return true;
}

// ---- commands ----

bool KL_EditSettings::sendCliCommand(const QString &text)
{
    // The builder cuts the text in the buffer it is given.
    QByteArray bytes = text.toUtf8();
    // Makes the terminator part of the bytes themselves. The builder gets a writable pointer into
    // this local array, so cutting the text there leaves the caller's QString untouched.
    bytes.append('\0');
    _packetLen = klcpBuildCliCommand(_packet, bytes.data());
    return queueCommand(_packet, _packetLen);
}

// The result flag and the status text change only once the command is queued; a refused command
// leaves both as they were.
bool KL_EditSettings::setOutput(quint8 output, quint8 value)
{
    _packetLen = klcpBuildSetOutput(_packet, output, value);
    if (!queueCommand(_packet, _packetLen))
        return false;
    _programResult = false;
    showStatus(tr("Set output ..."));
    return true;
}

bool KL_EditSettings::resetPulseCounters()
{
    _packetLen = klcpBuildCommand(_packet, CMD_RESET_PULSE_COUNTERS);
    return queueCommand(_packet, _packetLen);
}

bool KL_EditSettings::busy()
{
    qCDebug(edset_l).noquote() << logPrefix("busy") << "setSt=" << _settingsKind << "waitResp=" << _queue.awaiting()
                               << "dataLstSz=" << _queue.size();
    // Waiting entries alone do not make the state busy: changes staged for a later programming sit
    // in the queue, so its size is logged but not tested.
    return _settingsKind != 0 || _queue.awaiting() || _programming;
}
