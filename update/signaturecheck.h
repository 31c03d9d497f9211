#pragma once
// Checks that a download is what the publisher released: a detached OpenPGP signature
// ("<file>.sig") over the file, made by a key of the publisher's keyring beside the
// program that is neither revoked nor expired. A signature file of several signatures (a
// publisher's key change-over) counts when one of them is such and none is bad; those of
// keys the keyring lacks, or holds revoked or expired, are passed over. One keyring serves
// the installer, the firmware package and the version file. The signature file must have
// the shape of a detached signature before gpgv sees it, and gpgv runs with a short limit
// while the event loop goes on.
#include "update/openpgpsignature.h"

#include <QByteArray>
#include <QString>

class ProcessRunner;

class SignatureCheck
{
public:
    virtual ~SignatureCheck();

    // True when signaturePath holds a valid signature over filePath by a live key of the
    // keyring and no bad one; otherwise false with why.
    virtual bool verifyFile(const QString &filePath, const QString &signaturePath, QString *why) = 0;

    // The same for bytes already read: exactly these bytes are checked, so a file that
    // changes after the check cannot slip in between.
    bool verifyBytes(const QByteArray &data, const QByteArray &signature, QString *why);
};

// The check with gpgv against one keyring.
class GpgvSignatureCheck : public SignatureCheck
{
public:
    // keyringPath empty: the publisher's keyring, looked up at each check. runner (not
    // owned) runs gpgv; null: a runner that keeps the event loop going.
    explicit GpgvSignatureCheck(QString keyringPath = QString(), ProcessRunner *runner = nullptr);

    bool verifyFile(const QString &filePath, const QString &signaturePath, QString *why) override;

    // "installer-keyring.gpg" in the program's own folder, unless a test moved it.
    static QString publisherKeyringPath();
    // Tests: another keyring for every check made after it; an empty path restores the default.
    static void setPublisherKeyringPath(const QString &path);

    // gpgv by its absolute path: a program of that name elsewhere on PATH is never asked.
    static const QString gpgvProgram;
    // gpgv checks a signature of a few hundred bytes over a file of a few MiB in well
    // under a second.
    static constexpr int gpgvTimeoutMs = 5000;

private:
    const QString keyringPath;
    ProcessRunner *const runner;
};

// The name of a file's detached signature: the name and ".sig".
QString signatureFileName(const QString &name);
