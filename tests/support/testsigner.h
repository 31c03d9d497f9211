#pragma once
// An OpenPGP signing key made with gpg when a test needs it, in a home folder of its own:
// the public keyring that gpgv checks against, and detached signatures made with the key.
// Key generation takes a moment: shared() keeps one signer per name for the whole test
// program, in the program's folder (programFolder()). gpg's agent runs only while a gpg
// command does, so that a test program that ends in any way (killed at a time-out too)
// leaves none running. A key can be made expired long ago (made and used on a day in 2020,
// valid for that day only), or revoked later.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarntest {

class TestSigner
{
public:
    enum class KeyLife {
        Lasting,        // never expires
        ExpiredLongAgo  // made, used and expired on 2020-01-01
    };

    // Generates an ed25519 signing key for the user id "<name> <name@example.invalid>".
    explicit TestSigner(const QString &name, KeyLife life = KeyLife::Lasting);
    TestSigner(const TestSigner &) = delete;
    TestSigner &operator=(const TestSigner &) = delete;

    // The signer of that name for the whole test program, made at the first call; freed
    // when the application object goes.
    static TestSigner &shared(const QString &name, KeyLife life = KeyLife::Lasting);

    // Empty when the key is ready; otherwise what failed (gpg missing, for one).
    QString error() const { return failure; }
    // The key's public keyring, for gpgv's --keyring.
    QString keyringPath() const;
    // A detached binary signature over data; empty when signing failed.
    QByteArray sign(const QByteArray &data) const;
    // Publishes the key's revocation in its keyring, as a publisher withdraws a key: the key
    // stays in the keyring, revoked. False when gpg failed.
    bool revoke();

private:
    bool gpg(const QStringList &arguments, QString *output = nullptr) const;

    QTemporaryDir home;
    QString failure;
    QStringList clock; // gpg's options for the key's own time, if it lives in the past
};

} // namespace tarntest
