/*
 * Sets up and clears away a firmware update against a simulated unit. SetUp points the signature
 * check at the test publisher's keyring, and startRoad signs the version file with that same
 * publisher. The program must reach WaitSelectKLN before the files are written, because their
 * folder is read from its session. That folder is kept in a member so that TearDown can remove the
 * files again.
 */
#include "tests/app/swupdateroad.h"

#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "session/unitsession.h"
#include "tests/support/testsigner.h"
#include "update/firmwareimage.h"
#include "update/signaturecheck.h"

#include <QFile>
#include <QRandomGenerator>
#include <QState>
#include <QStateMachine>
#include <QTest>

namespace {

using approad::activeState;

tarntest::TestSigner &publisher()
{
    return tarntest::TestSigner::shared(QStringLiteral("publisher"));
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

const QString SwUpdateRoadTest::unitMac = QStringLiteral("02:AB:00:00:00:5F");

void SwUpdateRoadTest::SetUp()
{
    AppRoadTest::SetUp();
    ASSERT_EQ(publisher().error(), QString());
    GpgvSignatureCheck::setPublisherKeyringPath(publisher().keyringPath());
}

bool SwUpdateRoadTest::takeHttpPort()
{
    httpPort = approad::freeHttpPort();
    if (httpPort == 0)
        return false;
    TarnConfig::setHttpPort(httpPort);
    return true;
}

void SwUpdateRoadTest::TearDown()
{
    // The data folder is the test program's for all its tests: a later login must not
    // find this firmware and take the update road.
    for (const char *name : {"std_VersionInfo.txt", "std_VersionInfo.txt.sig", "std_KL.bin"}) {
        // Still empty when startRoad ended before the session gave its folder; the paths would
        // then point into the root directory.
        if (!applDataDir.isEmpty())
            QFile::remove(applDataDir + "/" + QLatin1String(name));
    }
    app.reset();
    boxes.reset();
    GpgvSignatureCheck::setPublisherKeyringPath(QString());
    AppRoadTest::TearDown();
}

// The fixed seed gives the same bytes, and so the same MD5, on each run. The marker needs its
// explicit length of 10, as it begins with a NUL; it overwrites as many bytes, so 16384 bytes stay
// 16384, with the marker at 8192.
QByteArray SwUpdateRoadTest::firmware(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(27);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    const QByteArray marker("\0KL-1.6.5\0", 10);
    bytes.replace(size / 2, marker.size(), marker);
    return bytes;
}

bool SwUpdateRoadTest::startRoad(const QByteArray &image, const QStringList &unitOptions)
{
    TarnConfig::setDownloadHost(QStringLiteral("127.0.0.1:9"));
    unit = startUnit(95, QStringList{"--serial", "KL0000095", "--mac", unitMac, "--swversion", "1.6.3"} + unitOptions);
    if (!unit || !unit->command("reboottime 300"))
        return false;
    boxes = std::make_unique<BoxRecorder>(QMessageBox::Yes);
    app = std::make_unique<TarnApp>(QStringList{"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app->session;
    if (!QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000)) {
        ADD_FAILURE() << "stuck in " << activeState(session).toStdString();
        return false;
    }
    applDataDir = session.applDataDir;
    // The version must match the marker from firmware(), and the MD5 covers the image exactly as
    // written below.
    const QByteArray versionFile = "KL.bin:version=KL-1.6.5:" + md5Hex(image).toLatin1();
    if (!write(session.applDataDir + "/std_VersionInfo.txt", versionFile)
        || !write(session.applDataDir + "/std_VersionInfo.txt.sig", publisher().sign(versionFile))
        || !write(session.applDataDir + "/std_KL.bin", image))
        return false;
    QState *update = session.stateMachine->findChild<QState *>("DoSwUpdate");
    if (!update)
        return false;
    // Connected before a test selects the unit, so the first entry is counted.
    QObject::connect(update, &QState::entered, [this] { ++updates; });
    return QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000);
}
