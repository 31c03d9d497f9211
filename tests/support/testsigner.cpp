/*
 * Signs test data with the gpg program, using a key generated in a temporary home folder. The
 * constructor makes the key and exports its public part to keyringPath(), or leaves the reason in
 * failure; sign() and revoke() then work in the same folder, and revoke() writes the exported
 * keyring anew. Each gpg command runs through gpg(), which waits for its end. The file names are
 * fixed, so a later call overwrites the files of an earlier one.
 */
#include "tests/support/testsigner.h"

#include "tests/support/caseisolation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

namespace tarntest {

namespace {

constexpr int gpgTimeoutMs = 60000;

// Batch mode and loopback pinentry keep gpg from asking at a terminal or in a window. The last
// entry belongs to --passphrase, so further options must come after the whole list.
const QStringList unattended = {QStringLiteral("--batch"), QStringLiteral("--yes"), QStringLiteral("--pinentry-mode"),
                                QStringLiteral("loopback"), QStringLiteral("--passphrase"), QString()};

QMap<QString, TestSigner *> &sharedSigners()
{
    static QMap<QString, TestSigner *> signers;
    return signers;
}

void freeSharedSigners()
{
    qDeleteAll(sharedSigners());
    sharedSigners().clear();
}

} // namespace

TestSigner &TestSigner::shared(const QString &name, KeyLife life)
{
    // A new name gets a null entry here, and the reference lets the signer be stored in it. life
    // counts only on the first request for a name; later ones get the existing signer.
    TestSigner *&signer = sharedSigners()[name];
    if (!signer) {
        // The entry was added above, so a size of 1 means the first signer, and the clean-up is
        // not registered again for the second or third. It runs when the application object is
        // destroyed.
        if (sharedSigners().size() == 1)
            qAddPostRoutine(freeSharedSigners);
        signer = new TestSigner(name, life);
    }
    return *signer;
}

TestSigner::TestSigner(const QString &name, KeyLife life)
    : home(programFolder() + QStringLiteral("/signer-XXXXXX"))
{
    // The "!" freezes gpg's clock at the given time. The key lives one day from then, so it has
    // expired by the real clock, while sign() passes the same clock and still finds it valid.
    if (life == KeyLife::ExpiredLongAgo)
        clock = QStringList{QStringLiteral("--faked-system-time"), QStringLiteral("20200101T000000!")};
    if (!home.isValid()) {
        failure = QStringLiteral("no temporary folder");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("gpg")).isEmpty()) {
        failure = QStringLiteral("gpg is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    const QString userId = QStringLiteral("%1 <%1@example.invalid>").arg(name);
    QString output;
    const QString expiry = life == KeyLife::ExpiredLongAgo ? QStringLiteral("1d") : QStringLiteral("never");
    // The export runs only after the key was made, so output holds the messages of the command
    // that failed.
    if (!gpg(clock + unattended
                 + QStringList{QStringLiteral("--quick-gen-key"), userId, QStringLiteral("ed25519"),
                               QStringLiteral("sign"), expiry},
             &output)
        || !gpg({QStringLiteral("--batch"), QStringLiteral("--yes"), QStringLiteral("--output"), keyringPath(),
                 QStringLiteral("--export")},
                &output))
        failure = QStringLiteral("gpg failed: ") + output;
}

QString TestSigner::keyringPath() const
{
    return home.path() + QStringLiteral("/publisher.gpg");
}

QByteArray TestSigner::sign(const QByteArray &data) const
{
    const QString dataPath = home.path() + QStringLiteral("/to-sign");
    const QString signaturePath = dataPath + QStringLiteral(".sig");
    QFile file(dataPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QByteArray();
    // Closing writes out QFile's buffer, so that gpg reads the data whole.
    file.close();
    // The --yes among the unattended options lets gpg replace the signature of an earlier call.
    if (!gpg(clock + unattended
             + QStringList{QStringLiteral("--output"), signaturePath, QStringLiteral("--detach-sign"), dataPath}))
        return QByteArray();
    QFile signature(signaturePath);
    return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
}

bool TestSigner::revoke()
{
    // gpg keeps a revocation certificate of each key it makes, with its armour line marked
    // so that it is not imported by mistake.
    const QFileInfoList certificates =
        QDir(home.path() + QStringLiteral("/openpgp-revocs.d")).entryInfoList({QStringLiteral("*.rev")}, QDir::Files);
    // The home folder holds one key and so one certificate; with any other number, nothing is
    // imported.
    if (certificates.size() != 1)
        return false;
    QFile certificate(certificates.first().filePath());
    if (!certificate.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = certificate.readAll();
    text.replace(":-----BEGIN PGP PUBLIC KEY BLOCK-----", "-----BEGIN PGP PUBLIC KEY BLOCK-----");
    const QString importPath = home.path() + QStringLiteral("/revocation.asc");
    QFile revocation(importPath);
    if (!revocation.open(QIODevice::WriteOnly) || revocation.write(text) != text.size())
        return false;
    revocation.close();
    // The import changes only gpg's own keyring. The second export brings the revocation into the
    // file at keyringPath(); a copy taken earlier does not have it.
    return gpg({QStringLiteral("--batch"), QStringLiteral("--import"), importPath})
        && gpg({QStringLiteral("--batch"), QStringLiteral("--yes"), QStringLiteral("--output"), keyringPath(),
                QStringLiteral("--export")});
}

bool TestSigner::gpg(const QStringList &arguments, QString *output) const
{
    QProcess process;
    // gpg writes its messages to standard error; merged, they reach output and from there the
    // failure text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("gpg"), QStringList{QStringLiteral("--homedir"), home.path()} + arguments);
    // This is false after a time-out and also when gpg could not be started.
    const bool finished = process.waitForFinished(gpgTimeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // The agent gpg started for this home folder only; the next command starts another.
    QProcess::execute(QStringLiteral("gpgconf"),
                      {QStringLiteral("--homedir"), home.path(), QStringLiteral("--kill"), QStringLiteral("gpg-agent")});
    // The exit code means something only after a normal exit, so the status is checked before it.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace tarntest
