#pragma once
// Stand-ins for the desktop and the installer start of the online version check.
#include "update/installerlauncher.h"
#include "update/versioncheckui.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <functional>

// Answers the question with `answer` and keeps what the check showed.
class RecordingVersionCheckUi : public VersionCheckUi
{
public:
    bool askYesNo(const QString &title, const QString &text) override
    {
        questions << title + QLatin1Char('|') + text;
        return answer;
    }
    void setAboutToolName(const QString &name) override { aboutToolName = name; }
    void setAboutProgVersion(const QString &version) override { aboutProgVersion = version; }
    void setAboutBinVersion(const QString &version) override { aboutBinVersion = version; }
    void showAbout() override { ++aboutShown; }
    void versionInfoRead(const VersionInfo &read) override
    {
        info = read;
        ++versionInfoReads;
    }
    void endForInstaller() override { ++ended; }

    bool answer = true;
    QStringList questions;
    QString aboutToolName;
    QString aboutProgVersion;
    QString aboutBinVersion;
    int aboutShown = 0;
    VersionInfo info;
    int versionInfoReads = 0;
    int ended = 0;
};

// Records the checks and starts, and what the file held when it was started.
class RecordingLauncher : public InstallerLauncher
{
public:
    bool verify(const QString &installerPath, const QString &signaturePath, QString *why) override
    {
        verified << installerPath + QLatin1Char('|') + signaturePath;
        if (duringVerify)
            duringVerify();
        if (!verifies)
            *why = QStringLiteral("refused by the test");
        return verifies;
    }
    bool startDetached(const QString &installerPath, QString *why) override
    {
        started << installerPath;
        QFile file(installerPath);
        startedContent = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (!starts)
            *why = QStringLiteral("refused by the test");
        return starts;
    }

    bool verifies = true;
    bool starts = true;
    std::function<void()> duringVerify; // runs while the check runs
    QStringList verified;
    QStringList started;
    QByteArray startedContent;
};
