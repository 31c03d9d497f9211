/*
 * Checks the signature check and the start of an installer in SystemInstallerLauncher, with real
 * files in a temporary folder. SetUp() writes a keyring, an installer and a signature that belong
 * together, and a test then spoils one of them. Most checks run the real gpgv through
 * SystemProcessRunner; a RecordingRunner takes its place where the command line or a failed start
 * matters. The start itself is tested with a small shell script.
 */
#include "update/installerlauncher.h"

#include "platform/process/processrunner.h"
#include "tests/support/programtest.h"
#include "tests/update/updatetestsupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A test publisher's public key and its detached signature over `signedBytes`, made once
// with gpg (ed25519, dated 2020-01-01).
const QByteArray publisherKeyring = QByteArray::fromBase64(
    "mDMEXgvhABYJKwYBBAHaRw8BAQdAAu0pqZIMx8KGdNgLfsiITAKTaX0Coqp5OOjMgZewtne0L1Rhcm4gdGVzdCBwdWJsaXNoZXIgPHB1Ymxp"
    "c2hlckBleGFtcGxlLmludmFsaWQ+iJAEExYIADgWIQSkHlIv/eGsnIB7jZrDGN9joLUWBAUCXgvhAAIbAwULCQgHAgYVCgkICwIEFgIDAQIe"
    "AQIXgAAKCRDDGN9joLUWBCIBAP0fgvbaEhkHdvM5MPAY2bMJYkx6gD7Lvhio11XEJtbttgEAxtvOIN0Gg6an3NEmCzsMC3pPRerqG5xLspJB"
    "Qq1qswY=");
const QByteArray signature = QByteArray::fromBase64(
    "iHUEABYIAB0WIQSkHlIv/eGsnIB7jZrDGN9joLUWBAUCXgvhAAAKCRDDGN9joLUWBIRKAPoDoKHhcNj17+2PiHJvJ612bLlzpt2y2DcMJ1ZO"
    "N6wjAAEApiLa6RIr3qJYLdqc3+6yrOWlUHLKjxKnUPw7J8biLAw=");
// The signature covers exactly these bytes, the newline included; a change here needs a new
// signature.
const QByteArray signedBytes = "installer of a newer Tarn\n";

class InstallerLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        write("keyring.gpg", publisherKeyring);
        write("Tarn.run", signedBytes);
        write("Tarn.run.sig", signature);
    }

    // Replaces a file of that name, so a test can overwrite what SetUp() wrote. The file is closed
    // on return, before another process reads or runs it.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    QString path(const QString &name) const { return folder.path() + "/" + name; }

    bool verify(const QString &keyring = QStringLiteral("keyring.gpg"))
    {
        SystemInstallerLauncher launcher(path(keyring), &runner);
        QString why;
        const bool valid = launcher.verify(path("Tarn.run"), path("Tarn.run.sig"), &why);
        // Each check also holds the launcher to a rule: a reason is given exactly when the
        // signature is not valid.
        EXPECT_EQ(why.isEmpty(), valid) << why.toStdString();
        return valid;
    }

    QTemporaryDir folder;
    // Launchers get a pointer to this runner, so it has to outlive them; those made inside a test
    // or in verify() end earlier.
    SystemProcessRunner runner;
};

TEST_F(InstallerLauncherTest, SignatureOfThePublisherIsValid)
{
    if (QStandardPaths::findExecutable("gpgv").isEmpty())
        GTEST_SKIP() << "gpgv is not installed";
    EXPECT_TRUE(verify());
}

TEST_F(InstallerLauncherTest, ChangedInstallerIsRefused)
{
    // Without gpgv the check would fail for that reason, and the test would pass without having
    // looked at the signature.
    if (QStandardPaths::findExecutable("gpgv").isEmpty())
        GTEST_SKIP() << "gpgv is not installed";
    write("Tarn.run", signedBytes + "appended");
    EXPECT_FALSE(verify());
}

TEST_F(InstallerLauncherTest, WithoutKeyringOrSignatureNothingIsValid)
{
    // No gpgv is needed here, since a missing one gives the same refusal.
    EXPECT_FALSE(verify("none.gpg"));
    write("keyring.gpg", "not a keyring");
    EXPECT_FALSE(verify());
    // The good keyring goes back first, so that the missing signature is the sole cause left.
    write("keyring.gpg", publisherKeyring);
    QFile::remove(path("Tarn.run.sig"));
    EXPECT_FALSE(verify());
}

TEST_F(InstallerLauncherTest, MissingGpgvIsNoValidSignature)
{
    RecordingRunner missing;
    // The one prepared result stands for a gpgv that could not be started; no process runs.
    missing.results = {failedToStart()};
    SystemInstallerLauncher launcher(path("keyring.gpg"), &missing);
    QString why;
    EXPECT_FALSE(launcher.verify(path("Tarn.run"), path("Tarn.run.sig"), &why));
    EXPECT_TRUE(why.startsWith("gpgv did not run")) << why.toStdString();
    ASSERT_EQ(missing.calls.size(), 1);
    EXPECT_EQ(missing.calls.first().program, "/usr/bin/gpgv");
    // "--status-fd 1" sends gpgv's status lines to standard output. "--" ends the options, so that
    // a path cannot be read as one, and the signature has to come before the file it covers.
    EXPECT_EQ(missing.calls.first().arguments, QStringList({"--status-fd", "1", "--keyring", path("keyring.gpg"), "--",
                                                            path("Tarn.run.sig"), path("Tarn.run")}));
}

// The script writes its argument count and working folder, as in "0:/tmp/x". The space in its name
// would show a path split into program and argument.
TEST_F(InstallerLauncherTest, StartsTheInstallerDetachedWithoutArguments)
{
    // The installer notes its arguments and folder; it was saved without the execute bit.
    const QString installer = write("My Installer.run", "#!/bin/sh\necho \"$#:$(pwd)\" > \"" + path("ran").toUtf8() + "\"\n");
    SystemInstallerLauncher launcher(path("keyring.gpg"), &runner);
    QString why;
    ASSERT_TRUE(launcher.startDetached(installer, &why)) << why.toStdString();
    // The shell creates the file before echo writes to it, so the wait is for content and not for
    // the file to exist.
    ASSERT_TRUE(tarntest::waitFor([&] { return QFile(path("ran")).size() > 0; }));
    QFile ran(path("ran"));
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // No arguments, and the installer's own folder as the working folder; trimmed() takes off
    // echo's newline.
    EXPECT_EQ(ran.readAll().trimmed(), ("0:" + folder.path()).toUtf8());
}

TEST_F(InstallerLauncherTest, MissingInstallerIsNotStarted)
{
    SystemInstallerLauncher launcher(path("keyring.gpg"), &runner);
    QString why;
    // The failure has to come back from the call itself, with a reason, as nobody waits for a
    // detached process.
    EXPECT_FALSE(launcher.startDetached(path("none.run"), &why));
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
