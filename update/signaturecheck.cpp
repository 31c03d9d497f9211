#include "update/signaturecheck.h"

#include "platform/process/processrunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString keyringOverride;

ProcessRunner &systemRunner()
{
    static SystemProcessRunner runner;
    return runner;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

SignatureCheck::~SignatureCheck() = default;

bool SignatureCheck::verifyBytes(const QByteArray &data, const QByteArray &signature, QString *why)
{
    QTemporaryDir copy;
    const QString dataPath = copy.path() + QStringLiteral("/signed");
    const QString signaturePath = signatureFileName(dataPath);
    if (!copy.isValid() || !writeFile(dataPath, data) || !writeFile(signaturePath, signature)) {
        *why = QStringLiteral("cannot copy the file for its check");
        return false;
    }
    return verifyFile(dataPath, signaturePath, why);
}

GpgvSignatureCheck::GpgvSignatureCheck(QString keyring, ProcessRunner *processRunner)
    : keyringPath(std::move(keyring))
    , runner(processRunner ? processRunner : &systemRunner())
{
}

QString GpgvSignatureCheck::publisherKeyringPath()
{
    if (!keyringOverride.isEmpty())
        return keyringOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/installer-keyring.gpg");
}

void GpgvSignatureCheck::setPublisherKeyringPath(const QString &path)
{
    keyringOverride = path;
}

bool GpgvSignatureCheck::verifyFile(const QString &filePath, const QString &signaturePath, QString *why)
{
    const QFileInfo keyring(keyringPath.isEmpty() ? publisherKeyringPath() : keyringPath);
    if (!keyring.isFile()) {
        *why = QStringLiteral("no publisher keyring at %1").arg(keyring.filePath());
        return false;
    }
    if (!QFileInfo(filePath).isFile()) {
        *why = QStringLiteral("%1 missing").arg(QFileInfo(filePath).fileName());
        return false;
    }
    if (!QFileInfo(signaturePath).isFile()) {
        *why = QStringLiteral("signature %1 missing").arg(QFileInfo(signaturePath).fileName());
        return false;
    }
    // With --keyring, gpgv trusts only that keyring, not the user's own keys.
    const ProcessResult result =
        runner->run(QStringLiteral("gpgv"),
                    {QStringLiteral("--keyring"), keyring.absoluteFilePath(), QStringLiteral("--"),
                     QFileInfo(signaturePath).absoluteFilePath(), QFileInfo(filePath).absoluteFilePath()},
                    ProcessRunner::defaultTimeoutMs);
    if (result.succeeded())
        return true;
    *why = result.outcome == ProcessResult::Outcome::Finished
               ? QStringLiteral("signature not valid: %1").arg(QString::fromLocal8Bit(result.output).trimmed())
               : QStringLiteral("gpgv did not run: %1").arg(result.errorText);
    return false;
}

QString signatureFileName(const QString &name)
{
    return name + QStringLiteral(".sig");
}
