#pragma once
// The unit session: what belongs to the unit being worked on and to the search for
// units. It holds the unit list, the selected unit, the current protocol endpoint, the
// registered editing state, the state machine's active state and the program-wide values
// that the states and the web routes read. The states, the routes and the debug relay
// work on it; it reaches the desktop only through SessionUi.
#include "endpoint/klnbphost.h"
#include "frame/commandlineoptions.h"
#include "session/adaptersetup.h"
#include "session/dialerlist.h"
#include "session/unitlogins.h"
#include "session/unitselection.h"
#include "store/dbstore.h"

#include "session/editingsession.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <cstddef>
#include <functional>

class ChosenAdapter;
class KL_EditSettings;
class KlnBp;
class QState;
class QStateMachine;
class QTimer;
class SessionUi;
class SimIoStatus;
class UnitSockets;
class WebViewTranslations;
class QVlkProgressBar;

class UnitSession : public QObject, public KlnBpHost
{
    Q_OBJECT

public:
    // Posts a named event to the state machine; false when there is no machine.
    using EventPoster = std::function<bool(const QString &name, bool trace, const QString &ipAddr)>;

    explicit UnitSession(const CommandLineOptions &options, QObject *parent = nullptr);
    ~UnitSession() override;

    // The desktop and the chosen adapter (neither owned); null until they exist.
    void setUi(SessionUi *ui) { sessionUi = ui; }
    SessionUi *ui() const { return sessionUi; }
    void setAdapter(ChosenAdapter *adapter);
    ChosenAdapter *adapter() const { return chosenAdapter; }
    void setEventPoster(EventPoster poster) { eventPoster = std::move(poster); }
    bool postMachineEvent(const QString &name, bool trace, const QString &ipAddr = QString());

    // What the protocol endpoint reads and writes of its host.
    KlnBp *currentKlnBp() const override { return klnBp; }
    void setCurrentKlnBp(KlnBp *endpoint) override { klnBp = endpoint; }
    QString adapterIpAddress() override;
    quint16 unitResponseTimeout() const override;
    quint16 sendPort() const override { return options.broadcastPort; }
    // Kept from the first endpoint on, so that no endpoint's end lets a unit port go.
    UnitSockets *unitSockets() override;
    // A frame that writes goes while this session's road holds the unit's login now, or when
    // it lets go a login of this Tarn's that the unit still holds.
    QString loginRefusal(const QString &mac, const uint8_t *plain) const override;
    void restartSent(const QString &mac, bool sent) override;
    // A new endpoint on the adapter, owned by `owner`, hosted by this session and
    // connected to its discovery slots; it becomes the current endpoint.
    KlnBp *createEndpoint(const QString &bca, const QString &nwBindAddr, QObject *owner);

    // Registers the editing state (its sigKlDisconnected() restarts discovery) or, with
    // null, unregisters it. Registering forgets the unit expected back after programming.
    template <typename EditState>
    void setEditSettingsState(EditState *state)
    {
        if (state)
            registerEditSettingsState(state, state, state);
        else
            registerEditSettingsState(nullptr, nullptr);
    }
    void setEditSettingsState(std::nullptr_t) { registerEditSettingsState(nullptr, nullptr); }
    // The state, the same as an object, and what the session asks of it (null: nothing).
    void registerEditSettingsState(KL_EditSettings *state, QObject *stateObject, EditingSession *editing = nullptr);

    // Unit list.
    void clearDialers();
    bool isPasswdNeeded(const QString &mac) const;
    // What selecting the unit would come to now (macAddressSelected), without selecting it.
    SelectionOutcome selectionOutcome(const QString &mac) const;
    // The state machine takes a selection's events now: it waits in WaitSelectKLN (or does
    // not run, and so has nothing to be busy with).
    bool waitsForSelection() const;
    void setMacFilter(const QString &mac, int seconds);

    // Hands the unit's Ethernet settings, just read into the store, to the debug relay.
    void forwardEthernetSettings();

    // The command line, parsed once at start.
    const CommandLineOptions options;

    // Program-wide values from the command line and the start-up.
    bool productionMode = false;
    bool allowEditFixedSettings = false; // the hidden access code was given
    bool ioStatusPolling = true;
    bool forceUpdate = false;
    bool internetAvailable = true;
    quint16 udpDbgPort = 0;
    QString macToSelect;
    QString prodMacAddress;
    QString prodSerial;
    QString prodHwtype;
    QString prodVlktype;
    QString prodHwrevision;
    QString prodHwmodification;
    QString prodSpecial;
    QString prodCustomSettings;
    QString applDataDir;
    QString downloadDir;

    // The state machine and its innermost active state (null between states).
    QStateMachine *stateMachine = nullptr;
    QState *activeState = nullptr;
    QVlkProgressBar *initProgBar = nullptr;
    SimIoStatus *simIoStatus = nullptr;
    WebViewTranslations *webViewTranslations = nullptr;

    // The unit list and the selected unit.
    DialerList dialerList;
    QString selectedMac;
    QString selectedIp;
    QString selectedLocName;
    QString selectedSerial;
    quint8 selectedDbStatus = 0;
    QString settingsFile;
    bool locationValid = true;
    bool otherUserLoggedIn = false;
    int klSwVersion = 0;
    QString rediscoverMac; // a unit expected back after programming
    // The last programming of the selected unit succeeded; kept after its session ended (the
    // unit restarts with what it stored) until another selection or programming.
    bool lastProgrammingSucceeded = false;
    // A programming of the selected unit sent a change that the unit may have taken, whatever
    // became of it: until another selection, no programming broken off says the unit holds
    // its old values (ProgrammingEngine keeps it).
    bool changesSentToUnit = false;
    // Selections made so far, so that a request made before one can tell it came later.
    quint64 selections = 0;
    bool allowWebviewReload = true;
    // The program is ending (letGoForExit).
    bool ending = false;
    // The claim of a unit's login is out and its answer awaited: the program's end waits
    // for it (claimSettled), so that a unit that took it is let go.
    bool claimOutstanding() const { return loginClaimOut; }
    void setClaimOutstanding(bool out);
    // A logout came while the claim was out: the login ends with it as at the program's end.
    bool logoutAtClaimAsked() const { return logoutAtClaim; }
    // What Tarn knows of each unit's login it claimed (UnitLogins): every road asks here.
    const UnitLogins &logins() const { return ownLogins; }
    // A login of this Tarn's own that a unit may keep (a claim whose answer never came, a
    // release the unit did not confirm). Where the unit's counters can tell it from another
    // tool's (acknowledged, counters read since, no restart), its release is asked again when
    // the unit answers again (releaseOwedUnitAnswered); else nothing is ever sent for it. It
    // is said (log, status line, the terminal as the program ends), again when a login finds
    // the unit's flag set, and in a logout's answer. It is forgotten once Tarn reads the
    // unit's flag clear, a release is confirmed or refused, or the unit restarted.
    void ownLoginMayRemain(const QString &mac, const QString &what);
    void ownLoginGone(const QString &mac);
    // A programming's restart of the unit went at `went` but was not seen (the unit silent
    // since, or the road left before): notKnown, where given, is said until the user acts.
    // Where the unit's counters can tell later, the login this road holds may remain, and is
    // let go once the unit answers again unrestarted; one that answers restarted is said so.
    void restartNotSeen(const QString &mac, const QTime &went, const QString &notKnown = QString());
    // A frame of the road's programming that clears the unit's login flag (its system
    // settings after a system setting changed, the factory settings) went out; taken, the
    // unit acknowledged it. The unit lets the login go on it as on a release, and a flag set
    // after it may be another tool's, with no restart between: taken, nothing of this Tarn's
    // is held there any more; out without its answer, no release goes for it, and the road's
    // end says that it may remain.
    void loginFlagClearOut(const QString &mac, const QMap<quint16, QPair<QString, QString>> &changes = {});
    void loginFlagCleared(const QString &mac);
    // The unit's system settings show it did not take that frame: the login is the road's still.
    void loginFlagClearNotTaken(const QString &mac);
    // They show it took it: the unit was free since, and a flag it holds now may be another
    // tool's; nothing is let go for it.
    void loginFlagClearTaken(const QString &mac);
    // A unit whose programming's restart was not seen answers again, and its counters show
    // no restart: where that is so, the user is told (notRestarted) until acting.
    void unitAnswersUnrestarted(const QString &mac, const QString &notRestarted);
    // What Tarn knows of it (why the unit may keep it, since when); empty when nothing.
    QString ownLoginLeftOn(const QString &mac) const { return ownLogins.mayKeep(mac); }
    // The text that says so, with what the user can do.
    QString ownLoginLeftText(const QString &mac) const;
    // What a logout's answer says when the unit's release did not end in time: a restart is
    // advised only where the unit may keep this Tarn's login.
    QString releaseOverdueText(const QString &mac) const;
    // The unit whose login this Tarn claimed (the claim went out, and its login or session
    // goes on): only its release may go, once (unitrelease::send). A session opened with a
    // temporary code claimed nothing, and a unit's flag is then another tool's to clear.
    void holdLogin(const QString &mac);
    // The unit acknowledged the claim: the login is this Tarn's while the unit's counters say
    // it has not restarted since.
    void loginAcknowledged(const QString &mac, int settingsVersion, const UnitCounters *beforeClaim = nullptr);
    // The road ends without a release of its own (a new login, back at the unit list).
    void dropLogin();
    bool holdsLoginOf(const QString &mac) const;
    // The road holds the unit's login at this moment: claimed, acknowledged or awaited, and no
    // frame of its own since that may have cleared the flag or restarted the unit (another
    // tool may have found the unit free and logged in since).
    bool holdsLoginNow(const QString &mac) const;
    // The road held the login when a frame of its own that restarts the unit went, or its
    // last counters reading could not tell, and no reading since tells whether the unit
    // restarted: a flag set now is this Tarn's or, after a restart, maybe another tool's.
    // Nothing is written until a reading tells.
    bool restartUnconfirmed(const QString &mac) const;
    // The road's release goes: false when the road holds nothing to let go.
    bool releaseLogin(const QString &mac);
    // The counters a road's status poll read of the unit it holds (null: an answer that
    // cannot tell). True when the unit restarted since the login: its login is over, nothing
    // more is written or released on it, and the user is told to select it again.
    bool unitCountersRead(const QString &mac, const UnitCounters *counters);
    // The counters read after a programming's closing command went, which restarts a unit of
    // settings versions 3 to 5 by design: a restart shown ends the login as its flag cleared
    // would; no restart shown leaves it held; an answer that cannot tell changes nothing.
    void closingCountersRead(const QString &mac, const UnitCounters *counters);
    // The release owed to the unit is asked again (unitrelease::sendOwed).
    void releaseOwedAgain(const QString &mac);
    // The unit to be let go restarted since its login: it holds no login of this Tarn, and a
    // flag it holds now is another tool's.
    void unitRestartedSinceLogin(const QString &mac);
    // The program ends: each unit that may keep a login of this Tarn's is said on the terminal.
    void sayOwnLoginsLeftAtEnd() const;
    // A login found the unit's flag set, which counts as another tool's: where this Tarn's own
    // may be the one, the user is told what Tarn knows and what to do.
    void loginFlagFoundSet(const QString &mac);
    // A release asked of a unit ended: why it was not let go (what the user is told), empty
    // when the unit holds nothing of this Tarn's any more. A logout's answer waits for it.
    void endRelease(const QString &notLetGo);
    quint64 releasesEnded() const { return releaseEnds; }
    QString lastReleaseFailure() const { return lastNotLetGo; }
    bool checkDialersTmrArmed = false;

    KlnBp *klnBp = nullptr;
    KL_EditSettings *editSettingsState = nullptr;

    // The outside DHCP server and the adapter address it needs.
    AdapterSetup adapterSetup;

signals:
    // A new discovery broadcast is wanted (the discovery state listens while active).
    void startDiscoveryBroadcast();
    // The unit list was emptied.
    void dialersCleared();
    // The unit's Ethernet settings are in the store.
    void ethernetSettingsRead();
    // A unit selection: false at the start of every selection, then true when the unit is
    // one that Tarn configures (the debug relay follows the unit with it).
    void unitSelectionChanged(bool selected);
    // The claim that was out is answered, waited out or left with the login.
    void claimSettled();
    // A release ended (endRelease).
    void releaseEnded();
    // A unit whose release is owed answers again (an offer): its release may be asked again.
    void releaseOwedUnitAnswered(const QString &mac, const QString &ip);

public slots:
    // An offer of a unit (from the protocol endpoint); the texts may be filled in place.
    void dialerDiscovered(QString &locName, QString &type, QString &serial, QString &ip, QString &mac,
                          QString &port, bool passwdNeeded, DbStatus dbStatus);
    // Selects a listed unit: points the protocol at it, prepares its settings image and
    // posts the event its DbStatus calls for.
    void macAddressSelected(QString &mac);
    // A new search: empties the list, posts StartNewDiscover and asks for a broadcast.
    void startNewDiscovery();
    // The search the user asks for in the window: a programming under way ends first, as a
    // search asked for over the web waits for it.
    void startUserSearch();
    // A search asked for by the web page; at most one every 10 s.
    void startSearchLocations();
    void startCheckDialersTmr();
    void clearMacFilters();
    void klDisconnected();
    // Every road that gives the selected unit up because it stopped answering (or another
    // unit answers in its place) ends here: it is said on the status line (kept until the
    // user searches or selects again) and in the log, with the step, why and what to do, and
    // the location is no longer ready. The caller goes back to the search as its state does.
    void unitGivenUp(const QString &step, const QString &why);
    // The same for a login refused because another unit answers at the selected one's
    // address (what differs, as the comparison says it).
    void loginRefused(const QString &what);
    void networkInterfaceChanged();
    // The adapter lost its carrier: the machine sets the network up again, and an editing
    // session under way is given up with the link.
    void networkCableDisonnected();
    void logoutUser();
    void leaveLogin();
    // The program ends: the unit is let go as by a logout, and no unit is selected or
    // logged in to any more.
    void letGoForExit();
    // A unit is being programmed: by the programming states, or from the editing session.
    bool programmingUnderWay() const;
    // What the unit may hold if the programming under way were broken off now (see
    // ProgrammingState); empty when none that changes the unit is under way.
    QString heldIfProgrammingBrokenOff() const;
    // A programming was broken off, and held says what the unit may hold now: logged, and
    // said on the terminal too when the program ends. Nothing for an empty held.
    void programmingBrokenOff(const QString &held);

private slots:
    void checkDialersDiscovered();
    void startSearchAfterEmptyList();
    void checkForAnotherDiscovery();
    // The unit of macToSelect, at once or as soon as the machine waits for a selection.
    void selectAutomatically(QString mac);
    void allowWebviewReleoadTimeout();
    // What the unit sockets say of their ports: the status line, the terminal and the log.
    void sayUnitPorts(const QString &text, bool held);
    // The user searches or selects: a notice that waited for it goes.
    void userActed();

private:
    // Logged, and on the status line as topic's notice until the user acts; the location is
    // no longer ready.
    void sayUntilUserActs(const QString &topic, const QString &text);

    bool loginClaimOut = false;
    bool logoutAtClaim = false;

    QString logPrefix(const char *method) const;
    // The events and image name that selecting the listed unit calls for.
    UnitSelection selectionOf(const QString &mac) const;
    // The editing session's last programming failed: the session stays with its unit.
    bool editingKeepsUnit() const;
    // The editing session's unit took its programming and restarts: the session ends.
    bool programmedSession() const;
    static constexpr int autoSelectRetryMs = 500;
    bool autoSelectPending = false;
    bool userSearchPending = false;

    SessionUi *sessionUi = nullptr;
    // The road's hold of mac's login ends (it is released, said, forgotten or restarted).
    void endRoadHoldOf(const QString &mac);

    UnitLogins ownLogins;
    QString loginHeldOf; // the unit of the road that holds a login
    quint64 releaseEnds = 0;
    QString lastNotLetGo;
    ChosenAdapter *chosenAdapter = nullptr;
    EventPoster eventPoster;
    QPointer<QObject> editSettingsObject; // the registered editing state as a QObject
    EditingSession *editingSession = nullptr; // the same, valid while editSettingsObject is set
    QTimer *macFilterTimer = nullptr;     // clears the unit list's MAC filter
    QTimer *rediscoveryTimer = nullptr;   // the next discovery while rediscoverMac is set
    UnitSockets *unitPorts = nullptr;
};
