#pragma once
#include <optional>
// The editing session with the selected unit. On entry it installs the schema table of the
// unit's settings version and reads every settings group of the unit into its settings
// image, one request after the other; then it registers with the session as the editing
// state and polls the unit's status every 3 s. All traffic with the unit goes through one
// request queue that lets one request at a time wait for its answer: a reply counts only
// as the answer to the request in flight, a request without an answer is sent again after
// a time-out, and a unit is given up only once a request has gone unanswered however often
// it was asked again. On exit it ends the unit's configuration session.
#include "protocol/klcppacket.h"
#include "protocol/klcpstatusrecords.h"
#include "session/editingsession.h"
#include "statemachine/requests/queuedcommands.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/requests/unitrequestqueue.h"
#include "statemachine/editing/settingsread.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/programming/unitrestart.h"
#include "statemachine/tarnstate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class DiscoverKLNs;
class KlnBp;
class SettingsToFromJson;

class KL_EditSettings : public TarnState, public EditingSession
{
    Q_OBJECT

public:
    explicit KL_EditSettings(QState *parent);
    ~KL_EditSettings() override;

    // Periods before scaling, in ms.
    static constexpr int statusPollMs = 3000;
    static constexpr int resendDelayMs = 2000;
    // Resends of a request without an answer that are borne; once one more, waited for as
    // each before it, went unanswered as well, the unit counts as disconnected (in the
    // settings read as later).
    static constexpr int maxResends = 3;

    // The request queue. With a frame: a settings PUT frame is staged until programming;
    // any other frame is queued and sent at once when no reply is awaited. With data null
    // and sendNext: the next queued frame is sent. True when no reply was awaited at the
    // call (or the frame was staged), false when one was.
    bool sendMessage(const uint8_t *data, int len, bool sendNext);
    // Records the type and kind of a frame sent or received (unscrambled).
    void setStatesFromData(const uint8_t *packet);

    // The status poll. startGetAllStatusses makes one cycle of status requests: one
    // ALLSTAT_GET for unit firmware below 1.2.0, else the four key/value requests.
    void startGetAllStatusses();
    void stopGetAllStatusses();
    // The main window's pause and resume around a settings import or export.
    void stopGetStatus();
    void resumeGetStatus();
    // Settings changes from a request body (JSON). Each writes its group into the store and
    // stages the group's PUT frame for programming (queued at once while programming runs).
    // False, with nothing written and nothing staged, when the body is refused.
    bool setFixed(const QByteArray &json) override;
    bool resetToFactory() override;
    bool setSystem(const QByteArray &json, bool keepChanged) override;
    bool setEthernet(const QByteArray &json) override;
    bool setServer(const QByteArray &json) override;
    bool setGprs(const QByteArray &json) override;
    bool setGsm(const QByteArray &json) override;
    bool setCallList(const QByteArray &json) override;
    bool setIoChannel(const QByteArray &json) override;
    bool setIoChannelDeltaT(const QByteArray &json) override;
    bool setSysInputs(const QByteArray &json) override;
    bool setModem(const QByteArray &json) override;

    // Commands: queued and sent in turn, never staged; refused while a programming is under
    // way and once the unit took one. A programming asked for after them waits for their
    // answers.
    bool sendCliCommand(const QString &text) override;
    bool setOutput(quint8 output, quint8 value) override;
    bool resetPulseCounters() override;
    void whenLastCommandDone(const std::function<void(bool reached)> &done) override;

    // True while a settings exchange is under way or a reply is awaited.
    bool busy() override;
    // Sends the staged frames and makes the unit keep them; false while a programming is
    // under way.
    bool startProgramSettings() override;
    // The end of a programming that the unit took: every frame in one clean pass. Versions 1
    // and 2 are then told to restart.
    bool programSettingsInFlash();
    // True from startProgramSettings until the unit took the programming (and its restart
    // went, or cannot go) or it failed.
    bool programmingUnderWay() const override { return _programming; }
    // The last programming failed; its frames are still staged.
    bool programmingFailed() const override { return _programmingFailed; }
    QString heldIfBrokenOff() const override;
    bool programmed() const override { return _programmed; }

    // Makes the store work on a copy of a settings file, with the unit's own identity kept,
    // and stages every group's frames. On failure the session's image is left untouched.
    void importSettings(const QString &newSetFile) override;
    // The outcome of the last importSettings.
    bool lastImportSucceeded() const override { return _importOk; }
    QString lastImportProblem() const override { return _importProblem; }
    QString imageInUse() const override { return currentImagePath(); }

    // The temperature-unit symbols by their codes, which the channel reader matches; the
    // interface language may set its own (the fixed symbols until then).
    void setTempUnitTypes(const QMap<int, QString> &types) { _tempUnitTypes = types; }

    // The values of third-wire channels go to their partners: in the snapshot (false) or
    // in the status area (true).
    void movePairedChannelStatus(bool statusArea);
    // The unit's counters, from the poll or from a write's checks: a restart since the login
    // ends the session, and a programming under way with it.
    void countersRcvd(const uint8_t *data);
    void movePairedChannelStatusArea();

    // The unit whose settings are edited, from the entering event (else the session's
    // selected unit).
    QString unitIp() const { return _unitIp; }
    // True from the end of the settings read until the state is left.
    bool settingsRead() const { return _settingsReadDone; }
    int queuedFrames() const { return _queue.size(); }
    bool waitingForReply() const { return _queue.awaiting(); }
    int owedLateReplies() const { return _queue.owedAnswers(); }

    // What the web interface reads of the session.
    const SysErrorStatus &rawSysErrors() const override { return _sysErrors; }
    const IoChannelStatus *rawIoStatus() const override { return _ioStatus; }
    const GsmInfoStatus &rawGsmStatus() const override { return _gsmInfo; }
    quint8 programResultFlag() const override { return _programResult ? 1 : 0; }

    // The status snapshot of units with firmware below 1.2.0, which the web interface shows.
    SysErrorStatus _sysErrors{};
    IoChannelStatus _ioStatus[KLCP_IO_CHANNELS]{};
    GsmInfoStatus _gsmInfo{};

    // Status requests that found a reply awaited since the last that went straight out, and
    // status requests made; both back to 0 when the poll stops. A cycle of the poll that
    // finds a reply awaited is skipped, so they never pile up; a status request that went
    // unanswered for half a poll is asked again instead, once at each poll.
    int waitAcks = 0;
    int gets = 0;

    // The settings frames staged for programming, and the flags of programming. A
    // programming takes the frames staged when it starts; they leave the list once the unit
    // has taken them, and stay when it failed.
    QList<QByteArray> stagedSettingsLst;
    bool _programming = false;
    bool _programmed = false;
    bool _restartMissed = false; // programmed, and its restart did not come
    bool _factoryReset = false;
    bool _manyStaged = false;
    bool _programResult = false;
    int _callListNr = 0;
    int _callListBegin = 0;
    int _callListEnd = 0;

signals:
    // The unit stopped answering; the session starts a new discovery.
    void sigKlDisconnected();
    // The eight channels' status has arrived, while the session has an I/O status window:
    // the snapshot's records (firmware below 1.2.0), or null when the status area holds
    // them. The window may change the records (its simulation) during the call.
    void sigUpdateIoStatus(IoChannelStatus *records);

public slots:
    void requestFromClient();
    void responseFromDeviceRcvd(uint8_t *data);
    void dataFromDeviceRcvd(uint8_t *data);
    void allStatusTimeout();
    void pclResponseTimeout();
    void resendAfterInitPclSocket();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    // The request in flight writes the unit, which may have restarted as another while its
    // answer was awaited: it goes again behind a request for the fixed settings, compared
    // first (commandCheckAnswered).
    void compareBeforeWritingAgain();
    // The frame at the head of the queue goes behind the write's checks; false when they
    // cannot be built (the frame cannot go again).
    bool putComparisonInFront();
    // What every write of the session asks first, in this order: the unit's fixed settings,
    // compared with the unit read (commandCheckAnswered, programmingFrameAnswered), and where
    // its firmware gives them its counters, which end the session on a restart since the
    // login as the poll does (countersRcvd). Empty when they cannot be built.
    QList<QByteArray> writeChecks() const;
    // The same for a write of the queue, the comparison last, right before the write: a
    // time-out of the counters' answer renews the sockets, which ends the permit that the
    // comparison grants.
    QList<QByteArray> queuedWriteChecks() const;
    // No request is answered however often it is asked: the session ends.
    void unitSilent();
    // The request in flight goes out once more, as it went.
    void sendInFlightAgain();
    // The request in flight is a status request, unanswered for half a poll, of a unit whose
    // counters tell a restart.
    bool statusRequestOverdue() const;
    DiscoverKLNs *discover() const;
    bool installSchemaTable();
    void giveUp();
    void showStatus(const QString &text);
    void postStartNewDiscover();

    // The queue's sending side.
    void sendNextFrame();
    void startStatusTimerWhenIdle();
    // Nothing is in flight or waits any more; the commands waiting are dropped.
    void clearQueue();
    // The request in flight has its answer: nothing is awaited any more.
    void answerTaken();
    void queueSettled();
    bool oldFirmware() const;

    // The settings read: asks for the current step; takes its answer.
    void requestSettingsStep();
    bool settingsDataFromDeviceRcvd(uint8_t *data);
    void settingsReadComplete();
    void warnOfPt100Calibration();

    bool allStatusDataFromDeviceRcvd(uint8_t *data);

    void endConfigSession();

    // A request of the session's own refused once more.
    void frameRefused();
    // Programming: the engine takes the frames now, or after a quiet time; the end of a
    // programming that the unit did not take (the status line says why); the refusal of a
    // change while a programming runs.
    void startEngine(bool quietFirst);
    void programmingEnded(const QString &why);
    // The unit took the programming (and, for versions 1 and 2, its restart went): true.
    void programmingTaken();
    // The unit took the programming, but its restart could not go: the session ends.
    void restartNotSent(const QString &why);
    // Each pass of a programming opens with the unit's fixed settings: a unit that is not
    // the one read (it restarted as another version or on other hardware) is written
    // nothing, and the session ends, so that it is read as it is now.
    void programmingFrameAnswered(const QByteArray &frame, const uint8_t *reply);
    // The unit's login password in a GET_SYSTEM reply is the one read, or one this
    // programming's system settings carry.
    bool holdsPasswordOfSession(const uint8_t *systemReply) const;
    // The other settings of a GET_SYSTEM reply that are neither as read nor as this
    // programming's system settings carry them, as "locationName A, now B"; empty for none.
    QString systemChanges(const uint8_t *systemReply) const;
    // Ends the session on a unit that is not as read; stillClaimed: it is the unit read,
    // which changed a setting of its own and still holds the login.
    void unitChanged(const QString &what, bool stillClaimed = false);
    // A session that claimed no login (opened with the temporary code) found the unit's flag
    // set: another tool's. The programming is refused and the session ends.
    void otherUserHoldsUnit();
    // The programming ends unwritten with why said, and the session with it.
    void refuseProgrammingAndEnd(const QString &why);
    // The session ends; why, already shown, is shown again at the unit list.
    void endSessionSaying(const QString &why);
    // The session holds no login flag of its own: a flag set is another tool's.
    bool claimedNothing() const;
    // A programming of a unit that takes its settings on the closing command, ended before
    // that command went: a frame of it that clears the flag was not taken.
    void flagClearNotTakenBeforeClosing();
    // Whether the login flag a pass's GET_SYSTEM reply shows set is this session's own.
    bool flagIsOwn(const uint8_t *systemReply) const;
    // The read of the login flag before a queued write is in flight (a write goes next).
    bool flagCheckInFlight() const;
    // Its answer: clear, the write goes; set, another tool's, and the session ends.
    void commandFlagAnswered(const uint8_t *systemReply);
    // The counters read before a queued write could not tell whether the unit restarted
    // since the login: read once more, then the write is dropped with a word.
    bool untoldBeforeWrite();
    // A pass found the unit's flag clear: it writes on that reading.
    void flagFoundClear(const uint8_t *systemReply);
    // A pass after the closing command of a unit that restarts on it: a restart its counters
    // show ended the login.
    void closingRestartRead(const uint8_t *reply);
    // The settings read, opened after a failed firmware update by the comparison of the
    // unit answering with the one read at the login.
    void startSettingsRead();
    void checkIdentityFirst();
    void identityChecked();
    bool refusedWhileProgramming(const char *what) const;
    // The same, and also once the unit took a programming: it restarts and the session ends.
    bool changeRefused(const char *what) const;

    // Appliers: a group frame built after its reader ran is staged, or the store goes back
    // to the snapshot taken before the reader and the applier gives false.
    bool stageFrames(const QList<QByteArray> &frames);
    using GroupReader = bool (SettingsToFromJson::*)(const QByteArray &);
    // A group applier: reader, frame builder and status text (untranslated).
    bool applyGroup(const QByteArray &json, GroupReader reader, QByteArray (*frameOf)(), const char *statusText);
    // Appends a command frame to the queue, behind the request that compares the unit, and
    // sends what is due.
    bool queueCommand(const uint8_t *frame, int len);
    // The unit's fixed settings asked for before a command: a unit that is not the one read
    // gets nothing queued, and the session ends.
    void commandCheckAnswered(const uint8_t *fixedReply);
    // The frames of every settings group, checked, handed to sendMessage; the import's step.
    void stageAllGroups();
    // The image the store works on now: this session's last import's copy, else the unit's
    // image.
    QString currentImagePath() const;
    // The unit's settings version, as the discovery state holds it.
    int settingsVersion() const;
    // Puts the store back on the image it worked on before a failed import.
    void reopenImage(const QString &path);

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    quint16 _packetLen = 0;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    UnitRequestQueue _queue;
    quint8 _nackCount = 0;
    int _klcpType = 0;
    int _settingsKind = 0;
    int _allStatusKind = 0;
    SettingsReadStep _readStep;
    bool _settingsReadDone = false;
    QString _hwtype; // the unit's hwtype while the I/O channels are read
    SettingsToFromJson *_settingsToFromJson = nullptr;
    QTimer _statusTimer;
    QTimer _responseTimer;
    QTimer _resendTimer;
    // The queue's moment of settling after an answer to a request sent more than once.
    QTimer _settleTimer;
    int _resendCount = 0;
    // A command unanswered goes again behind a fresh comparison of the unit, whose answer
    // does not count as the command's: so many times, and the unit counts as gone.
    int _writesAgain = 0;
    // Staged frames the programming under way took, and the frames it sends.
    int _programmingStaged = 0;
    QList<QByteArray> _programmingFrames;
    ProgrammingEngine _engine;
    // The restart after a programming of versions 1 and 2.
    UnitRestart _restart;
    // The unit's counters as the session last read them.
    std::optional<UnitCounters> _lastCounters;
    bool _untoldAskedAgain = false; // before a queued write
    // The programming waits for the answer to the session's own request in flight.
    bool _enginePending = false;
    bool _programmingFailed = false;
    // The status line says why the last programming failed: the poll's marker leaves it
    // until the user acts (a change, an import, a command) or programs again.
    bool _failureShown = false;
    // The unit as its settings were read, and whether it answered as another unit since:
    // nothing of this session goes to it any more.
    unitidentity::Identity _unitIdentity;
    // The unit's login password as read, empty for none.
    QString _unitPassword;
    bool _unitChanged = false;
    bool _unitStillClaimed = false;
    // The commands in the queue, until the unit answered them.
    QueuedCommands _commands;
    // The unit's system settings as read.
    unitidentity::Identity _systemRead;
    // The engine asks for the fixed settings before the read.
    bool _identityCheck = false;
    bool _importOk = false;
    QString _importProblem;
    // The copy this session's last import left the store on; a copy an earlier session
    // left is another unit's, or the unit's as it was then.
    QString _importCopy;
    QMap<int, QString> _tempUnitTypes;
};
