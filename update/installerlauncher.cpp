/*
 * Checks an installer's detached signature and starts the installer as a process of its own. The
 * two steps share no state and startDetached checks no signature, so the caller must verify the
 * same path first.
 */
#include "update/installerlauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

InstallerLauncher::~InstallerLauncher() = default;

SystemInstallerLauncher::SystemInstallerLauncher(QString keyringPath, ProcessRunner *runner)
    : signatureCheck(std::move(keyringPath), runner)
{
}

QString SystemInstallerLauncher::defaultKeyringPath()
{
    return GpgvSignatureCheck::publisherKeyringPath();
}

bool SystemInstallerLauncher::verify(const QString &installerPath, const QString &signaturePath, QString *why)
{
    return signatureCheck.verifyFile(installerPath, signaturePath, why);
}

bool SystemInstallerLauncher::startDetached(const QString &installerPath, QString *why)
{
    const QFileInfo installer(installerPath);
    QFile file(installer.absoluteFilePath());
    // The present permissions are kept and only the owner's read and execute bits added; a plain
    // copied file has no execute bit.
    if (!file.setPermissions(file.permissions() | QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
        *why = QStringLiteral("cannot make %1 executable: %2").arg(installerPath, file.errorString());
        return false;
    }
    // The absolute path makes the start independent of the working directory.
    if (!QProcess::startDetached(installer.absoluteFilePath(), {}, installer.absolutePath())) {
        *why = QStringLiteral("cannot start %1").arg(installerPath);
        return false;
    }
    return true;
}
