#pragma once
// Checks and starts the downloaded installer of a newer Tarn.
#include "update/signaturecheck.h"

#include <QString>

class ProcessRunner;

class InstallerLauncher
{
public:
    virtual ~InstallerLauncher();

    // True when the installer carries a valid signature (the detached signature file) of
    // the publisher this program trusts; otherwise false with why.
    virtual bool verify(const QString &installerPath, const QString &signaturePath, QString *why) = 0;
    // Starts the installer by its full path as a detached program without arguments.
    virtual bool startDetached(const QString &installerPath, QString *why) = 0;
};

// The Linux launcher: the signature is an OpenPGP detached signature checked with gpgv
// against the publisher's keyring (GpgvSignatureCheck); the installer is made executable for its owner and
// started detached in its own folder.
class SystemInstallerLauncher : public InstallerLauncher
{
public:
    // keyringPath: the publisher's public keys. runner (not owned) runs gpgv.
    SystemInstallerLauncher(QString keyringPath, ProcessRunner *runner);

    // The publisher's keyring (GpgvSignatureCheck::publisherKeyringPath).
    static QString defaultKeyringPath();

    bool verify(const QString &installerPath, const QString &signaturePath, QString *why) override;
    bool startDetached(const QString &installerPath, QString *why) override;

private:
    GpgvSignatureCheck signatureCheck;
};
