#pragma once
// What the session, the states and the web routes may ask of the desktop: the status
// line, message boxes, the information dialog, the web view, the session menu actions
// and the end of the program. The main window implements it; nothing below the desktop
// knows the window itself.
#include <QObject>
#include <QString>
#include <QUrl>

// The topic of the notice of a refused login (another dialer answers at the address, or
// another tool is logged in), which stays until the user searches or selects again.
inline const QString loginRefusedNotice = QStringLiteral("login refused");
// The topic of the notice of a unit that stopped answering, which stays until the user
// searches or selects again.
inline const QString unitSilentNotice = QStringLiteral("unit silent");
// The topic of the notice of a unit that may keep a login of this Tarn's (or whose set flag
// may be one), which stays until the user searches or selects again, or Tarn learns better.
inline const QString ownLoginNotice = QStringLiteral("own login");

// The topic of the notice that whether a programmed unit restarted is not known, which stays
// until the user searches or selects again, or the unit's counters tell.
inline const QString restartNotice = QStringLiteral("restart");

class SessionUi
{
public:
    virtual ~SessionUi() = default;

    // The status line: red and logged as critical with error, else black (logged as a
    // trace with log).
    virtual void statusMessage(const QString &text, bool error, bool log) = 0;
    // A notice in red that stays on the status line beside the ordinary texts, which do not
    // replace it, until its topic is set again; an empty text takes it away. For what holds
    // while a condition lasts or until the user acts (a port another program holds, a login
    // refused). Not logged: the one who gives it logs it.
    virtual void statusNotice(const QString &topic, const QString &text)
    {
        Q_UNUSED(topic)
        Q_UNUSED(text)
    }

    // A modal question with Yes and No; true when the user answered Yes.
    virtual bool askYesNo(const QString &title, const QString &text) = 0;
    // A modal warning with Ok.
    virtual void showWarning(const QString &title, const QString &text) = 0;

    // The information dialog of an automatic selection: opens it with the text (the web
    // view is hidden while it is open); appendMessageText shows a time-stamped text in it
    // and leaves the text unchanged when no dialog is open.
    virtual void openMessageDialog(const QString &text) = 0;
    virtual bool hasMessageDialog() const = 0;
    virtual void appendMessageText(QString &text) = 0;

    // A parentless, non-modal information window that shows the text at once, of the
    // given size when one is given. The caller owns it and deletes it to close it.
    virtual QObject *openInfoWindow(const QString &text, int width = 0, int height = 0) = 0;

    // The web view and the window.
    virtual void openWebView() = 0;
    virtual void hideWebView() = 0;
    virtual void showWebView() = 0;
    virtual void reloadWebView() = 0;
    virtual void loadWebPage(const QUrl &url) = 0;
    virtual void hideWindow() = 0;

    // Shows or hides the menu actions that need a unit in session (export, import, debug server).
    virtual void setSessionActionsVisible(bool visible) = 0;

    // Ends the program the way the exit action does (100 ms later).
    virtual void productionQuit() = 0;
    // Ends a production run whose unit was not programmed: as productionQuit, and the
    // program's exit code says so.
    virtual void productionFailed() { productionQuit(); }
    // Ends a production run whose unit took its programming and whose restart left: the one
    // end of a production run with exit code 0.
    virtual void productionSucceeded() { productionQuit(); }
};
