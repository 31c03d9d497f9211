// The firmware stretch of the user's road: Tarn logs in to a simulated unit with older
// firmware, finds a newer image in its application-data folder, programs it after the
// user's yes, has it activated, finds the restarted unit again and logs in to it, now with
// the new version. Without "-noswupgr" the firmware version still decides the status poll.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/approadtest.h"
#include "tests/statemachine/statuspollbound.h"
#include "tests/support/testsigner.h"
#include "update/firmwareimage.h"
#include "update/signaturecheck.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QState>
#include <QStateMachine>
#include <QTest>

#include <memory>

namespace {

using approad::activeState;

const QString unitMac = QStringLiteral("02:AB:00:00:00:5F");

class SwUpdateRoadTest : public AppRoadTest
{
protected:
    void SetUp() override
    {
        AppRoadTest::SetUp();
        ASSERT_EQ(publisher().error(), QString());
        GpgvSignatureCheck::setPublisherKeyringPath(publisher().keyringPath());
    }
    void TearDown() override
    {
        // The data folder is the test program's for all its tests: a later login must not
        // find this firmware and take the update road.
        for (const QString &name : {"std_VersionInfo.txt", "std_VersionInfo.txt.sig", "std_KL.bin"}) {
            if (!applDataDir.isEmpty())
                QFile::remove(applDataDir + "/" + name);
        }
        app.reset();
        boxes.reset();
        GpgvSignatureCheck::setPublisherKeyringPath(QString());
        AppRoadTest::TearDown();
    }

    static tarntest::TestSigner &publisher() { return tarntest::TestSigner::shared(QStringLiteral("publisher")); }

    static QByteArray firmware(int size)
    {
        QByteArray bytes(size, '\0');
        QRandomGenerator generator(27);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        const QByteArray marker("\0KL-1.6.5\0", 10);
        bytes.replace(size / 2, marker.size(), marker);
        return bytes;
    }

    // Once the program waits for a selection and has found the unit, selects it.
    static bool selectWhenFound(UnitSession &session, const QString &mac)
    {
        if (!QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000)
            || !QTest::qWaitFor([&] { return session.dialerList.contains(mac); }, 15000))
            return false;
        QString selected = mac;
        session.macAddressSelected(selected);
        return true;
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // A unit with firmware 1.6.3 that restarts 300 ms after its activation, and the program,
    // whose boxes are answered with Yes. Once the program waits for the unit, `image` waits
    // in the application-data folder as the online check would have left it, and each entry
    // of the update is counted. Nothing answers on the download port, so the start-up's
    // online check fails at once and leaves the firmware files alone.
    bool startRoad(const QByteArray &image)
    {
        TarnConfig::setDownloadHost(QStringLiteral("127.0.0.1:9"));
        unit = startUnit(95, {"--serial", "KL0000095", "--mac", unitMac, "--swversion", "1.6.3"});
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
        const QByteArray versionFile = "KL.bin:version=KL-1.6.5:" + md5Hex(image).toLatin1();
        if (!write(session.applDataDir + "/std_VersionInfo.txt", versionFile)
            || !write(session.applDataDir + "/std_VersionInfo.txt.sig", publisher().sign(versionFile))
            || !write(session.applDataDir + "/std_KL.bin", image))
            return false;
        QState *update = session.stateMachine->findChild<QState *>("DoSwUpdate");
        if (!update)
            return false;
        QObject::connect(update, &QState::entered, [this] { ++updates; });
        return QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000);
    }

    SimUnitProcess *unit = nullptr;
    QString applDataDir;
    std::unique_ptr<BoxRecorder> boxes;
    std::unique_ptr<TarnApp> app;
    int updates = 0;
};

TEST_F(SwUpdateRoadTest, AUnitIsUpdatedAndLoggedInToAgainWithTheNewVersion)
{
    const QByteArray image = firmware(128 * 1024);
    ASSERT_TRUE(startRoad(image));
    UnitSession &session = *app->session;

    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates == 1; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 20000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK), 512);
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_ACTIVATE_IMG), 1);
    ASSERT_TRUE(unit->command("upd image"));
    EXPECT_TRUE(unit->unparsedLines().contains(QStringLiteral("updimage 131072 %1 1.6.5").arg(md5Hex(image))));
    QStringList titles;
    for (const auto &request : boxes->requests)
        titles << request.title;
    EXPECT_EQ(titles, QStringList({"Software update !", "CRC OK"}));

    // The restarted unit is found again and logged in to; its new version is not offered
    // again and the editing begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
    mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "KL_EditSettings"; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(session.klSwVersion, 10605);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(boxes->requests.size(), 2);
}

TEST_F(SwUpdateRoadTest, WithoutAnUpdateCheckAUnitWithNewFirmwareIsPolledByKeyAndValue)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:60");
    SimUnitProcess *started = startUnit(96, {"--serial", "KL0000096", "--mac", mac, "--swversion", "1.6.3"});
    ASSERT_NE(started, nullptr);
    SimUnitProcess &unit = *started;
    TarnApp app({"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(selectWhenFound(session, mac)) << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "KL_EditSettings"; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(session.klSwVersion, 10603);
    // Two cycles of the four key/value requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_ALL_STATUS, ALLSTAT_COUNTERS_GET) >= 2; },
                                2 * tarntest::pollBoundMs(4)));
    EXPECT_EQ(unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET), 0);
}

// Under X11 the main window is often not yet the active one when the update begins: the
// progress window is then placed by the main window instead of not being shown at all.
TEST_F(SwUpdateRoadTest, TheProgressWindowShowsWhenNoWindowIsActive)
{
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    UnitSession &session = *app->session;
    QWidget *mainWindow = app->window.get();
    ASSERT_TRUE(mainWindow->isVisible());

    QString shownTitle;
    int shownWidth = 0;
    QObject::connect(session.stateMachine->findChild<QState *>("DoSwUpdate"), &QState::entered, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressBar *>(widget) && widget->isVisible()) {
                shownTitle = widget->windowTitle();
                shownWidth = widget->width();
            }
        }
    });
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates == 1; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(shownTitle, "Update software ...");
    EXPECT_EQ(shownWidth, mainWindow->width() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 20000))
        << "stuck in " << activeState(session).toStdString();
}

} // namespace
