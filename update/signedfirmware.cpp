/*
 * Reads the firmware package and version files from a folder and reports success only for bytes
 * whose signature the given check accepts. Both public functions go through readSigned, which
 * loads a file and its signature into memory and has those loaded bytes checked. A version file is
 * tried first with its own signature, then as an entry of the signed package.
 */
#include "update/signedfirmware.h"

#include "update/signaturecheck.h"
#include "update/versioninfo.h"

#include <QFile>
#include <QStringList>

const QString firmwarePackageFileName = QStringLiteral("klpack.fw");

namespace {

// The largest package read: a few images and version files.
constexpr qint64 maxPackageSize = 64 * 1024 * 1024;

bool readWhole(const QString &path, qint64 limit, QByteArray *bytes, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    // A file of exactly the limit still passes; the read below is capped as well, should the file
    // grow after this test.
    if (file.size() > limit) {
        *why = QStringLiteral("%1 larger than %2 bytes").arg(path).arg(limit);
        return false;
    }
    *bytes = file.read(limit);
    return true;
}

// True when the file at path has a valid signature beside it; its bytes then in *bytes.
bool readSigned(const QString &path, qint64 limit, SignatureCheck &check, QByteArray *bytes, QString *why)
{
    QByteArray signature;
    const QString signaturePath = signatureFileName(path);
    if (!QFile::exists(signaturePath)) {
        *why = QStringLiteral("no signature %1").arg(signaturePath);
        return false;
    }
    if (!readWhole(path, limit, bytes, why) || !readWhole(signaturePath, maxSignatureSize, &signature, why))
        return false;
    // The check gets the bytes already in memory, not the path, so what the caller later uses is
    // what was checked, even if the file on disk changes meanwhile.
    if (check.verifyBytes(*bytes, signature, why))
        return true;
    *why = path + QStringLiteral(": ") + *why;
    return false;
}

} // namespace

bool readSignedPackage(const QString &dir, SignatureCheck &check, QVector<PackageEntry> *entries, QString *why)
{
    entries->clear();
    QByteArray bytes;
    if (!readSigned(dir + QLatin1Char('/') + firmwarePackageFileName, maxPackageSize, check, &bytes, why))
        return false;
    // Parsing comes after the signature check, so the parser sees only bytes that passed it.
    if (!parsePackage(bytes, entries, why)) {
        *why = firmwarePackageFileName + QStringLiteral(" malformed: ") + *why;
        return false;
    }
    return true;
}

SignedVersionFile readSignedVersionFile(const QString &dir, const QString &name, SignatureCheck &check)
{
    SignedVersionFile result;
    QStringList reasons;
    QString why;
    const QString path = dir + QLatin1Char('/') + name;
    const bool fileThere = QFile::exists(path);
    if (fileThere) {
        if (readSigned(path, maxVersionFileSize, check, &result.bytes, &why)) {
            result.outcome = SignedVersionFile::Outcome::Verified;
            return result;
        }
        // A version file that fails is no final answer: the reason is kept and the package may
        // still supply a verified copy.
        reasons << why;
    }
    if (QFile::exists(dir + QLatin1Char('/') + firmwarePackageFileName)) {
        QVector<PackageEntry> entries;
        if (readSignedPackage(dir, check, &entries, &why)) {
            for (const PackageEntry &entry : entries) {
                if (entry.name == name) {
                    result.outcome = SignedVersionFile::Outcome::Verified;
                    result.bytes = entry.contents;
                    return result;
                }
            }
            // The package is valid but has no such entry and no loose file exists, so the outcome
            // stays at its default, Missing.
            if (!fileThere)
                return result;
            reasons << QStringLiteral("%1 holds no %2").arg(firmwarePackageFileName, name);
        } else {
            // With no loose file, a package that fails still ends as NotVerified, not Missing,
            // since its entries cannot be relied on to tell.
            reasons << why;
        }
    } else if (!fileThere) {
        return result;
    }
    result.outcome = SignedVersionFile::Outcome::NotVerified;
    // readSigned fills the bytes before the check, so a refused file's contents are still here and
    // must not reach the caller.
    result.bytes.clear();
    result.why = reasons.join(QStringLiteral("; "));
    return result;
}
