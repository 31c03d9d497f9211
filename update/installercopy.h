#pragma once
// The installer that is checked is the installer that is started: the downloaded file and
// its signature are copied, read once each, into a new folder of the application-data
// folder that only this user may enter. The download folder can be written by other
// programs between the check and the start; the copy is checked and started instead. The
// folder outlives the program, which ends once the installer runs; the next copy removes it.
#include <QString>

struct InstallerCopy
{
    QString installerPath;
    QString signaturePath;
};

// False with why when the copy could not be made; nothing of it is left then.
bool copyInstallerPrivately(const QString &installerPath, const QString &signaturePath, const QString &intoDir,
                            InstallerCopy *copy, QString *why);
// Removes a copy that is not started.
void removeInstallerCopy(const InstallerCopy &copy);
