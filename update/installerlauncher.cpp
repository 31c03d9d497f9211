#include "update/installerlauncher.h"

#include "platform/process/processrunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

InstallerLauncher::~InstallerLauncher() = default;

SystemInstallerLauncher::SystemInstallerLauncher(QString keyring, ProcessRunner *processRunner)
    : keyringPath(std::move(keyring))
    , runner(processRunner)
{
}

QString SystemInstallerLauncher::defaultKeyringPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/installer-keyring.gpg");
}

bool SystemInstallerLauncher::verify(const QString &installerPath, const QString &signaturePath, QString *why)
{
    const QFileInfo keyring(keyringPath);
    if (!keyring.isFile()) {
        *why = QStringLiteral("no publisher keyring at %1").arg(keyringPath);
        return false;
    }
    if (!QFileInfo(installerPath).isFile() || !QFileInfo(signaturePath).isFile()) {
        *why = QStringLiteral("installer or signature missing");
        return false;
    }
    // With --keyring, gpgv trusts only that keyring, not the user's own keys.
    const ProcessResult result =
        runner->run(QStringLiteral("gpgv"),
                    {QStringLiteral("--keyring"), keyring.absoluteFilePath(), QStringLiteral("--"),
                     QFileInfo(signaturePath).absoluteFilePath(), QFileInfo(installerPath).absoluteFilePath()},
                    ProcessRunner::defaultTimeoutMs);
    if (result.succeeded())
        return true;
    *why = result.outcome == ProcessResult::Outcome::Finished
               ? QStringLiteral("signature not valid: %1").arg(QString::fromLocal8Bit(result.output).trimmed())
               : QStringLiteral("gpgv did not run: %1").arg(result.errorText);
    return false;
}

bool SystemInstallerLauncher::startDetached(const QString &installerPath, QString *why)
{
    const QFileInfo installer(installerPath);
    QFile file(installer.absoluteFilePath());
    if (!file.setPermissions(file.permissions() | QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
        *why = QStringLiteral("cannot make %1 executable: %2").arg(installerPath, file.errorString());
        return false;
    }
    if (!QProcess::startDetached(installer.absoluteFilePath(), {}, installer.absolutePath())) {
        *why = QStringLiteral("cannot start %1").arg(installerPath);
        return false;
    }
    return true;
}
