#pragma once
// The desktop side of the online version check: the question box and the About box of
// the main window, the window's copies of the version file's values, and the program's
// end once the installer of a newer Tarn runs.
#include "update/versioncheckui.h"

#include <QPointer>

class TarnMainWindow;

class VersionCheckView : public VersionCheckUi
{
public:
    explicit VersionCheckView(TarnMainWindow *window);

    bool askYesNo(const QString &title, const QString &text) override;
    void setAboutToolName(const QString &name) override;
    void setAboutProgVersion(const QString &version) override;
    void setAboutBinVersion(const QString &version) override;
    void showAbout() override;
    void versionInfoRead(const VersionInfo &info) override;
    void endForInstaller() override;

private:
    QPointer<TarnMainWindow> window;
};
