#include "session/unitsession.h"

#include "endpoint/klnbp.h"
#include "endpoint/unitsockets.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "frame/terminal.h"
#include "protocol/klcppacket.h"
#include "session/chosenadapter.h"
#include "session/programmingstate.h"
#include "session/sessionui.h"
#include "session/unitselection.h"
#include "store/boardflash.h"

#include <QHostAddress>
#include <QState>
#include <QStateMachine>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>

UnitSession::UnitSession(const CommandLineOptions &commandLine, QObject *parent)
    : QObject(parent)
    , options(commandLine)
{
    productionMode = options.production.enablesProductionMode();
    allowEditFixedSettings = options.allowEditFixedSettings;
    ioStatusPolling = options.ioStatusPolling;
    forceUpdate = options.forceUpdate;
    udpDbgPort = options.udpDbgPort;
    macToSelect = options.macToSelect;
    prodMacAddress = options.production.macAddress;
    prodSerial = options.production.serial;
    prodHwtype = options.production.hwtype;
    prodVlktype = options.production.vlktype;
    prodHwrevision = options.production.hwrevision;
    prodHwmodification = options.production.hwmodification;
    prodSpecial = options.production.special;
    prodCustomSettings = options.production.customSettings;
}

UnitSession::~UnitSession()
{
    clearDialers();
}

QString UnitSession::logPrefix(const char *method) const
{
    // The session's lines read as the main window's, as they always have.
    return QStringLiteral("%1::%2():").arg(mainWindowObjectName, QLatin1String(method));
}

void UnitSession::setAdapter(ChosenAdapter *adapter)
{
    chosenAdapter = adapter;
    adapterSetup.setAdapter(adapter);
}

bool UnitSession::postMachineEvent(const QString &name, bool trace, const QString &ipAddr)
{
    if (!stateMachine || !eventPoster)
        return false;
    return eventPoster(name, trace, ipAddr);
}

QString UnitSession::adapterIpAddress()
{
    return chosenAdapter ? chosenAdapter->adapterIpAddress() : QString();
}

quint16 UnitSession::unitResponseTimeout() const
{
    return responseTimeout();
}

UnitSockets *UnitSession::unitSockets()
{
    if (!unitPorts) {
        unitPorts = new UnitSockets(this);
        connect(unitPorts, &UnitSockets::portsHeld, this, [this](const QString &text) { sayUnitPorts(text, true); });
        connect(unitPorts, &UnitSockets::portsFree, this, [this](const QString &text) { sayUnitPorts(text, false); });
    }
    return unitPorts;
}

void UnitSession::sayUnitPorts(const QString &text, bool held)
{
    sayOnTerminal(text);
    if (held)
        qCCritical(main_d).noquote() << logPrefix("sayUnitPorts") << text;
    else
        qCInfo(main_d).noquote() << logPrefix("sayUnitPorts") << text;
    // The holders stay on the status line while they hold the ports.
    if (!sessionUi)
        return;
    sessionUi->statusNotice(QStringLiteral("unit ports"), held ? text : QString());
    if (!held)
        sessionUi->statusMessage(text, false, false);
}

KlnBp *UnitSession::createEndpoint(const QString &bca, const QString &nwBindAddr, QObject *owner)
{
    auto *endpoint = new KlnBp(bca, nwBindAddr, owner, this);
    connect(endpoint, &KlnBp::sigDialerDiscovered, this, &UnitSession::dialerDiscovered);
    connect(endpoint, &KlnBp::sigBroadcastDiscoverDone, this, &UnitSession::startCheckDialersTmr);
    return endpoint;
}

void UnitSession::registerEditSettingsState(KL_EditSettings *state, QObject *stateObject, EditingSession *editing)
{
    if (editSettingsObject)
        disconnect(editSettingsObject, SIGNAL(sigKlDisconnected()), this, SLOT(klDisconnected()));
    editSettingsObject = nullptr;
    editingSession = nullptr;

    if (!state || !stateObject) {
        editSettingsState = nullptr;
        return;
    }
    editSettingsState = state;
    editSettingsObject = stateObject;
    editingSession = editing;
    connect(stateObject, SIGNAL(sigKlDisconnected()), this, SLOT(klDisconnected()));
    rediscoverMac.clear();
}

void UnitSession::forwardEthernetSettings()
{
    emit ethernetSettingsRead();
}

void UnitSession::logoutUser()
{
    // The login has no logout of its own: with its claim out, it ends once the claim is
    // answered or waited out, and lets go a unit that took it.
    if (loginClaimOut)
        logoutAtClaim = true;
    // "LogoutUser" has no transition: the web's logout leaves the unit as the exit action
    // does, so the unit's configuration session ends.
    postMachineEvent(Logout, true);
}

void UnitSession::letGoForExit()
{
    ending = true;
    logoutUser();
}

void UnitSession::setClaimOutstanding(bool out)
{
    // A logout asked at the claim ends with it.
    logoutAtClaim = logoutAtClaim && out && loginClaimOut;
    const bool settled = loginClaimOut && !out;
    loginClaimOut = out;
    if (settled)
        emit claimSettled();
}

void UnitSession::holdLogin(const QString &mac)
{
    // The claim's repeats keep the login it began.
    if (!ownLogins.holds(mac))
        ownLogins.claimed(mac, selectedSerial, QTime::currentTime());
    loginHeldOf = mac.toUpper();
}

void UnitSession::endRoadHoldOf(const QString &mac)
{
    if (loginHeldOf == mac.toUpper())
        loginHeldOf.clear();
}

void UnitSession::loginAcknowledged(const QString &mac, int settingsVersion, const UnitCounters *beforeClaim)
{
    ownLogins.acknowledged(mac, settingsVersion, beforeClaim);
}

void UnitSession::dropLogin()
{
    ownLogins.roadEnded(loginHeldOf);
    loginHeldOf.clear();
}

bool UnitSession::holdsLoginOf(const QString &mac) const
{
    return !mac.isEmpty() && loginHeldOf == mac.toUpper() && ownLogins.holds(mac);
}

bool UnitSession::holdsLoginNow(const QString &mac) const
{
    const UnitLogins::Login *login = ownLogins.find(mac);
    return holdsLoginOf(mac) && login && !login->flagClearOut && !login->restartOut && !login->untold;
}

bool UnitSession::restartUnconfirmed(const QString &mac) const
{
    const UnitLogins::Login *login = ownLogins.find(mac);
    return holdsLoginOf(mac) && login && !login->flagClearOut && (login->restartOut || login->untold);
}

void UnitSession::restartSent(const QString &mac, bool sent)
{
    // The session's writes read the counters first only where the firmware gives them: a
    // restart that nothing would ever tell leaves the login as the road holds it.
    if (holdsLoginOf(mac) && (!sent || klSwVersion >= klSwVersionLimit))
        ownLogins.restartSent(mac, sent);
}

QString UnitSession::loginRefusal(const QString &mac, const uint8_t *plain) const
{
    if (holdsLoginNow(mac))
        return QString();
    const UnitLogins::Login *login = ownLogins.find(mac);
    const bool lettingGo = login
        && (login->standing == UnitLogins::Standing::Releasing || login->standing == UnitLogins::Standing::ReleaseOwed);
    const bool release = (klcpGetType(plain) == TP_COMMAND && klcpGetSubtype(plain) == CMD_STOP_CONFIG)
        || (klcpGetType(plain) == TP_SETTINGS && klcpGetSettingsKind(plain) == PUT_SYSTEM);
    if (lettingGo && release)
        return QString();
    if (login && login->flagClearOut)
        return QStringLiteral("a frame of this Tarn's that clears the login flag of %1 went unanswered, "
                              "and the flag was not read since")
            .arg(mac);
    if (login && login->restartOut && restartUnconfirmed(mac))
        return QStringLiteral("this Tarn told %1 to restart, and no reading since shows whether it did").arg(mac);
    if (restartUnconfirmed(mac))
        return QStringLiteral("the last counters reading of %1 cannot tell whether it restarted since this Tarn's login")
            .arg(mac);
    return QStringLiteral("this Tarn holds no login of %1 now, and its login flag was not read clear right before")
        .arg(mac);
}

bool UnitSession::releaseLogin(const QString &mac)
{
    if (!holdsLoginOf(mac))
        return false;
    if (const UnitLogins::Login *login = ownLogins.find(mac);
        login && login->flagClearOut && (login->flagClearChanges.isEmpty() || !login->countersKnown)) {
        // The unit may have taken the flag cleared, and another tool claimed it since: a
        // release would clear that tool's flag as well. Where the unit can show whether it
        // took that frame, the release asks it first (unitrelease).
        ownLoginMayRemain(mac, tr("its programming sent its login flag cleared at %1, unanswered")
                                   .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
        return false;
    }
    loginHeldOf.clear();
    return ownLogins.releasing(mac);
}

bool UnitSession::unitCountersRead(const QString &mac, const UnitCounters *counters)
{
    if (ownLogins.countersRead(mac, counters) != UnitLogins::Reading::Restarted)
        return false;
    endRoadHoldOf(mac);
    qCWarning(main_d).noquote() << logPrefix("unitCountersRead") << "the dialer" << mac
                                << "restarted: its counters changed; its login ended";
    sayUntilUserActs(unitSilentNotice, tr("The dialer restarted: its login ended; select it again"));
    return true;
}

void UnitSession::releaseOwedAgain(const QString &mac)
{
    ownLogins.releasing(mac);
}

void UnitSession::unitRestartedSinceLogin(const QString &mac)
{
    const UnitLogins::Login *login = ownLogins.find(mac);
    if (!login)
        return;
    // The restart this Tarn's programming ordered, not seen then, came since.
    const QString text = login->restartAwaited
        ? tr("The dialer %1 restarted as this Tarn told it after the programming at %2: it runs the new settings "
             "and holds no login of this Tarn. Select it again to work with it.")
              .arg(mac.toUpper(), login->restartAt.toString(QStringLiteral("HH:mm:ss")))
        : tr("The dialer %1 restarted since this Tarn's login: it holds no login of this Tarn, and a login flag it "
             "holds now is another tool's. Select it again to work with it.")
              .arg(mac.toUpper());
    ownLogins.forget(mac);
    endRoadHoldOf(mac);
    qCWarning(main_d).noquote() << logPrefix("unitRestartedSinceLogin") << text;
    // In place of the notices that the unit may keep this Tarn's login and that its restart
    // is not known, until the user acts.
    if (sessionUi) {
        sessionUi->statusNotice(restartNotice, QString());
        sessionUi->statusNotice(ownLoginNotice, text);
    }
}

void UnitSession::ownLoginMayRemain(const QString &mac, const QString &what)
{
    if (mac.isEmpty() || what.isEmpty())
        return;
    endRoadHoldOf(mac);
    ownLogins.notLetGo(mac, what);
    const QString text = ownLoginLeftText(mac);
    qCWarning(main_d).noquote() << logPrefix("ownLoginMayRemain") << text;
    if (sessionUi)
        sessionUi->statusNotice(ownLoginNotice, text);
}

void UnitSession::restartNotSeen(const QString &mac, const QTime &went, const QString &notKnown)
{
    if (!notKnown.isEmpty()) {
        qCWarning(main_d).noquote() << logPrefix("restartNotSeen") << notKnown;
        if (sessionUi)
            sessionUi->statusNotice(restartNotice, notKnown);
    }
    // Without the unit's counters nothing tells its restart, now or later: a programmed unit
    // then counts as restarted, as it always did.
    const UnitLogins::Login *login = ownLogins.find(mac);
    if (!login || !login->countersKnown || !holdsLoginOf(mac))
        return;
    ownLoginMayRemain(mac, tr("its restart after the programming at %1 was not seen, and it may run on with its "
                              "old settings")
                               .arg(went.toString(QStringLiteral("HH:mm:ss"))));
    ownLogins.restartAwaited(mac, went);
}

void UnitSession::loginFlagClearOut(const QString &mac, const QMap<quint16, QPair<QString, QString>> &changes)
{
    if (holdsLoginOf(mac))
        ownLogins.flagClearSent(mac, changes);
}

void UnitSession::closingCountersRead(const QString &mac, const UnitCounters *counters)
{
    const UnitLogins::Login *login = ownLogins.find(mac);
    if (!holdsLoginOf(mac) || !login || !login->countersKnown)
        return;
    switch (unitcounters::between(login->counters, counters)) {
    case unitcounters::Evidence::Restarted:
        loginFlagCleared(mac);
        break;
    case unitcounters::Evidence::NotRestarted:
        ownLogins.countersRead(mac, counters);
        break;
    case unitcounters::Evidence::CannotTell:
        break;
    }
}

void UnitSession::loginFlagCleared(const QString &mac)
{
    if (!holdsLoginOf(mac))
        return;
    qCInfo(main_d).noquote() << logPrefix("loginFlagCleared") << "the dialer" << mac
                             << "let its login go (its flag cleared, or restarted by the programming): it holds no login "
                                "of this Tarn";
    ownLogins.forget(mac);
    endRoadHoldOf(mac);
}

void UnitSession::loginFlagClearNotTaken(const QString &mac)
{
    const UnitLogins::Login *login = ownLogins.find(mac);
    if (!login || !login->flagClearOut)
        return;
    qCInfo(main_d).noquote() << logPrefix("loginFlagClearNotTaken") << "the dialer" << mac
                             << "did not take its login flag cleared: it still holds this Tarn's login";
    ownLogins.flagClearNotTaken(mac);
}

void UnitSession::loginFlagClearTaken(const QString &mac)
{
    qCInfo(main_d).noquote() << logPrefix("loginFlagClearTaken") << "the dialer" << mac
                             << "took its login flag cleared: a flag it holds now may be another tool's";
    ownLogins.flagClearTaken(mac);
    if (sessionUi)
        sessionUi->statusNotice(ownLoginNotice, ownLoginLeftText(mac));
}

void UnitSession::unitAnswersUnrestarted(const QString &mac, const QString &notRestarted)
{
    const UnitLogins::Login *login = ownLogins.find(mac);
    if (login && login->restartAwaited)
        sayUntilUserActs(unitSilentNotice, notRestarted);
}

void UnitSession::ownLoginGone(const QString &mac)
{
    if (mac.isEmpty())
        return;
    const bool said = !ownLogins.mayKeep(mac).isEmpty();
    ownLogins.forget(mac);
    endRoadHoldOf(mac);
    if (!said)
        return;
    qCInfo(main_d).noquote() << logPrefix("ownLoginGone") << "the dialer" << mac << "keeps no login of this Tarn";
    if (sessionUi)
        sessionUi->statusNotice(ownLoginNotice, QString());
}

void UnitSession::sayOwnLoginsLeftAtEnd() const
{
    // The window and what Tarn knows go with the program: the terminal keeps it. Nothing is
    // asked of the units any more, so ownLoginLeftText says a release owed as one that may
    // remain.
    for (const QString &mac : ownLogins.keptOn())
        sayOnTerminal(ownLoginLeftText(mac));
}

void UnitSession::loginFlagFoundSet(const QString &mac)
{
    const QString what = ownLoginLeftOn(mac);
    if (what.isEmpty())
        return;
    const QString text = tr("The login flag of the dialer %1 may be this Tarn's (%2) or another tool's: Tarn leaves "
                            "it set, and the dialer counts as another user's until its flag is clear. If nobody else "
                            "works with the dialer, restart it.")
                             .arg(mac.toUpper(), what);
    qCWarning(main_d).noquote() << logPrefix("loginFlagFoundSet") << text;
    if (sessionUi)
        sessionUi->statusNotice(ownLoginNotice, text);
}

QString UnitSession::ownLoginLeftText(const QString &mac) const
{
    const QString what = ownLoginLeftOn(mac);
    if (what.isEmpty())
        return QString();
    // As the program ends, nothing more is asked of the unit.
    if (ownLogins.releaseOwed(mac) && !ending)
        return tr("The dialer %1 may keep the login of this Tarn (%2): every tool finds it taken until Tarn lets it "
                  "go, which it does once the dialer answers again (a search lists it) and has not restarted since.")
            .arg(mac.toUpper(), what);
    return tr("The dialer %1 may keep the login of this Tarn (%2): every tool finds it taken until it restarts, "
              "and Tarn does not clear a login flag it cannot tell from another tool's. If nobody else works "
              "with the dialer, restart it.")
        .arg(mac.toUpper(), what);
}

QString UnitSession::releaseOverdueText(const QString &mac) const
{
    if (!ownLogins.find(mac))
        return tr("The dialer did not confirm its release in time, but holds no login of this Tarn any more (it "
                  "restarted, or its flag was found clear): nothing to do.");
    if (ownLogins.mayKeep(mac).isEmpty())
        return tr("The dialer did not confirm its release in time, and its release is still under way: log out "
                  "again to learn how it ended.");
    return tr("The dialer did not confirm its release in time: it may keep the login of this Tarn. If nobody else "
              "works with it, restart it.");
}

void UnitSession::endRelease(const QString &notLetGo)
{
    ++releaseEnds;
    lastNotLetGo = notLetGo;
    emit releaseEnded();
}

void UnitSession::leaveLogin()
{
    // A login has no logout of its own: before its claim nothing is held, and it ends as a
    // unit given up ends it, back at the unit list.
    postMachineEvent(StartNewDiscover, true);
}

// ---- unit list and selection ----

void UnitSession::clearDialers()
{
    dialerList.clear();
    emit dialersCleared();
}

void UnitSession::dialerDiscovered(QString &locName, QString &type, QString &serial, QString &ip, QString &mac,
                                   QString &port, bool passwdNeeded, DbStatus dbStatus)
{
    qCDebug(main_d).noquote() << logPrefix("dialerDiscovered") << "ip:" << ip << "loc:" << locName
                              << "serial:" << serial << "mac:" << mac;
    if (locName.isEmpty())
        locName = QStringLiteral("N O Name");
    if (serial.isEmpty())
        serial = QStringLiteral("N O Serial");
    if (type.isEmpty())
        type = QStringLiteral("N O Type");
    if (ip.isEmpty())
        ip = QStringLiteral("N O IP");
    if (mac.isEmpty())
        mac = QStringLiteral("N O mac");

    // A unit that may keep this Tarn's login answers again: its release may go now.
    if (ownLogins.releaseOwed(mac))
        emit releaseOwedUnitAnswered(mac, ip);
    // The unit expected back after programming is back (offers spell MACs in capitals, the page may not).
    if (!rediscoverMac.isEmpty() && mac.compare(rediscoverMac, Qt::CaseInsensitive) == 0)
        rediscoverMac.clear();
    if (dialerList.contains(mac))
        return; // the first offer of a unit stays
    dialerList.append(new DialerInfo(locName, type, serial, ip, mac, port, passwdNeeded, dbStatus));

    if (mac.toUpper() == macToSelect.toUpper()) {
        selectAutomatically(mac);
    } else if ((dbStatus & DbFlashCorrupt) && waitsForSelection()) {
        // Selected at once, but never from under a unit in work: the selection switches the
        // store and the destination of every frame.
        macAddressSelected(mac);
    }
}

void UnitSession::selectAutomatically(QString mac)
{
    // The machine takes the selection's events only in WaitSelectKLN; a unit offered while it
    // is still on its way there (the start-up's discovery) is selected once it arrives.
    if (!waitsForSelection()) {
        if (autoSelectPending)
            return;
        autoSelectPending = true;
        QTimer::singleShot(TarnConfig::scaledMs(autoSelectRetryMs), this, [this, mac] {
            autoSelectPending = false;
            if (dialerList.contains(mac))
                selectAutomatically(mac);
        });
        return;
    }
    const QString text = QStringLiteral("KL with Mac address %1 automatic selected!\n\n").arg(mac.toUpper())
        + (productionMode ? QStringLiteral("Initial fixed settings will be programmed.\n")
                          : QStringLiteral("Future CLI commands will be shown in this dialog\n"));
    if (sessionUi)
        sessionUi->openMessageDialog(text);
    macAddressSelected(mac);
}

void UnitSession::macAddressSelected(QString &mac)
{
    // Back at the unit list as the program ends, the unit just let go (or a restarting one)
    // would be chosen again and claimed anew.
    if (ending) {
        qCDebug(main_d).noquote() << logPrefix("macAddressSelected") << "refused: the program ends, mac=" << mac;
        return;
    }
    userActed();
    // The selection points the protocol and the store at the unit: never from under a
    // programming.
    if (programmingUnderWay()) {
        qCWarning(main_d).noquote() << logPrefix("macAddressSelected") << "refused: a programming is under way, mac="
                                    << mac;
        return;
    }
    ++selections;
    // Whether another user holds this unit, its login asks anew.
    otherUserLoggedIn = false;
    const QString serial = dialerList.getSerial(mac);
    const QString locName = dialerList.getLocName(mac);
    const QString port = dialerList.getPort(mac);
    lastProgrammingSucceeded = false;
    changesSentToUnit = false;
    selectedMac = mac;
    selectedIp = dialerList.getIp(mac);
    selectedDbStatus = dialerList.getDbStatus(mac);
    qCDebug(main_d).noquote() << logPrefix("macAddressSelected") << "mac=" << mac << "locName=" << locName
                              << "ip=" << selectedIp << "klnBp=" << static_cast<const void *>(klnBp)
                              << "settings=" << static_cast<const void *>(editSettingsState)
                              << "dbStatus=" << selectedDbStatus;
    selectedLocName = locName;
    selectedSerial = serial;

    klcpSetDestIp(nullptr, inet_addr(selectedIp.toUtf8().constData()));
    emit unitSelectionChanged(false);

    const UnitSelection selection = selectionOf(mac);
    switch (selectionOutcome(mac)) {
    case SelectionOutcome::NoWebAddress:
        qCCritical(main_d).noquote() << logPrefix("macAddressSelected")
                                     << "Error! unit offers no usable web address:" << selectedIp << port;
        return;
    case SelectionOutcome::ShowOwnPage:
        // Not a unit Tarn configures: its own web page instead.
        if (sessionUi) {
            sessionUi->loadWebPage(foreignUnitPage(selectedIp, port));
            sessionUi->showWebView();
        }
        return;
    case SelectionOutcome::ReopenSockets:
        emit unitSelectionChanged(true);
        if (klnBp)
            klnBp->initialiseSockets();
        setEditSettingsState(nullptr);
        return;
    case SelectionOutcome::RefusedImageName:
        // The name comes from the unit's offer; it must not reach outside the working folder.
        emit unitSelectionChanged(true);
        qCCritical(main_d).noquote() << logPrefix("macAddressSelected")
                                     << "Error! refused settings file name:" << selection.settingsFile;
        setEditSettingsState(nullptr);
        return;
    case SelectionOutcome::Configure:
        break;
    }
    emit unitSelectionChanged(true);
    settingsFile = selection.settingsFile;
    if (selection.hideWindow && sessionUi)
        sessionUi->hideWindow();
    for (const SelectionEvent &event : selection.events) {
        if (event.name == KlSelected && selection.productionParamsExpected)
            qCCritical(main_d).noquote() << logPrefix("macAddressSelected")
                                         << "Error! Production parameters expected. Write fixed via Chrome PostMan";
        postMachineEvent(event.name, true, event.withAddress ? selectedIp : QString());
    }

    // A blank image for the unit, filled by the editing or programming state.
    if (!Board_Flash_Open(settingsFile.toUtf8().constData(), 1))
        qCCritical(main_d).noquote() << logPrefix("macAddressSelected") << "Error! cannot open" << settingsFile;
    else
        DbStoreInit(0);
    setEditSettingsState(nullptr);
}

bool UnitSession::isPasswdNeeded(const QString &mac) const
{
    return dialerList.getPasswdNeeded(mac);
}

UnitSelection UnitSession::selectionOf(const QString &mac) const
{
    return selectUnit(dialerList.getDbStatus(mac), allowEditFixedSettings, productionMode, dialerList.getSerial(mac),
                      prodSerial);
}

SelectionOutcome UnitSession::selectionOutcome(const QString &mac) const
{
    if (isForeignUnitType(dialerList.getType(mac)) && !productionMode) {
        return foreignUnitPage(dialerList.getIp(mac), dialerList.getPort(mac)).isEmpty()
            ? SelectionOutcome::NoWebAddress
            : SelectionOutcome::ShowOwnPage;
    }
    if (editSettingsState)
        return SelectionOutcome::ReopenSockets;
    if (!isSafeSettingsFileName(selectionOf(mac).settingsFile))
        return SelectionOutcome::RefusedImageName;
    return SelectionOutcome::Configure;
}

bool UnitSession::waitsForSelection() const
{
    return !stateMachine || !stateMachine->isRunning()
        || (activeState && activeState->objectName() == QLatin1String("WaitSelectKLN"));
}

void UnitSession::setMacFilter(const QString &mac, int seconds)
{
    dialerList.macFilter = mac;
    // One timer, restarted: the time-out of an earlier filter must not clear a later one.
    if (!macFilterTimer) {
        macFilterTimer = new QTimer(this);
        macFilterTimer->setSingleShot(true);
        connect(macFilterTimer, &QTimer::timeout, this, &UnitSession::clearMacFilters);
    }
    macFilterTimer->start(TarnConfig::scaledMs(seconds * 1000));
}

void UnitSession::clearMacFilters()
{
    dialerList.macFilter.clear();
}

// ---- the search for units ----

void UnitSession::startNewDiscovery()
{
    qCDebug(main_d).noquote() << logPrefix("on_btStartBcst_clicked");
    clearDialers();
    postMachineEvent(StartNewDiscover, true);
    emit startDiscoveryBroadcast();
    if (!rediscoverMac.isEmpty()) {
        // One timer, restarted by every discovery: discoveries started from elsewhere (the
        // web page, the empty-list check) must not each add a 3-second chain of their own.
        if (!rediscoveryTimer) {
            rediscoveryTimer = new QTimer(this);
            rediscoveryTimer->setSingleShot(true);
            connect(rediscoveryTimer, &QTimer::timeout, this, &UnitSession::checkForAnotherDiscovery);
        }
        rediscoveryTimer->start(TarnConfig::scaledMs(3000));
    }
}

void UnitSession::userActed()
{
    if (!sessionUi)
        return;
    sessionUi->statusNotice(loginRefusedNotice, QString());
    sessionUi->statusNotice(unitSilentNotice, QString());
    sessionUi->statusNotice(ownLoginNotice, QString());
    sessionUi->statusNotice(restartNotice, QString());
}

void UnitSession::sayUntilUserActs(const QString &topic, const QString &text)
{
    locationValid = false;
    qCCritical(main_d).noquote() << text;
    // Said as a notice alone: a message of the same text would outlast it.
    if (sessionUi)
        sessionUi->statusNotice(topic, text);
}

void UnitSession::loginRefused(const QString &what)
{
    sayUntilUserActs(loginRefusedNotice,
                     tr("Login refused: another dialer answers at the address of the one selected (%1). Search again.")
                         .arg(what));
}

void UnitSession::unitGivenUp(const QString &step, const QString &why)
{
    const QString unit = selectedMac.isEmpty() ? tr("selected") : selectedMac;
    sayUntilUserActs(unitSilentNotice, tr("The dialer %1 is given up (%2: %3). Search and select it again once it "
                                          "answers; should it stay silent, restart it.")
                                           .arg(unit, step, why));
}

void UnitSession::startUserSearch()
{
    userActed();
    if (!programmingUnderWay()) {
        startNewDiscovery();
        return;
    }
    qCDebug(main_d).noquote() << logPrefix("startUserSearch") << "after the programming under way";
    if (userSearchPending)
        return;
    userSearchPending = true;
    QTimer::singleShot(TarnConfig::scaledMs(2000), this, [this] {
        userSearchPending = false;
        startUserSearch();
    });
}

void UnitSession::checkForAnotherDiscovery()
{
    qCDebug(main_d).noquote() << logPrefix("checkForAnotherDiscovery");
    if (rediscoverMac.isEmpty())
        return;
    // The timer may stem from the search for a unit programmed before; a search now would
    // take the machine away from the programming under way, or from a unit that keeps its
    // staged changes after a failed one.
    if (programmingUnderWay()) {
        rediscoveryTimer->start(TarnConfig::scaledMs(3000));
        return;
    }
    if (editingKeepsUnit())
        return;
    startNewDiscovery();
}

void UnitSession::startCheckDialersTmr()
{
    qCDebug(main_d).noquote() << logPrefix("startCheckDialersTmr") << "startChkDlrTmr=" << checkDialersTmrArmed;
    if (!checkDialersTmrArmed)
        QTimer::singleShot(TarnConfig::scaledMs(10000), this, &UnitSession::checkDialersDiscovered);
    checkDialersTmrArmed = true;
}

void UnitSession::checkDialersDiscovered()
{
    qCDebug(main_d).noquote() << logPrefix("checkDialersDiscovered") << "dlr sz=" << dialerList.count();
    checkDialersTmrArmed = false;
    // A unit listed meanwhile (another one answering, or the restarted one) keeps the list as
    // it is, but never the session of a unit that took its programming: that one ends.
    if (dialerList.count() > 0 && !programmedSession())
        return;
    // Programming empties the list on purpose while the unit restarts. A new search now would
    // take the machine away from the unit before it is done, and the unit's next offer would
    // be selected and programmed again; the check waits until the programming is over.
    if (programmingUnderWay()) {
        qCDebug(main_d).noquote() << logPrefix("checkDialersDiscovered") << "programming under way";
        checkDialersTmrArmed = true;
        QTimer::singleShot(TarnConfig::scaledMs(2000), this, &UnitSession::checkDialersDiscovered);
        return;
    }
    // After a failed programming the unit was not let go: a new search would end the
    // session and drop the changes still staged for another try.
    if (editingKeepsUnit()) {
        qCDebug(main_d).noquote() << logPrefix("checkDialersDiscovered") << "the editing session keeps its unit";
        return;
    }
    if (klnBp)
        klnBp->initialiseSockets();
    QTimer::singleShot(TarnConfig::scaledMs(2000), this, &UnitSession::startSearchAfterEmptyList);
}

void UnitSession::startSearchAfterEmptyList()
{
    // A programming may have begun in these 2 s, or failed and kept its unit: the check
    // decides again rather than end that session.
    if (programmingUnderWay() || editingKeepsUnit()) {
        checkDialersDiscovered();
        return;
    }
    // A search of its own may have found units meanwhile, and one may be chosen and logging
    // in: a search now would cut that short. A session whose unit took its programming ends
    // all the same.
    if (dialerList.count() > 0 && !programmedSession()) {
        qCDebug(main_d).noquote() << logPrefix("startSearchAfterEmptyList") << "the list has units again, no search";
        return;
    }
    startNewDiscovery();
}

bool UnitSession::programmingUnderWay() const
{
    if (const auto *programming = dynamic_cast<const ProgrammingState *>(activeState);
        programming && programming->programmingUnderWay())
        return true;
    return editSettingsObject && editingSession && editingSession->programmingUnderWay();
}

QString UnitSession::heldIfProgrammingBrokenOff() const
{
    if (const auto *programming = dynamic_cast<const ProgrammingState *>(activeState)) {
        if (const QString held = programming->heldIfBrokenOff(); !held.isEmpty())
            return held;
    }
    return editSettingsObject && editingSession ? editingSession->heldIfBrokenOff() : QString();
}

void UnitSession::programmingBrokenOff(const QString &held)
{
    if (held.isEmpty())
        return;
    const QString text = (ending ? tr("The exit broke off the programming of the dialer %1. %2")
                                 : tr("The programming of the dialer %1 was broken off. %2"))
                             .arg(selectedMac, held);
    qCCritical(main_d).noquote() << logPrefix("programmingBrokenOff") << text;
    // The window goes with the program: what the unit holds must outlive it.
    if (ending)
        sayOnTerminal(text);
}

bool UnitSession::programmedSession() const
{
    return editSettingsObject && editingSession && editingSession->programmed();
}

bool UnitSession::editingKeepsUnit() const
{
    return editSettingsObject && editingSession && editingSession->programmingFailed();
}

void UnitSession::startSearchLocations()
{
    qCDebug(main_d).noquote() << logPrefix("startSearchLocations") << "allWvRel=" << allowWebviewReload;
    userActed();
    if (!allowWebviewReload)
        return;
    startNewDiscovery();
    allowWebviewReload = false;
    QTimer::singleShot(TarnConfig::scaledMs(10000), this, &UnitSession::allowWebviewReleoadTimeout);
}

void UnitSession::allowWebviewReleoadTimeout()
{
    allowWebviewReload = true;
}

void UnitSession::klDisconnected()
{
    startNewDiscovery();
    settingsFile.clear();
}

void UnitSession::networkInterfaceChanged()
{
    qCDebug(main_d).noquote() << logPrefix("networkInterfaceChanged");
    clearDialers();
    postMachineEvent(NewNwIntfAccepted, true);
}

void UnitSession::networkCableDisonnected()
{
    qCDebug(main_l).noquote() << logPrefix("networkCableDisonnected");
    // The link takes the editing session with it: its unit is given up as one that stopped
    // answering, and the location is not ready until the unit is selected again.
    if (activeState && activeState->objectName() == QLatin1String("KL_EditSettings"))
        unitGivenUp(tr("the editing session"), tr("the link dropped"));
    postMachineEvent(NoNetworkCable, false);
}
