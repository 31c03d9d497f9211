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

// What gpgv's status lines say of one signature packet.
struct SignatureVerdict {
    bool valid = false;      // VALIDSIG: good over the file
    bool worthless = false;  // by a revoked or expired key, or itself expired
    bool bad = false;        // BADSIG, or an error other than a key the keyring lacks
    bool keyMissing = false; // ERRSIG for a key the keyring lacks
    QByteArray line;         // the line that decided against it
};

// As APT takes a signature file: it counts when at least one of its signatures is valid and
// by a key of the keyring that is neither revoked nor expired, and none of them is bad. A
// signature of a key the keyring lacks is passed over, so that a publisher may sign with
// an old and a new key while its keyrings change over; one by a revoked or expired key
// never counts, but does not spoil a live one beside it. gpgv's exit status tells none of
// this: it is 0 also for a revoked or expired key, and 2 when one key is missing.
QList<SignatureVerdict> verdictsOf(const QByteArray &status)
{
    // The rc of ERRSIG for a key that the keyring lacks.
    static const QByteArray noPublicKey = "9";
    QList<SignatureVerdict> verdicts;
    for (const QByteArray &line : status.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2 || words.at(0) != "[GNUPG:]")
            continue;
        const QByteArray &keyword = words.at(1);
        // gpgv starts each signature with NEWSIG; an older one may leave it out for the first.
        if (keyword == "NEWSIG" || verdicts.isEmpty())
            verdicts.append(SignatureVerdict());
        SignatureVerdict &current = verdicts.last();
        if (keyword == "VALIDSIG") {
            current.valid = true;
        } else if (keyword == "REVKEYSIG" || keyword == "EXPKEYSIG" || keyword == "EXPSIG") {
            current.worthless = true;
            current.line = line.simplified();
        } else if (keyword == "BADSIG") {
            current.bad = true;
            current.line = line.simplified();
        } else if (keyword == "ERRSIG") {
            (words.value(7) == noPublicKey ? current.keyMissing : current.bad) = true;
            current.line = line.simplified();
        }
    }
    return verdicts;
}

bool trustedByStatus(const QByteArray &status, bool exitedClean, QString *why)
{
    bool trusted = false;
    bool keyMissing = false;
    QByteArray refusal;
    for (const SignatureVerdict &verdict : verdictsOf(status)) {
        if (verdict.bad) {
            *why = QStringLiteral("signature not valid: %1").arg(QString::fromLatin1(verdict.line));
            return false;
        }
        keyMissing = keyMissing || verdict.keyMissing;
        if (verdict.valid && !verdict.worthless && !verdict.keyMissing)
            trusted = true;
        else if (refusal.isEmpty())
            refusal = verdict.line;
    }
    // gpgv fails for a missing key; any other failure it reports stands.
    if (trusted && (exitedClean || keyMissing))
        return true;
    // A signature gpgv takes for good is refused by its key; one it fails is not valid.
    const QString verdict = exitedClean ? QStringLiteral("signature refused: %1") : QStringLiteral("signature not valid: %1");
    *why = verdict.arg(refusal.isEmpty() ? QStringLiteral("gpgv reports no valid signature of a live key")
                                         : QString::fromLatin1(refusal));
    return false;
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
    // What the buffer held reaches the disk only at the flush: a full disk fails it there.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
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
    if (trustedByStatus(result.output, result.exitCode == 0, why))
        return true;
    if (result.exitCode != 0)
        *why += QStringLiteral(" (gpgv: %1)").arg(QString::fromLocal8Bit(result.errorOutput).trimmed());
    return false;
}

QString signatureFileName(const QString &name)
{
    return name + QStringLiteral(".sig");
}
