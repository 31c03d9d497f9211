#include "web/postroutes.h"

#include "frame/ownfolder.h"
#include "frame/tarnconfig.h"
#include "json/settingstofromjson.h"
#include "json/tofromjson.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "session/editingsession.h"
#include "session/programmingstate.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/loginotheruser.h"
#include "statemachine/states/logintemppwd.h"
#include "web/bodycheck.h"
#include "web/klresponder.h"
#include "web/settingsfiles.h"
#include "web/tarnhttpsrv.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QState>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <optional>

namespace PostRoutes {

namespace {

enum Kind {
    LoginPasswd = 1,
    LoginTempPasswd = 2,
    LogoutUser = 3,
    SelectLocation = 4,
    SearchLocations = 5,
    ProgramSettings = 8,
    ResetToFactory = 10,
    CliCommand = 11,
    DebugLevel = 12,
    OpenLogFile = 13,
    ExportSettings = 14,
    ImportSettings = 15,
    SetOutput = 16,
    ResetPulseCounters = 17,
    ExitTarn = 18,
};

constexpr int longProgrammingTickMs = 5000;
// How long a selection waits for the machine to take it: the start-up lists units a few
// seconds before it waits for a choice.
constexpr int selectionWaitMs = 10000;
// How long "/login/forgotpasswd" and a password try wait for the unit's system settings;
// CheckLogin gives a silent unit up sooner.
constexpr int systemSettingsWaitMs = 30000;
// How long "/login/forgotpasswd" then waits for the temporary code's road to compare the
// unit and read its login flag, each asked up to three times, a response time-out apart.
constexpr int tempCodeAskWaitMs = 2 * 3 * 10000 + 5000;
// How long a command's answer waits for the unit's; the editing session gives up a unit that
// stopped answering sooner (its requests asked four times, about 40 s).
constexpr int commandWaitMs = 55000;
// Beyond a release's own bound, before its logout is answered without its end.
constexpr int releaseMarginMs = 2000;
// How long a login's claim may stay out: its time-out, a response time-out and its repeat.
constexpr int claimBoundMs = 6000 + 10000 + 6000;

void take(KlResponder &r, Kind kind)
{
    r.postKind = kind;
    r.trace("handlePostRequest", QStringLiteral("result= true"));
    r.collectBody(&KlResponder::postRequestEnd);
}

bool waitSelectActive(const UnitSession &session)
{
    return !session.activeState || session.activeState->objectName() == QLatin1String("WaitSelectKLN");
}

// The unit's login is held on the road from the login to its editing session.
bool firmwareRoadHoldsUnit(const UnitSession &session)
{
    const QString name = session.activeState ? session.activeState->objectName() : QString();
    return name == QLatin1String("CheckSwUpdate") || name == QLatin1String("DoSwUpdate");
}

// A login that holds nothing of the unit yet: no claim of it is out (its password may be
// awaited).
bool unclaimedLogin(KlResponder &r)
{
    return r.stillActive(r.checkLogin) && !r.checkLogin->claiming();
}

// No unit is in work that a search would cut short: Tarn waits for a selection, for the
// user's fixed settings of a unit without them, or in a login that holds nothing yet.
bool searchFree(KlResponder &r)
{
    const UnitSession &session = r.session();
    return waitSelectActive(session) || unclaimedLogin(r)
        || (dynamic_cast<const ProgrammingState *>(session.activeState) && !session.programmingUnderWay());
}

// The password of a login body; none when the body is refused.
std::optional<QString> password(KlResponder &r)
{
    bool accepted = false;
    const QString text = r.statusJson()->loginPasswdFromJson(r.body, &accepted);
    return accepted ? std::optional<QString>(text) : std::nullopt;
}

// A selection's body names no password: empty, or an object without the member.
bool carriesNoPassword(const KlResponder &r)
{
    if (r.body.trimmed().isEmpty())
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(r.body);
    return document.isObject() && !document.object().contains(QStringLiteral("loginPasswd"));
}

// 429 (Too Many Requests) while repeated wrong tries hold the login back; 412 (try again)
// while the unit's password is still being read, never 401: the password may be right.
int loginStatus(LoginTry verdict)
{
    switch (verdict) {
    case LoginTry::Accepted:
        return 200;
    case LoginTry::Refused:
        return 401;
    case LoginTry::TooEarly:
        return 429;
    case LoginTry::NotYet:
    case LoginTry::Checking:
        return 412;
    }
    return 401;
}

// The verdict of a password try of the login. A selection that took it ends the search for
// a unit coming back. A login that ended before its compare because the unit said another
// user holds it: 403.
void sendPasswdVerdict(KlResponder &r, LoginTry verdict, bool selection)
{
    UnitSession &session = r.session();
    if (verdict == LoginTry::Accepted && selection)
        session.rediscoverMac.clear();
    r.sendEmpty(verdict == LoginTry::NotYet && session.otherUserLoggedIn ? 403 : loginStatus(verdict));
}

// A password try handed to the login; its verdict comes once the login has read the unit
// again and compared (then `verdict` holds it), or at once.
struct PasswdTry
{
    std::shared_ptr<std::optional<LoginTry>> verdict = std::make_shared<std::optional<LoginTry>>();

    // What takes the verdict once it comes, and wakes the answer held for it.
    std::function<void(LoginTry)> whenChecked(KlResponder &r) const
    {
        auto checked = verdict;
        const QPointer<KlResponder> responder(&r);
        return [checked, responder](LoginTry v) {
            *checked = v;
            if (responder)
                responder->wakeHeldAnswer();
        };
    }

    // No text: a choice that carries no password.
    LoginTry handIn(KlResponder &r, CheckLogin *login, const std::optional<QString> &text) const
    {
        return text ? login->tryPasswd(*text, whenChecked(r)) : login->tryWithoutPasswd(whenChecked(r));
    }
};

// The answer to a try whose verdict may come later (`now` is Checking): held until it has.
void answerHeldTry(KlResponder &r, const PasswdTry &passwdTry, LoginTry now, bool selection)
{
    if (now != LoginTry::Checking) {
        sendPasswdVerdict(r, now, selection);
        return;
    }
    r.answerWhen(
        [&r, passwdTry, selection] {
            if (!*passwdTry.verdict)
                return false;
            sendPasswdVerdict(r, **passwdTry.verdict, selection);
            return true;
        },
        [&r] { r.sendEmpty(412); }, systemSettingsWaitMs);
}

// The answer to a password try: at once when the login did not compare it, else held until
// it has.
void answerPasswdTry(KlResponder &r, CheckLogin *login, const std::optional<QString> &text, bool selection)
{
    const PasswdTry passwdTry;
    answerHeldTry(r, passwdTry, passwdTry.handIn(r, login, text), selection);
}

// A selection's password, handed in to the unit's login once it can compare it; the answer
// is its verdict.
struct SelectionPasswd
{
    PasswdTry passwdTry;
    std::shared_ptr<bool> handedIn = std::make_shared<bool>(false);

    // True once answered.
    bool verdictSent(KlResponder &r) const
    {
        if (!*passwdTry.verdict)
            return false;
        sendPasswdVerdict(r, **passwdTry.verdict, true);
        return true;
    }
    // Hands the password in; true when that answered at once.
    bool handIn(KlResponder &r, CheckLogin *login, const QString &text) const
    {
        const LoginTry verdict = passwdTry.handIn(r, login, text);
        *handedIn = verdict == LoginTry::Checking;
        if (!*handedIn)
            sendPasswdVerdict(r, verdict, true);
        return !*handedIn;
    }
};

void answerLogin(KlResponder &r)
{
    if (!r.stillActive(r.checkLogin)) {
        // Once the unit said another user holds its login, a password changes nothing.
        r.sendEmpty(r.loginOtherUser || r.session().otherUserLoggedIn ? 403 : 412);
        return;
    }
    const auto text = password(r);
    if (!text)
        r.sendEmpty(400);
    else
        answerPasswdTry(r, r.checkLogin, *text, false);
}

void answerTempLogin(KlResponder &r)
{
    if (!r.stillActive(r.loginTempPwd)) {
        r.sendEmpty(409);
        return;
    }
    const auto text = password(r);
    if (!text) {
        r.sendEmpty(400);
        return;
    }
    // A right code opens the session once the unit's flag is read clear again.
    const PasswdTry codeTry;
    answerHeldTry(r, codeTry, r.loginTempPwd->tryTempPasswd(*text, codeTry.whenChecked(r)), false);
}

// Once the unit took a programming it restarts and its session ends: a change, an import
// or another programming meets no unit to program, as after the session's end.
bool programmedAndRestarting(const EditingSession *editing)
{
    return editing && editing->programmed() && !editing->programmingUnderWay();
}

// A login that holds nothing of the unit yet (its password is awaited) is left for the unit
// list; a claim on its way is answered first (the login then ends in a session, which a
// logout or another selection ends in turn).
bool leaveUnclaimedLogin(KlResponder &r)
{
    const bool unclaimed = unclaimedLogin(r);
    if (unclaimed)
        emit r.server->sigLeaveLogin();
    return unclaimed;
}

// The unit in login is known by its address, as its password's check knows it; a MAC not
// listed (a typing error, a unit not found yet) leaves the login alone.
bool anotherListedUnit(const UnitSession &session, const QString &mac)
{
    const QString ip = session.dialerList.getIp(mac);
    return !ip.isEmpty() && ip != session.selectedIp;
}

void handOver(KlResponder &r, const QString &mac)
{
    // Whether another user holds the unit, its login asks anew.
    r.session().otherUserLoggedIn = false;
    QString selected = mac;
    emit r.server->macAddressSelected(selected);
    r.session().rediscoverMac.clear();
}

// The login of a unit handed over is inside KLN_Login while it asks the unit.
bool loginRuns(const UnitSession &session)
{
    const QState *parent = session.activeState ? session.activeState->parentState() : nullptr;
    return parent && parent->objectName() == QLatin1String("KLN_Login");
}

// What the selection of a unit handed over comes to: 403 once the unit said another user
// holds its login, 412 when its login ended without a session (the unit cannot be used, or
// did not answer), 200 once the machine took the unit on; 0 while the login still asks.
int selectionVerdict(const UnitSession &session)
{
    if (session.otherUserLoggedIn)
        return 403;
    if (!session.locationValid)
        return 412;
    if (loginRuns(session))
        return 0;
    return waitSelectActive(session) ? 412 : 200;
}

// Once the login took the way of the temporary code: 200 with the system settings (the
// recovery contacts) once the code is on its way to the unit; 403 when the unit's flag said
// another tool holds its login, 412 when the login ended otherwise (another unit answers at
// the address, or none), nothing sent either way. False while the road still reads the unit.
bool tempCodeVerdictSent(KlResponder &r)
{
    const UnitSession &session = r.session();
    const auto *tempLogin = qobject_cast<const LoginTempPwd *>(session.activeState);
    if (tempLogin && tempLogin->codeSent()) {
        r.sendJson(r.settingsJson()->setSystemToJsonKeyVal());
        return true;
    }
    if (loginRuns(session))
        return false;
    r.sendEmpty(session.otherUserLoggedIn ? 403 : 412);
    return true;
}

// A unit that needs no password: handed over when the selection can take effect, 412 when
// it would be dropped. While the machine is on its way to WaitSelectKLN the answer waits,
// and once handed over it waits for what the unit's login comes to: a unit another user
// holds is never answered 200.
void selectWithoutPassword(KlResponder &r, const QString &mac)
{
    auto handedOver = std::make_shared<bool>(false);
    const SelectionPasswd passwd;
    const std::optional<QString> text = password(r);
    r.answerWhen(
        [&r, mac, handedOver, passwd, text] {
            UnitSession &session = r.session();
            if (*passwd.handedIn)
                return passwd.verdictSent(r);
            auto *login = qobject_cast<CheckLogin *>(session.activeState);
            if (*handedOver && login && login->systemSettingsKnown() && session.isPasswdNeeded(mac)) {
                // Listed without a password, the unit asks for one now (its login has put
                // that in the list): the password given is tried; without one, the answer
                // says to send it.
                if (text && !text->isEmpty())
                    return passwd.handIn(r, login, *text);
                r.trace("postRequestEnd", QStringLiteral("selection of %1: the unit asks for a password now").arg(mac));
                r.sendEmpty(412);
                return true;
            }
            if (*handedOver) {
                const int status = selectionVerdict(session);
                if (status != 0)
                    r.sendEmpty(status);
                return status != 0;
            }
            const SelectionOutcome outcome = session.selectionOutcome(mac);
            // An editing session still registered is on its way out (answerSelection): the
            // selection would only unregister it, and leave its state running without it.
            if (outcome == SelectionOutcome::ReopenSockets
                || (outcome == SelectionOutcome::Configure && !session.waitsForSelection()))
                return false;
            if (outcome == SelectionOutcome::NoWebAddress || outcome == SelectionOutcome::RefusedImageName) {
                r.critical("postRequestEnd", QStringLiteral("selection of %1 refused: the unit cannot be used").arg(mac));
                r.sendEmpty(412);
                return true;
            }
            handOver(r, mac);
            if (outcome != SelectionOutcome::Configure) {
                r.sendEmpty(200);
                return true;
            }
            // Decided from the next turn on, once the machine has taken the selection.
            *handedOver = true;
            return false;
        },
        [&r, mac, handedOver] {
            r.critical("postRequestEnd", *handedOver
                           ? QStringLiteral("selection of %1: its login still asks the unit").arg(mac)
                           : QStringLiteral("selection of %1 refused: the state machine is busy").arg(mac));
            r.sendEmpty(412);
        },
        selectionWaitMs);
}

// A unit with a password that another user held at its last login: chosen again, its login
// asks the unit anew, and the answer waits for it: 403 while the other user holds it, else
// the password's verdict once the login can compare it.
void selectHeldUnit(KlResponder &r, const QString &mac)
{
    const auto text = password(r);
    if (!text) {
        r.sendEmpty(400);
        return;
    }
    auto handedOver = std::make_shared<bool>(false);
    const SelectionPasswd passwd;
    r.answerWhen(
        [&r, mac, text, handedOver, passwd] {
            UnitSession &session = r.session();
            if (!*handedOver) {
                if (session.waitsForSelection()) {
                    handOver(r, mac);
                    *handedOver = true;
                }
                return false;
            }
            if (*passwd.handedIn)
                return passwd.verdictSent(r);
            if (session.otherUserLoggedIn) {
                r.sendEmpty(403);
                return true;
            }
            auto *login = qobject_cast<CheckLogin *>(session.activeState);
            if (login && login->systemSettingsKnown())
                return passwd.handIn(r, login, *text);
            if (loginRuns(session))
                return false;
            r.sendEmpty(412);
            return true;
        },
        [&r] { r.sendEmpty(412); }, selectionWaitMs);
}

// A unit with a password, chosen from the unit list: handed over once the machine waits for
// a choice; the answer is 412 either way, as no login state was there to verify it.
void selectForLogin(KlResponder &r, const QString &mac)
{
    r.answerWhen(
        [&r, mac] {
            UnitSession &session = r.session();
            if (!session.waitsForSelection())
                return false;
            if (session.activeState && session.activeState->objectName() == QLatin1String("WaitSelectKLN"))
                handOver(r, mac);
            r.sendEmpty(412);
            return true;
        },
        [&r] { r.sendEmpty(412); }, selectionWaitMs);
}

void answerSelection(KlResponder &r)
{
    const QUrl url = r.request ? r.request->url() : QUrl();
    if (!url.hasQuery()) {
        r.sendEmpty(200);
        return;
    }
    const QStringList parts = url.query().split(QLatin1Char('='));
    if (parts.size() < 2) {
        // No "=": the query names no unit.
        r.sendEmpty(400);
        return;
    }
    const QString mac = QString(parts.at(1)).replace(QLatin1Char('_'), QLatin1Char(':'));
    UnitSession &session = r.session();
    // A selection points the protocol and the store at another unit: never from under a
    // programming.
    if (session.programmingUnderWay()) {
        r.trace("postRequestEnd", QStringLiteral("selection refused: a programming is under way"));
        r.sendEmpty(503);
        return;
    }
    bool loginLeft = false;
    if (session.editSettingsState) {
        // The unit being edited: its session goes on, nothing to do, unless the unit took a
        // programming and restarts, when the session ends anyway. Another unit: the session
        // ends as a logout ends it (the unit is let go), and the selection waits for the
        // machine to be back at the unit list.
        if (mac.compare(session.selectedMac, Qt::CaseInsensitive) == 0 && !programmedAndRestarting(r.editingNow())) {
            r.trace("postRequestEnd", QStringLiteral("selection of the unit being edited: the session goes on"));
            r.sendEmpty(200);
            return;
        }
        r.trace("postRequestEnd", QStringLiteral("selection of %1: the session with %2 ends first")
                                      .arg(mac, session.selectedMac));
        emit r.server->sigLogoutUser();
    } else if (r.stillActive(r.checkLogin) && anotherListedUnit(session, mac) && (loginLeft = leaveUnclaimedLogin(r))) {
        // Another unit while a login waits for its password: a script that chose otherwise
        // sends no password, and the login would wait for it for ever.
        r.trace("postRequestEnd", QStringLiteral("selection of %1: the login of %2 ends first")
                                      .arg(mac, session.selectedMac));
    }
    const QString ip = session.dialerList.getIp(mac);
    if (r.stillActive(r.checkLogin) && !loginLeft && !ip.isEmpty() && ip == session.selectedIp) {
        // The unit in login is this one: the unit as it answers now decides, read again for
        // the password given or for none, whatever the list said of it when it was found.
        // Selecting it again would start its login anew over the image the login is reading.
        if (carriesNoPassword(r)) {
            answerPasswdTry(r, r.checkLogin, std::nullopt, true);
            return;
        }
        const auto text = password(r);
        if (!text) {
            r.sendEmpty(400);
            return;
        }
        answerPasswdTry(r, r.checkLogin, *text, true);
        return;
    }
    if (!session.isPasswdNeeded(mac)) {
        selectWithoutPassword(r, mac);
        return;
    }
    if (r.stillActive(r.checkLogin) && !loginLeft) {
        // Another unit, not listed at an address of its own: not the one in login.
        r.sendEmpty(412);
        return;
    }
    if (r.loginOtherUser) {
        r.sendEmpty(403);
        return;
    }
    if (session.otherUserLoggedIn && mac.compare(session.selectedMac, Qt::CaseInsensitive) == 0) {
        selectHeldUnit(r, mac);
        return;
    }
    // CheckLogin is reached only through a selection: from the unit list the unit is
    // selected, and the next request with its password finds CheckLogin waiting.
    selectForLogin(r, mac);
}

void startSearch(KlResponder &r, bool clearList)
{
    if (clearList)
        r.session().clearDialers();
    emit r.server->sigStartSearchLocations();
}

void answerSearch(KlResponder &r)
{
    r.trace("postRequestEnd", QStringLiteral("searchLocs tarnst= %1")
                                  .arg(QString::number(quintptr(r.klProgSettings.data()), 16)));
    bool now = false;
    if (r.klEditSettings && !r.klEditSettings->busy())
        now = true;
    else if (r.klProgSettings)
        now = false;
    else
        now = searchFree(r);
    if (now) {
        startSearch(r, true);
        r.sendEmpty(200);
        return;
    }
    // The responder outlives the request until the search starts.
    if (r.response)
        QObject::disconnect(r.response, &qhttp::server::QHttpResponse::done, &r, &QObject::deleteLater);
    r.searchRetries = 0;
    r.selectionsAtSearch = r.session().selections;
    QTimer::singleShot(TarnConfig::scaledMs(searchTickMs), &r, &KlResponder::checkStartSearchLocsTimeout);
    r.sendEmpty(200);
}

void answerProgramming(KlResponder &r, EditingSession *editing)
{
    if (!editing && r.klProgSettings) {
        // The factory settings are being programmed already, or the unit took them and
        // restarts: then there is no unit to program.
        r.sendEmpty(r.klProgSettings->programmed() ? 424 : 200);
        return;
    }
    if (programmedAndRestarting(editing)) {
        r.sendEmpty(424);
        return;
    }
    if (!editing || !editing->startProgramSettings()) {
        r.sendEmpty(503);
        return;
    }
    r.session().rediscoverMac = macAddressText();
    r.session().clearDialers();
    r.sendEmpty(200);
}

// A command is answered once the unit answered it: 200; 503 when it was refused before
// anything was queued (a programming is under way, or the unit took one and restarts), or
// the session ended before the unit answered it.
void answerCommand(KlResponder &r, EditingSession *editing, bool queued)
{
    if (!queued) {
        r.trace("postRequestEnd", QStringLiteral("command refused: a programming is under way or done"));
        r.sendEmpty(503);
        return;
    }
    auto reached = std::make_shared<std::optional<bool>>();
    const QPointer<KlResponder> responder(&r);
    editing->whenLastCommandDone([reached, responder](bool answered) {
        *reached = answered;
        if (responder)
            responder->wakeHeldAnswer();
    });
    r.answerWhen(
        [&r, reached] {
            if (!*reached)
                return false;
            if (!**reached)
                r.trace("postRequestEnd", QStringLiteral("command dropped: the session ended first"));
            r.sendEmpty(**reached ? 200 : 503);
            return true;
        },
        [&r] {
            r.critical("postRequestEnd", QStringLiteral("command not answered by the unit in time"));
            r.sendEmpty(503);
        },
        commandWaitMs);
}

void answerCliCommand(KlResponder &r, EditingSession *editing)
{
    if (!editing) {
        r.sendEmpty(503);
        return;
    }
    bool accepted = false;
    QString text = r.statusJson()->cliCommandFromJson(r.body, &accepted);
    if (!accepted) {
        r.sendEmpty(400);
        return;
    }
    text += QStringLiteral("\r\n");
    const bool queued = editing->sendCliCommand(text);
    if (SessionUi *ui = r.session().ui(); queued && ui)
        ui->appendMessageText(text);
    answerCommand(r, editing, queued);
}

void answerDebugLevel(KlResponder &r, EditingSession *editing)
{
    if (!editing) {
        r.sendEmpty(503);
        return;
    }
    if (!isJsonObjectBody(r.body)) {
        r.sendEmpty(400);
        return;
    }
    // A word the unit does not know would switch its level off, the opposite of what was
    // asked for.
    const QString why = debugLevelMisfit(r.body);
    if (!why.isEmpty()) {
        r.critical("postRequestEnd", QStringLiteral("debug level refused: ") + why);
        r.sendEmpty(400);
        return;
    }
    r.sendEmpty(editing->setSystem(r.body, true) ? 200 : 400);
}

void answerOutput(KlResponder &r, EditingSession *editing)
{
    if (!editing) {
        r.sendEmpty(503);
        return;
    }
    quint8 channel = 0;
    quint8 value = 0;
    if (!r.statusJson()->outputFromJson(r.body, channel, value)) {
        r.sendEmpty(400);
        return;
    }
    answerCommand(r, editing, editing->setOutput(channel, value));
}

// Refused with its reason: the export folder is no folder of the user's own.
bool refusedForeignFolder(KlResponder &r, const QString &folder, const QString &what)
{
    const QString why = SettingsFiles::foreignFolder(folder);
    if (why.isEmpty())
        return false;
    r.critical("postRequestEnd", what + why);
    r.sendJson(QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}).toJson(), 400);
    return true;
}

// 503 with why the export was not written (the folder or the image, not the name, is at
// fault: a full or read-only folder, say); nothing stands under the name.
void notExported(KlResponder &r, const QString &why)
{
    r.critical("postRequestEnd", QStringLiteral("error export settings: ") + why);
    r.sendJson(QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}).toJson(), 503);
}

void answerExport(KlResponder &r, EditingSession *editing)
{
    if (!editing) {
        r.sendEmpty(503);
        return;
    }
    const QString folder = SettingsFiles::folder(r.session().applDataDir);
    if (refusedForeignFolder(r, folder, QStringLiteral("error export settings: ")))
        return;
    if (!SettingsFiles::makeFolder(folder)) {
        const int error = errno;
        notExported(r, QStringLiteral("the export folder cannot be made: ") + qt_error_string(error));
        return;
    }
    const QString name = r.statusJson()->fileFromJson(r.body, folder, true);
    QString why = QStringLiteral("no usable name");
    bool nameRefused = true;
    // The image the store works on, which after an import is that import's copy: the file
    // holds the settings the web application shows.
    if (!name.isEmpty() && SettingsFiles::exportImage(editing->imageInUse(), folder, name, &why, &nameRefused)) {
        r.trace("postRequestEnd", QStringLiteral("exported ") + name);
        r.sendEmpty(200);
        return;
    }
    if (!nameRefused) {
        notExported(r, why);
        return;
    }
    r.critical("postRequestEnd", QStringLiteral("error export settings: ") + why);
    r.sendEmpty(404);
}

// 503 with the check's document and why the file was not taken over.
void notTakenOver(KlResponder &r, QJsonObject document, const QString &why)
{
    r.critical("postRequestEnd", QStringLiteral("import settings: not taken over: ") + why);
    document.insert(QStringLiteral("error"), why);
    r.sendJson(QJsonDocument(document).toJson(), 503);
}

void answerImport(KlResponder &r)
{
    if (programmedAndRestarting(r.editingNow())) {
        r.sendEmpty(424);
        return;
    }
    const QString folder = SettingsFiles::folder(r.session().applDataDir);
    if (refusedForeignFolder(r, folder, QStringLiteral("import settings: ")))
        return;
    const QString name = folder.isEmpty() ? QString() : r.statusJson()->fileFromJson(r.body, folder, false);
    QString why = QStringLiteral("no usable name");
    bool missing = true;
    const std::optional<QByteArray> bytes =
        name.isEmpty() ? std::nullopt : SettingsFiles::readImport(folder, name, &why, &missing);
    if (!bytes && missing) {
        r.critical("postRequestEnd", QStringLiteral("import settings: ") + why);
        r.sendEmpty(404);
        return;
    }
    // A settings image has one size; anything else that stands under the name is refused
    // with its reason before the store opens it.
    if (bytes && bytes->size() != SettingsFiles::maxFileBytes)
        why = QStringLiteral("not a settings image (%1 bytes)").arg(bytes->size());
    if (!bytes || bytes->size() != SettingsFiles::maxFileBytes) {
        r.critical("postRequestEnd", QStringLiteral("import settings: ") + why);
        r.sendJson(QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}).toJson(), 400);
        return;
    }
    // The check and the import work on a private copy: the store opens its image for
    // writing, and the user's file is never to be changed. It holds the unit's login, so it
    // is the user's alone from the start.
    const OwnFolder::Temporary copyFolder;
    const QString copy = copyFolder.privateCopy(name, *bytes, &why);
    if (copy.isEmpty()) {
        notTakenOver(r, QJsonObject(), why);
        return;
    }
    // After an earlier import the store works on that import's copy, not on the unit's own
    // image: the check must leave it there.
    EditingSession *editing = r.editingNow();
    const QString imageInUse = editing ? editing->imageInUse() : QString();
    if (imageInUse.isEmpty()) {
        r.critical("postRequestEnd", QStringLiteral("import settings: the settings image in use is not known"));
        r.sendEmpty(503);
        return;
    }
    QByteArray json;
    if (!r.statusJson()->importCopyMismatchToJson(imageInUse, copy, json)) {
        r.sendJson(json, 400);
        return;
    }
    editing->importSettings(copy);
    if (!editing->lastImportSucceeded()) {
        notTakenOver(r, QJsonDocument::fromJson(json).object(), editing->lastImportProblem());
        return;
    }
    r.sendJson(json, 200);
}

// The logout is answered once the release it caused is confirmed or given up: 200 when the
// unit holds nothing of this Tarn's (or there was nothing to let go), 504 with what the user
// is told when it may keep this Tarn's login (this release's, or what Tarn knows of an
// earlier claim or release of the unit), or when the release outlasts its bound.
void answerLogout(KlResponder &r)
{
    const QPointer<UnitSession> session(&r.session());
    const quint64 endsBefore = session->releasesEnded();
    auto machineTookIt = std::make_shared<bool>(false);
    const auto notLetGo = [&r](const QString &why) {
        r.critical("postRequestEnd", QStringLiteral("logout: ") + why);
        r.sendJson(QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}).toJson(), 504);
    };
    r.answerWhen(
        [&r, session, endsBefore, machineTookIt, notLetGo] {
            // The first try comes before the state machine took the logout (and started the
            // release); every later one comes after.
            if (!*machineTookIt) {
                *machineTookIt = true;
                return false;
            }
            if (!session) {
                r.sendEmpty(200);
                return true;
            }
            // A claim still out is answered or waited out first: the login then lets the unit
            // go (UnitSession::logoutUser).
            if (session->claimOutstanding() || unitrelease::pending(session->klnBp))
                return false;
            if (session->releasesEnded() != endsBefore && !session->lastReleaseFailure().isEmpty())
                notLetGo(session->lastReleaseFailure());
            else if (const QString left = session->ownLoginLeftText(session->selectedMac); !left.isEmpty())
                notLetGo(left); // a claim left unanswered, or an earlier release never confirmed
            else
                r.sendEmpty(200);
            return true;
        },
        [&r, session, notLetGo] {
            if (session)
                notLetGo(session->releaseOverdueText(session->selectedMac));
            else
                r.sendEmpty(200);
        },
        (session->claimOutstanding() ? claimBoundMs : 0) + unitrelease::boundMs() + releaseMarginMs, false);
    r.wakeHeldAnswer();
}

} // namespace

void selectLocation(KlResponder &r)
{
    r.session().locationValid = true;
    take(r, SelectLocation);
}

void searchLocations(KlResponder &r)
{
    take(r, SearchLocations);
}

void loginPasswd(KlResponder &r)
{
    take(r, LoginPasswd);
}

void loginTempPasswd(KlResponder &r)
{
    take(r, LoginTempPasswd);
}

void loginForgotPasswd(KlResponder &r)
{
    if (!r.checkLogin) {
        r.trace("handlePostRequest", QStringLiteral("result= false"));
        r.sendEmpty(503);
        return;
    }
    // The recovery contacts are in the unit's system settings: the answer waits for them,
    // and without them no code is sent. Then it waits for the code's road, which reads the
    // unit's login flag first: only a code on its way is answered 200.
    auto asked = std::make_shared<bool>(false);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    r.answerWhen(
        [&r, asked, waited] {
            if (*asked)
                return tempCodeVerdictSent(r);
            if (!r.stillActive(r.checkLogin)) {
                r.sendEmpty(503);
                return true;
            }
            if (!r.checkLogin->systemSettingsKnown()) {
                // The system settings have their own bound; the code's road its own after it.
                if (!waited->hasExpired(TarnConfig::scaledMs(systemSettingsWaitMs)))
                    return false;
                r.critical("handlePostRequest", QStringLiteral("forgotpasswd: no system settings of the unit"));
                r.sendEmpty(503);
                return true;
            }
            r.checkLogin->toTempLogin();
            *asked = true;
            return false;
        },
        [&r, asked] {
            r.critical("handlePostRequest", *asked ? QStringLiteral("forgotpasswd: the unit's login flag was not read")
                                                   : QStringLiteral("forgotpasswd: no system settings of the unit"));
            r.sendEmpty(503);
        },
        systemSettingsWaitMs + tempCodeAskWaitMs);
}

void programSettingsWithoutEditing(KlResponder &r)
{
    if (r.klProgSettings) {
        // Programming the factory settings: nothing staged to send, nothing to refuse; once
        // the unit took them and restarts there is no unit to program.
        r.sendEmpty(r.klProgSettings->programmed() ? 424 : 200);
        return;
    }
    r.sendEmpty(424);
    r.critical("handlePostRequest", QStringLiteral("settings error, "));
}

void loginLogoutUser(KlResponder &r)
{
    take(r, LogoutUser);
}

void programSettings(KlResponder &r)
{
    take(r, ProgramSettings);
}

void resetToFactory(KlResponder &r)
{
    take(r, ResetToFactory);
}

void cliCommand(KlResponder &r)
{
    take(r, CliCommand);
}

void debugLevel(KlResponder &r)
{
    take(r, DebugLevel);
}

void openLogFile(KlResponder &r)
{
    take(r, OpenLogFile);
}

void exportSettings(KlResponder &r)
{
    take(r, ExportSettings);
}

void importSettings(KlResponder &r)
{
    take(r, ImportSettings);
}

void setOutput(KlResponder &r)
{
    take(r, SetOutput);
}

void resetPulseCounters(KlResponder &r)
{
    take(r, ResetPulseCounters);
}

void exitTarn(KlResponder &r)
{
    take(r, ExitTarn);
}

void bodyEnded(KlResponder &r)
{
    EditingSession *editing = r.editingNow();
    switch (r.postKind) {
    case LoginPasswd:
        answerLogin(r);
        break;
    case LoginTempPasswd:
        answerTempLogin(r);
        break;
    case LogoutUser:
        // Leaving now would end the unit's settings session halfway through the frames, and
        // the unit would keep part of the changes.
        if (r.session().programmingUnderWay()) {
            r.trace("postRequestEnd", QStringLiteral("logout refused: a programming is under way"));
            r.sendEmpty(503);
            break;
        }
        if (!leaveUnclaimedLogin(r))
            emit r.server->sigLogoutUser();
        answerLogout(r);
        break;
    case SelectLocation:
        answerSelection(r);
        break;
    case SearchLocations:
        answerSearch(r);
        break;
    case ProgramSettings:
        answerProgramming(r, editing);
        break;
    case ResetToFactory:
        r.sendEmpty(editing && editing->resetToFactory() ? 200 : 503);
        break;
    case CliCommand:
        answerCliCommand(r, editing);
        break;
    case DebugLevel:
        answerDebugLevel(r, editing);
        break;
    case OpenLogFile:
        if (!r.server->hasLogFileOpener())
            r.sendEmpty(503);
        else
            r.sendEmpty(r.server->openLogFile() ? 200 : 404);
        break;
    case ExportSettings:
        answerExport(r, editing);
        break;
    case ImportSettings:
        answerImport(r);
        break;
    case SetOutput:
        answerOutput(r, editing);
        break;
    case ResetPulseCounters:
        if (editing)
            answerCommand(r, editing, editing->resetPulseCounters());
        else
            r.sendEmpty(503);
        break;
    case ExitTarn:
        // Through the exit action, which logs out of the unit before the program ends: not
        // halfway through a programming.
        if (r.session().programmingUnderWay()) {
            r.trace("postRequestEnd", QStringLiteral("exit refused: a programming is under way"));
            r.sendEmpty(503);
        } else if (SessionUi *ui = r.session().ui()) {
            r.sendEmpty(200);
            ui->productionQuit();
        } else {
            r.sendEmpty(503);
        }
        break;
    default:
        r.sendEmpty(200);
        break;
    }
}

void searchTick(KlResponder &r)
{
    UnitSession &session = r.session();
    r.trace("checkStartSearchLocsTimeout", QStringLiteral("active state= ")
                                               + (session.activeState ? session.activeState->objectName() : QString()));
    if (session.selections != r.selectionsAtSearch) {
        // The user chose a unit after asking for the search: a search now would end the
        // session of that choice.
        r.trace("checkStartSearchLocsTimeout", QStringLiteral("the wait ends: a unit was chosen since the search was asked"));
        r.deleteLater();
        return;
    }
    // An editing session that began since the search was asked (a box of the firmware road
    // was answered meanwhile) is the one the search ends.
    if (!r.klEditSettings && session.activeState
        && session.activeState->objectName() == QLatin1String("KL_EditSettings"))
        r.klEditSettings = dynamic_cast<KL_EditSettings *>(session.activeState);
    ++r.searchRetries;
    bool start = false;
    int nextTickMs = searchTickMs;
    if (r.searchRetries <= searchTicks) {
        if (r.klEditSettings && !r.klEditSettings->busy())
            start = true;
        else if (!r.klProgSettings)
            start = searchFree(r);
    } else if (!r.klEditSettings && firmwareRoadHoldsUnit(session)) {
        // The firmware check or update holds the unit, and its boxes wait for the user as
        // long as they like: the search waits for the session they lead to, and ends it.
        r.searchRetries = searchTicks;
    } else if (!r.klEditSettings) {
        r.deleteLater(); // the wait ends without a search
        return;
    } else if (r.klEditSettings->programmingUnderWay()) {
        // A search now would cut the programming short: it waits, tick by tick, for its end.
        r.searchRetries = searchTicks;
    } else if (r.klEditSettings->_manyStaged) {
        r.searchRetries = 0;
        nextTickMs = longProgrammingTickMs;
    } else {
        start = true;
    }
    if (start) {
        startSearch(r, false);
        r.deleteLater();
        return;
    }
    QTimer::singleShot(TarnConfig::scaledMs(nextTickMs), &r, &KlResponder::checkStartSearchLocsTimeout);
}

} // namespace PostRoutes
