#include "update/installercopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString copyFolderPrefix = QStringLiteral("installer-");

bool copyFile(const QString &from, const QString &to, QString *why)
{
    QFile source(from);
    if (!source.copy(to)) {
        *why = QStringLiteral("cannot copy %1: %2").arg(from, source.errorString());
        return false;
    }
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

bool copyInstallerPrivately(const QString &installerPath, const QString &signaturePath, const QString &intoDir,
                            InstallerCopy *copy, QString *why)
{
    // Copies of earlier offers, started or not, are of no further use. A link named like one
    // is no copy: what it points at is never entered.
    QDir parent(intoDir);
    for (const QString &old : parent.entryList({copyFolderPrefix + QLatin1Char('*')},
                                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        QDir(parent.filePath(old)).removeRecursively();

    QTemporaryDir folder(parent.filePath(copyFolderPrefix + QStringLiteral("XXXXXX"))); // made for this user only
    if (!folder.isValid()) {
        *why = QStringLiteral("cannot make a private folder in %1").arg(intoDir);
        return false;
    }
    const QString installer = folder.filePath(QFileInfo(installerPath).fileName());
    const QString signature = folder.filePath(QFileInfo(signaturePath).fileName());
    if (!copyFile(installerPath, installer, why) || !copyFile(signaturePath, signature, why))
        return false; // the folder goes with `folder`
    folder.setAutoRemove(false);
    copy->installerPath = installer;
    copy->signaturePath = signature;
    return true;
}

void removeInstallerCopy(const InstallerCopy &copy)
{
    if (!copy.installerPath.isEmpty())
        QFileInfo(copy.installerPath).dir().removeRecursively();
}
