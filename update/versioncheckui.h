#pragma once
// What the online version check asks of the desktop: the question box, the About box
// that a check started from the menu fills and shows, the window's copies of what the
// version file said, and the end of the program once the installer runs.
#include "update/versioninfo.h"

#include <QString>

class VersionCheckUi
{
public:
    virtual ~VersionCheckUi() = default;

    // A modal question with Yes and No; true when the user answered Yes.
    virtual bool askYesNo(const QString &title, const QString &text) = 0;

    virtual void setAboutToolName(const QString &name) = 0;
    virtual void setAboutProgVersion(const QString &version) = 0;
    virtual void setAboutBinVersion(const QString &version) = 0;
    // Shows the About box at the end of a check started from the menu.
    virtual void showAbout() = 0;

    // The version file has been read (again).
    virtual void versionInfoRead(const VersionInfo &info) = 0;

    // The installer of a newer Tarn has been started: the program ends, skipping its
    // orderly teardown.
    virtual void endForInstaller() = 0;
};
