#include "update/signaturecheck.h"

#include "platform/process/eventloopprocessrunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString keyringOverride;

ProcessRunner &systemRunner()
{
    static EventLoopProcessRunner runner;
    return runner;
}

// gpgv's exit status says only that the signature is good: it is 0 also for a key that
// the keyring holds revoked or that has expired. Its status lines say which.
bool trustedByStatus(const QByteArray &status, QString *why)
{
    static const QList<QByteArray> refusals = {"REVKEYSIG", "EXPKEYSIG", "EXPSIG", "BADSIG", "ERRSIG"};
    bool valid = false;
    for (const QByteArray &line : status.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2 || words.at(0) != "[GNUPG:]")
            continue;
        const QByteArray &keyword = words.at(1);
        if (refusals.contains(keyword)) {
            *why = QStringLiteral("signature refused: %1").arg(QString::fromLatin1(line.simplified()));
            return false;
        }
        if (keyword == "VALIDSIG")
            valid = true;
    }
    if (!valid)
        *why = QStringLiteral("signature refused: gpgv reports no valid signature");
    return valid;
}

bool readSignature(const QString &path, QByteArray *bytes, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read signature %1").arg(QFileInfo(path).fileName());
        return false;
    }
    if (file.size() > maxSignatureSize) {
        *why = QStringLiteral("signature %1 of %2 bytes, more than %3")
                   .arg(QFileInfo(path).fileName())
                   .arg(file.size())
                   .arg(maxSignatureSize);
        return false;
    }
    *bytes = file.read(maxSignatureSize + 1);
    return true;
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

const QString GpgvSignatureCheck::gpgvProgram = QStringLiteral("/usr/bin/gpgv");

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
    QByteArray signature;
    QString shape;
    if (!readSignature(signaturePath, &signature, why))
        return false;
    if (!isDetachedSignature(signature, &shape)) {
        *why = QStringLiteral("%1 is no detached signature: %2").arg(QFileInfo(signaturePath).fileName(), shape);
        return false;
    }
    // With --keyring, gpgv trusts only that keyring, not the user's own keys.
    const ProcessResult result =
        runner->run(gpgvProgram,
                    {QStringLiteral("--status-fd"), QStringLiteral("1"), QStringLiteral("--keyring"),
                     keyring.absoluteFilePath(), QStringLiteral("--"), QFileInfo(signaturePath).absoluteFilePath(),
                     QFileInfo(filePath).absoluteFilePath()},
                    gpgvTimeoutMs);
    if (result.outcome != ProcessResult::Outcome::Finished) {
        *why = QStringLiteral("gpgv did not run: %1").arg(result.errorText);
        return false;
    }
    if (result.exitCode != 0) {
        *why = QStringLiteral("signature not valid: %1")
                   .arg(QString::fromLocal8Bit(result.errorOutput + result.output).trimmed());
        return false;
    }
    return trustedByStatus(result.output, why);
}

QString signatureFileName(const QString &name)
{
    return name + QStringLiteral(".sig");
}
