/*
 * Passes what the online version check asks of the desktop on to the main window and its About
 * box. The window is held in a guarded pointer, so once it is destroyed the calls do nothing and a
 * question counts as answered with no. Values read from the version file are stored in the
 * window's public members.
 */
#include "desktop/versioncheckview.h"

#include "desktop/aboutdialog.h"
#include "desktop/tarnmainwindow.h"

#include <QTimer>

VersionCheckView::VersionCheckView(TarnMainWindow *mainWindow)
    : window(mainWindow)
{
}

bool VersionCheckView::askYesNo(const QString &title, const QString &text)
{
    return window && window->askYesNo(title, text);
}

void VersionCheckView::setAboutToolName(const QString &name)
{
    if (window && window->aboutDialog)
        window->aboutDialog->setToolName(name);
}

void VersionCheckView::setAboutProgVersion(const QString &version)
{
    if (window && window->aboutDialog)
        window->aboutDialog->setProgVersion(version);
}

void VersionCheckView::setAboutBinVersion(const QString &version)
{
    if (window && window->aboutDialog)
        window->aboutDialog->setBinVersion(version);
}

void VersionCheckView::showAbout()
{
    if (!window)
        return;
    if (window->aboutDialog)
        window->aboutDialog->show();
    // Cleared even when no About box exists, so a manual check ends here either way.
    window->manualVersionCheck = false;
}

void VersionCheckView::versionInfoRead(const VersionInfo &info)
{
    if (!window)
        return;
    window->binVersion = info.binVersion;
    window->newToolVersion = info.newToolVersion;
    window->installerFile = info.installerFile;
}

void VersionCheckView::endForInstaller()
{
    if (!window)
        return;
    window->installerStarted = true;
    // The short delay lets the caller return before the exit starts; with the window as context,
    // the timer is dropped if the window goes first.
    QTimer::singleShot(100, window, &TarnMainWindow::on_actionExit_triggered);
}
