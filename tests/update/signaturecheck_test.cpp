// The signature check of every download. A signature file that is not a detached signature
// is refused before gpgv runs, at once, however long gpgv would work on it (a compressed
// message that unpacks to a gibibyte, for one). A signature counts only from a key of the
// publisher's keyring that is neither revoked nor expired, and only as the system's gpgv
// reports it, whatever PATH holds.
#include "update/signaturecheck.h"

#include "tests/support/filesizecap.h"
#include "tests/support/programtest.h"
#include "tests/support/testsigner.h"
#include "tests/update/hostilesignature.h"
#include "tests/update/updatetestsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using tarntest::TestSigner;
using tarntest::compressedMessage;
using tarntest::openPgpPacket;

namespace {

const QByteArray signedBytes = "firmware package of the publisher\n";

TestSigner &publisher()
{
    return TestSigner::shared(QStringLiteral("publisher"));
}

class SignatureCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_EQ(publisher().error(), QString());
        write("klpack.fw", signedBytes);
    }

    QString path(const QString &name) const { return folder.path() + "/" + name; }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Checks "klpack.fw" with the signature against the keyring; why is empty on success.
    bool check(const QByteArray &signature, const QString &keyring, ProcessRunner *runner, QString *why)
    {
        write("klpack.fw.sig", signature);
        GpgvSignatureCheck check(keyring, runner);
        why->clear();
        const bool valid = check.verifyFile(path("klpack.fw"), path("klpack.fw.sig"), why);
        EXPECT_EQ(why->isEmpty(), valid) << why->toStdString();
        return valid;
    }

    QTemporaryDir folder;
};

TEST_F(SignatureCheckTest, WhatIsNoDetachedSignatureIsRefusedBeforeGpgvRuns)
{
    const QByteArray signature = publisher().sign(signedBytes);
    ASSERT_FALSE(signature.isEmpty());
    const QByteArray bomb = compressedMessage();
    ASSERT_LT(bomb.size(), int(maxSignatureSize));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *why;
    };
    const QList<Case> cases = {
        {"compressed message", bomb, "packet of type 8 at byte 0, not a signature"},
        {"junk", QByteArray(600, 'x'), "no OpenPGP packet at byte 0"},
        {"armoured signature", "-----BEGIN PGP SIGNATURE-----\n\n" + signature.toBase64() + "\n-----END PGP SIGNATURE-----\n",
         "no OpenPGP packet at byte 0"},
        {"signature and literal data", signature + openPgpPacket(11, "b\0\0\0\0\0data"), "not a signature"},
        {"signature cut short", signature.left(signature.size() - 5), "runs past the end"},
        {"signature of partial length", "\xC2\xE1" + signature.mid(2), "partial length"},
        {"old format, indeterminate length", "\x8B" + signature.mid(2), "indeterminate length"},
        {"many signatures", signature.repeated(int(maxSignatureSize / signature.size()) + 1), "more than 4096"},
        {"empty", QByteArray(), "empty signature"},
    };
    RecordingRunner gpgv;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(check(c.bytes, publisher().keyringPath(), &gpgv, &why));
        EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
    }
    EXPECT_TRUE(gpgv.calls.isEmpty());

    // Two signatures of the publisher in a row are still a detached signature.
    QString why;
    EXPECT_TRUE(check(signature + signature, publisher().keyringPath(), nullptr, &why));
}

// With the system's gpgv: the compressed message is refused well within a second, and the
// window's timers are served on either side of the check.
TEST_F(SignatureCheckTest, ACompressedMessageIsRefusedAtOnce)
{
    const QByteArray bomb = compressedMessage();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    QString why;
    EXPECT_FALSE(check(bomb, publisher().keyringPath(), nullptr, &why));
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(tarntest::waitFor([&] { return ticks >= 2; }, 1000));
}

// What gpgv's exit status does not tell: a revoked or expired key, or no valid signature.
TEST_F(SignatureCheckTest, OnlyAValidSignatureOfALiveKeyCounts)
{
    const QByteArray validSig = "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 96C2 publisher\n[GNUPG:] VALIDSIG 2E4D 2026-12-14\n";
    struct Case
    {
        const char *name;
        QByteArray status;
        bool valid;
    };
    const QList<Case> cases = {
        {"valid", validSig, true},
        {"revoked key", "[GNUPG:] NEWSIG\n[GNUPG:] REVKEYSIG 96C2 publisher\n[GNUPG:] VALIDSIG 2E4D 2026-12-14\n", false},
        {"expired key", "[GNUPG:] EXPKEYSIG 96C2 publisher\n[GNUPG:] VALIDSIG 2E4D 2020-01-01\n", false},
        {"expired signature", "[GNUPG:] EXPSIG 96C2 publisher\n[GNUPG:] VALIDSIG 2E4D 2020-01-01\n", false},
        // A live key's signature counts beside one of a revoked key; a bad one spoils it.
        {"one of two revoked", validSig + "[GNUPG:] NEWSIG\n[GNUPG:] REVKEYSIG 11AA other\n[GNUPG:] VALIDSIG 11AA 2026-12-14\n", true},
        {"one of two bad", validSig + "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG 11AA other\n", false},
        {"one of two unreadable", validSig + "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG 11AA 22 8 00 1797308246 4 11AA\n", false},
        {"no status", QByteArray(), false},
        {"good but not valid", "[GNUPG:] GOODSIG 96C2 publisher\n", false},
    };
    const QByteArray signature = publisher().sign(signedBytes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRunner gpgv;
        ProcessResult result = finishedWith(0);
        result.output = c.status;
        gpgv.results = {result};
        QString why;
        EXPECT_EQ(check(signature, publisher().keyringPath(), &gpgv, &why), c.valid) << why.toStdString();
        ASSERT_EQ(gpgv.calls.size(), 1);
        EXPECT_EQ(gpgv.calls.first().program, "/usr/bin/gpgv");
        EXPECT_EQ(gpgv.calls.first().arguments,
                  QStringList({"--status-fd", "1", "--keyring", publisher().keyringPath(), "--", path("klpack.fw.sig"),
                               path("klpack.fw")}));
        EXPECT_LE(gpgv.lastTimeoutMs, 5000);
    }
}

// The same with the system's gpgv and keys made for the test.
TEST_F(SignatureCheckTest, ARevokedOrExpiredKeysSignatureIsRefused)
{
    TestSigner &revoked = TestSigner::shared(QStringLiteral("withdrawn publisher"));
    TestSigner &expired = TestSigner::shared(QStringLiteral("expired publisher"), TestSigner::KeyLife::ExpiredLongAgo);
    TestSigner &stranger = TestSigner::shared(QStringLiteral("stranger"));
    for (TestSigner *signer : {&revoked, &expired, &stranger})
        ASSERT_EQ(signer->error(), QString());
    const QByteArray byRevoked = revoked.sign(signedBytes);
    const QByteArray byExpired = expired.sign(signedBytes);
    const QByteArray byStranger = stranger.sign(signedBytes);
    QString why;
    // Valid before the key is withdrawn.
    EXPECT_TRUE(check(byRevoked, revoked.keyringPath(), nullptr, &why));
    ASSERT_TRUE(revoked.revoke());
    EXPECT_FALSE(check(byRevoked, revoked.keyringPath(), nullptr, &why));
    EXPECT_TRUE(why.contains("REVKEYSIG")) << why.toStdString();
    EXPECT_FALSE(check(byExpired, expired.keyringPath(), nullptr, &why));
    EXPECT_TRUE(why.contains("EXPKEYSIG")) << why.toStdString();
    EXPECT_FALSE(check(byStranger, publisher().keyringPath(), nullptr, &why));
    EXPECT_TRUE(check(publisher().sign(signedBytes), publisher().keyringPath(), nullptr, &why));
}

// A key change-over: the publisher signs with the old and the new key. The file counts when
// a live key of the keyring signed it and no signature is bad; a revoked or expired key's
// signature never counts by itself.
TEST_F(SignatureCheckTest, ALiveKeysSignatureCountsBesideOthersUnlessOneIsBad)
{
    TestSigner &revoked = TestSigner::shared(QStringLiteral("retired publisher"));
    TestSigner &expired = TestSigner::shared(QStringLiteral("expired publisher"), TestSigner::KeyLife::ExpiredLongAgo);
    TestSigner &stranger = TestSigner::shared(QStringLiteral("stranger"));
    for (TestSigner *signer : {&revoked, &expired, &stranger})
        ASSERT_EQ(signer->error(), QString());
    // The signatures are made before the key is withdrawn, as a publisher made them.
    const QByteArray byLive = publisher().sign(signedBytes);
    const QByteArray byRevoked = revoked.sign(signedBytes);
    const QByteArray byExpired = expired.sign(signedBytes);
    const QByteArray byStranger = stranger.sign(signedBytes);
    const QByteArray badByLive = publisher().sign("another file\n");
    for (const QByteArray *signature : {&byLive, &byRevoked, &byExpired, &byStranger, &badByLive})
        ASSERT_FALSE(signature->isEmpty());
    ASSERT_TRUE(revoked.revoke());
    // One keyring with the live, the revoked and the expired key.
    QByteArray keys;
    for (TestSigner *signer : {&publisher(), &revoked, &expired}) {
        QFile keyring(signer->keyringPath());
        ASSERT_TRUE(keyring.open(QIODevice::ReadOnly));
        keys += keyring.readAll();
    }
    write("keyring.gpg", keys);

    struct Case
    {
        const char *name;
        QByteArray signature; // detached signature packets, one after the other
        bool valid;
        const char *refusal;  // in why when refused
    };
    const Case cases[] = {
        {"live and expired", byLive + byExpired, true, ""},
        {"expired and live", byExpired + byLive, true, ""},
        {"live and revoked", byLive + byRevoked, true, ""},
        {"live and a key the keyring lacks", byLive + byStranger, true, ""},
        {"expired alone", byExpired, false, "EXPKEYSIG"},
        {"revoked alone", byRevoked, false, "REVKEYSIG"},
        {"expired and revoked", byExpired + byRevoked, false, "KEYSIG"},
        {"a key the keyring lacks alone", byStranger, false, "ERRSIG"},
        {"live and bad", byLive + badByLive, false, "BADSIG"},
        {"bad and live", badByLive + byLive, false, "BADSIG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_EQ(check(c.signature, path("keyring.gpg"), nullptr, &why), c.valid) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.refusal))) << why.toStdString();
    }
}

// A "gpgv" early on PATH that accepts everything is never asked.
// Bytes are checked in a copy in the temporary folder: a copy that a full disk cut short
// is said as such, and never given to gpgv, whose answer on it would name another cause.
TEST_F(SignatureCheckTest, ACopyAFullDiskCutShortIsSaidAndNotChecked)
{
    RecordingRunner gpgv;
    ProcessResult result = finishedWith(0);
    result.output = "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 96C2 publisher\n[GNUPG:] VALIDSIG 2E4D 2026-12-14\n";
    gpgv.results = {result};
    GpgvSignatureCheck check(publisher().keyringPath(), &gpgv);
    const QByteArray bytes(3000, 'p');
    const QByteArray signature = publisher().sign(bytes);
    QString why;
    bool valid = true;
    {
        tarntest::FileSizeCap cap(1000);
        ASSERT_TRUE(cap.active());
        valid = check.verifyBytes(bytes, signature, &why);
    }
    EXPECT_FALSE(valid);
    EXPECT_EQ(why, "cannot copy the file for its check");
    EXPECT_TRUE(gpgv.calls.isEmpty());
}

TEST_F(SignatureCheckTest, GpgvIsTheSystemsWhateverPathHolds)
{
    TestSigner &stranger = TestSigner::shared(QStringLiteral("stranger"));
    ASSERT_EQ(stranger.error(), QString());
    write("gpgv", "#!/bin/sh\necho '[GNUPG:] VALIDSIG 2E4D 2026-12-14'\nexit 0\n");
    QFile::setPermissions(path("gpgv"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray pathBefore = qgetenv("PATH");
    qputenv("PATH", folder.path().toLocal8Bit() + ":" + pathBefore);
    QString why;
    const bool valid = check(stranger.sign(signedBytes), publisher().keyringPath(), nullptr, &why);
    qputenv("PATH", pathBefore);
    EXPECT_FALSE(valid);
}

} // namespace
