#pragma once
// An OpenPGP signing key made with gpg when a test needs it, in a home folder of its own:
// the public keyring that gpgv checks against, and detached signatures made with the key.
// Key generation takes a moment: shared() keeps one signer per name for the whole test
// program. A signer stops its gpg agent when it goes.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tarntest {

class TestSigner
{
public:
    // Generates an ed25519 signing key for the user id "<name> <name@example.invalid>".
    explicit TestSigner(const QString &name);
    ~TestSigner();
    TestSigner(const TestSigner &) = delete;
    TestSigner &operator=(const TestSigner &) = delete;

    // The signer of that name for the whole test program, made at the first call; freed
    // when the application object goes.
    static TestSigner &shared(const QString &name);

    // Empty when the key is ready; otherwise what failed (gpg missing, for one).
    QString error() const { return failure; }
    // The key's public keyring, for gpgv's --keyring.
    QString keyringPath() const;
    // A detached binary signature over data; empty when signing failed.
    QByteArray sign(const QByteArray &data) const;

private:
    bool gpg(const QStringList &arguments, QString *output = nullptr) const;

    QTemporaryDir home;
    QString failure;
};

} // namespace tarntest
