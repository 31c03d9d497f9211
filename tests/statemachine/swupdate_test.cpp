// The firmware check and update against a simulated unit: a whole 512 KiB image from the
// firmware check to the unit's restart with the new version and the login after it; lost
// answers sent again, refusals and a silent unit ending the update; and images that are
// never sent: without or with a wrong checksum, under an unusable variant, or downloaded
// after the check was left.
#include "tests/statemachine/swupdate_support.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "endpoint/klnbp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/doswupdate.h"
#include "update/crc16x25.h"
#include "update/firmwareimage.h"
#include "update/signaturecheck.h"
#include "tests/support/logcapture.h"
#include "tests/update/packagebuilder.h"
#include "tests/update/recordingversioncheck.h"
#include "update/onlineversioncheck.h"
#include "update/qvlkdownloadfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QUdpSocket>

#include <poll.h>

using namespace tarntest;

namespace {

const QString imagePath = QStringLiteral("/klx/KL-1.6.x/std/KL.bin");
const QString commFailure =
    QStringLiteral("Programming failed !|SW update failed due to communication error!");

// As long as the login and the firmware check may take: each of the login's three requests
// timed out, asked again and timed out once more, and the version file's signature checked
// within gpgv's limit. (The check's own request to the unit waits without a time-out.)
int loginBoundMs()
{
    const int request = 2 * TarnConfig::scaledMs(CheckLogin::respTimeoutMs) + TarnConfig::scaledMs(responseTimeout());
    return 3 * request + GpgvSignatureCheck::gpgvTimeoutMs;
}

// As long as one step of the update may take: its request sent as often as it may be, each
// under its time-out and followed by the check of the sockets and by the comparison of the
// unit (one request) before it goes again.
int updateStepBoundMs()
{
    const int longest = std::max({DoSwUpdate::eraseTimeoutMs, DoSwUpdate::blockTimeoutMs, DoSwUpdate::verifyTimeoutMs});
    return (DoSwUpdate::maxRetries + 1)
        * (TarnConfig::scaledMs(longest) + TarnConfig::scaledMs(DoSwUpdate::readyPollMs)
           + TarnConfig::scaledMs(responseTimeout()));
}

// The length and CRC fields of the verify request for the whole image: the standard
// CRC-16/X-25 low byte first.
QByteArray verifyFields(const QByteArray &image)
{
    quint16 crc = 0xFFFF;
    for (int at = 0; at < image.size(); at += 256) {
        const QByteArray block = image.mid(at, 256);
        crc = crc16X25Update(reinterpret_cast<const uint8_t *>(block.constData()), quint16(block.size()), crc);
    }
    crc = crc16X25Final(crc);
    QByteArray fields(6, '\0');
    for (int i = 0; i < 4; ++i)
        fields[i] = char(quint32(image.size()) >> (24 - 8 * i));
    fields[4] = char(crc >> 8);
    fields[5] = char(crc);
    return fields;
}

class SwUpdateStateTest : public SwUpdateTest
{
protected:
    // Room for a loaded machine: an answer must beat the block and check time-outs
    // (200 ms and 500 ms at this scale) unless a case drops it on purpose.
    SwUpdateStateTest() { scale = 0.1; }

    // For a case where every answer comes: a block's time-out of 1 s, which a loaded machine
    // keeps. At 0.1 a block answered after 200 ms was sent again and the update failed its check.
    static void answersNeverLate() { TarnConfig::setTimerScale(0.5); }

    void SetUp() override
    {
        SwUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(server.listen());
        TarnConfig::setDownloadHost(server.host());
        unit.moreArguments = QStringList{"--swversion", "1.6.3"};
        ASSERT_TRUE(startUnit(process, unit));
        ASSERT_TRUE(process.command("reboottime 100"));
        m.session->applDataDir = dataDir.path();
        ASSERT_TRUE(m.start());
    }

    // Logs in and waits until the machine has left the firmware check.
    bool loginAndCheck(const QString &until)
    {
        m.select(unit);
        return m.reach(until, loginBoundMs());
    }

    // Waits until `ended`, however many blocks the update sends: it fails only when a step
    // shows nothing new for longer than the step may take.
    bool updateEnds(const std::function<bool()> &ended)
    {
        int shown = -1;
        while (!ended()) {
            if (m.ui.statusLines.size() == shown)
                return false;
            shown = m.ui.statusLines.size();
            waitFor([&] { return ended() || m.ui.statusLines.size() != shown; }, updateStepBoundMs());
        }
        return true;
    }
    bool updateEndsIn(const QString &state)
    {
        return updateEnds([&] { return m.active() == state; });
    }
    bool updateFinishes()
    {
        return updateEnds([&] { return m.eventNames().contains(FinishedSwUpdate); });
    }

    // Leaves the editing of an earlier round for the selection, with nothing recorded.
    bool backToSelection()
    {
        if (m.active() == "KL_EditSettings")
            m.session->postMachineEvent(StartNewDiscover, true);
        if (!m.reach("WaitSelectKLN"))
            return false;
        m.events.clear();
        const bool unitReady = process.command("otheruser off"); // the earlier session's login flag
        process.clearFrames();
        return unitReady;
    }

    // Editing the unit, with no events, warnings or unit frames recorded before the next round.
    bool editingWithNothingRecorded()
    {
        m.events.clear();
        m.ui.warnings.clear();
        if (m.active() != "KL_EditSettings") {
            m.select(unit);
            if (!m.reach("KL_EditSettings"))
                return false;
        }
        process.clearFrames();
        return true;
    }

    // Logs in (no firmware files: the check lets the unit through) and sends the image.
    bool updateWith(const QByteArray &bytes)
    {
        m.select(unit);
        if (!m.reach("KL_EditSettings"))
            return false;
        process.clearFrames();
        return m.postImage(bytes, loopbackAddress(unit.host));
    }

    LoginUnit unit;
    SimUnitProcess process;
    FileServer server;
    SwUpdateMachine m;
};

TEST_F(SwUpdateStateTest, A512KiBImageReachesTheUnitWhichRestartsWithTheNewVersion)
{
    const QByteArray bytes = image(512 * 1024, "1.6.5");
    placeFiles("std", bytes, "1.6.5", md5Hex(bytes));
    m.ui.answers = {true, true};
    answersNeverLate();

    ASSERT_TRUE(loginAndCheck("DoSwUpdate"));
    ASSERT_TRUE(updateEndsIn("WaitSelectKLN")) << m.active().toStdString();
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, StartSwUpdate, StartNewDiscover}));
    ASSERT_EQ(m.ui.questions.size(), 2);
    EXPECT_EQ(m.ui.questions.at(0),
              "Software update !|A new software version \"KL-1.6.5\" for KL: \"Unit 20\" is available for update."
              "\n\nCurrent version \"1.6.3\"\n\nUpdate the sofware ?");
    EXPECT_EQ(m.ui.questions.at(1), "CRC OK|Programmed image CRC OK     \nActivate the new software ?");
    EXPECT_TRUE(m.ui.warnings.isEmpty());
    EXPECT_EQ(m.ui.reloads, 1);

    // Erase, 2048 blocks in order, the check of the whole and the activation.
    EXPECT_EQ(updateFrames(process, UPD_ERASE_IMG).size(), 1);
    const auto blocks = updateFrames(process, UPD_WRITE_BLK);
    ASSERT_EQ(blocks.size(), 2048);
    for (int i = 0; i < blocks.size(); i += 511) {
        const QByteArray &frame = blocks.at(i).bytes;
        ASSERT_EQ(frame.size(), 271);
        EXPECT_EQ((uchar(frame.at(8)) << 8) | uchar(frame.at(9)), i + 1);
        EXPECT_EQ(frame.mid(10, 256), bytes.mid(i * 256, 256));
    }
    const auto verify = updateFrames(process, UPD_VERIFY_CRC);
    ASSERT_EQ(verify.size(), 1);
    EXPECT_EQ(verify.first().bytes.mid(8, 6).toHex(), verifyFields(bytes).toHex());
    // (The report of the image also brings in every frame the unit reported before it.)
    EXPECT_EQ(unitImage(process), QStringList({"524288", md5Hex(bytes), "1.6.5"}));
    EXPECT_EQ(updateFrames(process, UPD_ACTIVATE_IMG).size(), 1);
    EXPECT_TRUE(m.ui.statusLines.contains("Program image block 2048 written"));
    EXPECT_TRUE(m.ui.statusLines.contains("Activate new software version ..."));

    // After its restart the unit is logged in to again and reports the new version: the
    // same image is not offered a second time.
    m.events.clear();
    m.ui.questions.clear();
    ASSERT_TRUE(waitFor([&] { return process.unparsedLines().contains("rebooted"); }, 5000));
    ASSERT_TRUE(loginAndCheck("KL_EditSettings"));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
    EXPECT_EQ(m.session->klSwVersion, 10605);
    EXPECT_TRUE(m.ui.questions.isEmpty());
}

// The image sizes at the block edges: packet lengths, block numbers and the verified length.
TEST_F(SwUpdateStateTest, BlocksFollowTheImageSize)
{
    struct Case
    {
        int size;
        QList<int> packetLengths;
    };
    const QList<Case> cases = {{0, {15}}, {1, {16}}, {256, {271}}, {257, {271, 16}}, {512, {271, 271}}};
    m.ui.answers = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        m.events.clear();
        const QByteArray bytes = image(std::max(c.size, 16), "9.9.9").left(c.size);
        if (m.active() != "KL_EditSettings")
            ASSERT_TRUE(updateWith(bytes));
        else {
            process.clearFrames();
            ASSERT_TRUE(m.postImage(bytes, loopbackAddress(unit.host)));
        }
        ASSERT_TRUE(updateFinishes());
        ASSERT_TRUE(m.reach("KL_EditSettings"));
        QList<int> lengths;
        for (const auto &frame : updateFrames(process, UPD_WRITE_BLK))
            lengths << frame.bytes.size();
        EXPECT_EQ(lengths, c.packetLengths);
        const auto verify = updateFrames(process, UPD_VERIFY_CRC);
        ASSERT_EQ(verify.size(), 1);
        EXPECT_EQ(verify.first().bytes.mid(8, 6).toHex(), verifyFields(bytes).toHex());
        // The user declined the activation: nothing more is sent.
        EXPECT_TRUE(updateFrames(process, UPD_ACTIVATE_IMG).isEmpty());
        EXPECT_EQ(unitImage(process).value(0), QString::number(c.size));
        EXPECT_EQ(m.ui.questions.last(), "CRC OK|Programmed image CRC OK     \nActivate the new software ?");
    }
}

// Lost answers and refusals of one block: sent again with the same bytes up to three
// times in all; the third failure in a row ends the update.
TEST_F(SwUpdateStateTest, AFailedBlockIsSentAgainAtMostTwice)
{
    struct Case
    {
        const char *name;
        QString command;
        int block;
        int sends; // of that block
        bool completes;
    };
    const QList<Case> cases = {
        {"one lost answer", "upd drop 2 1", 2, 2, true},
        {"two lost answers", "upd drop 2 2", 2, 3, true},
        {"three lost answers", "upd drop 2 3", 2, 3, false},
        {"two refusals", "nackat 6 2 2", 1, 3, true},
        {"three refusals", "nackat 6 2 3", 1, 3, false},
    };
    const QByteArray bytes = image(1000, "9.9.9");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m.events.clear();
        m.ui.warnings.clear();
        m.ui.statusLines.clear();
        if (m.active() != "KL_EditSettings") {
            m.select(unit);
            ASSERT_TRUE(m.reach("KL_EditSettings"));
        }
        process.clearFrames();
        ASSERT_TRUE(process.command(c.command));
        ASSERT_TRUE(m.postImage(bytes, loopbackAddress(unit.host)));
        ASSERT_TRUE(updateFinishes());
        ASSERT_TRUE(m.reach("KL_EditSettings"));

        QList<QByteArray> sends;
        for (const auto &frame : updateFrames(process, UPD_WRITE_BLK)) {
            if (frame.bytes.at(9) == c.block)
                sends << frame.bytes;
        }
        ASSERT_EQ(sends.size(), c.sends);
        for (const QByteArray &again : sends)
            EXPECT_EQ(again, sends.first());
        EXPECT_EQ(updateFrames(process, UPD_VERIFY_CRC).size(), c.completes ? 1 : 0);
        if (c.completes) {
            EXPECT_TRUE(m.ui.warnings.isEmpty());
            EXPECT_EQ(unitImage(process).value(1), md5Hex(bytes));
        } else {
            EXPECT_EQ(m.ui.warnings, QStringList{commFailure});
            EXPECT_EQ(m.ui.statusLines.last(), "Programming FAILED");
        }
        ASSERT_TRUE(process.command("upd drop 2 0"));
    }
}

// The unit's answer to a block is already waiting while the progress window is stepped,
// after a lost answer: the block is sent again from the time-out, with the endpoint's
// sockets made anew. The answer counts as the answer to that block, the last one included:
// every block goes once (the lost one twice), the check of the whole image once, with the
// image's CRC.
TEST_F(SwUpdateStateTest, AnAnswerWaitingWhileTheProgressIsShownCountsOnce)
{
    struct Case
    {
        const char *name;
        QString command;
        int lostBlock; // whose first answer the unit drops
    };
    const QList<Case> cases = {{"the last block's answer lost", "upd drop 4 1", 4},
                               {"a middle block's answer lost", "upd drop 2 1", 2}};
    const QByteArray bytes = image(1000, "9.9.9");
    const int blockCount = (bytes.size() + 255) / 256;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(editingWithNothingRecorded());
        ASSERT_TRUE(process.command(c.command));

        // Each step of the progress window waits until the unit's answer to the block just
        // sent lies on the endpoint's receiving socket; the step of the send whose answer
        // is lost lowers the bar unseen, so that the step of the send again is seen too.
        QList<int> steps;
        QList<QMetaObject::Connection> stepHooks;
        const QMetaObject::Connection hook = QObject::connect(m.doSwUpdate, &QState::entered, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *bar = qobject_cast<QProgressBar *>(widget);
                if (!bar || bar->property("answerAwaited").toBool())
                    continue;
                bar->setProperty("answerAwaited", true);
                stepHooks << QObject::connect(bar, &QProgressBar::valueChanged, [&, bar](int bytesSent) {
                    const int block = (bytesSent + 255) / 256;
                    steps << block;
                    if (block == c.lostBlock && steps.count(block) == 1) {
                        const QSignalBlocker unseen(bar);
                        bar->setValue(0);
                        return;
                    }
                    QUdpSocket *receiver = m.session->klnBp ? m.session->klnBp->bcstReceiver : nullptr;
                    ASSERT_NE(receiver, nullptr);
                    pollfd answer = {int(receiver->socketDescriptor()), POLLIN, 0};
                    ASSERT_EQ(::poll(&answer, 1, 5000), 1) << "no answer to block " << block;
                });
            }
        });
        ASSERT_TRUE(m.postImage(bytes, loopbackAddress(unit.host)));
        const bool ended = updateFinishes();
        QObject::disconnect(hook);
        for (const QMetaObject::Connection &stepHook : stepHooks)
            QObject::disconnect(stepHook);
        ASSERT_TRUE(ended);
        ASSERT_TRUE(m.reach("KL_EditSettings"));

        QList<int> sent;
        for (const auto &frame : updateFrames(process, UPD_WRITE_BLK))
            sent << ((uchar(frame.bytes.at(8)) << 8) | uchar(frame.bytes.at(9)));
        QList<int> expected;
        for (int block = 1; block <= blockCount; ++block) {
            expected << block;
            if (block == c.lostBlock)
                expected << block;
        }
        EXPECT_EQ(sent, expected);
        const auto verify = updateFrames(process, UPD_VERIFY_CRC);
        ASSERT_EQ(verify.size(), 1);
        EXPECT_EQ(verify.first().bytes.mid(8, 6).toHex(), verifyFields(bytes).toHex());
        EXPECT_TRUE(m.ui.warnings.isEmpty()) << m.ui.warnings.join(" / ").toStdString();
        EXPECT_EQ(m.ui.questions.last(), "CRC OK|Programmed image CRC OK     \nActivate the new software ?");
        EXPECT_EQ(unitImage(process).value(1), md5Hex(bytes));
    }
    ASSERT_TRUE(process.command("upd drop 2 0"));
}

// An answer that comes after its request's time-out: taken before the request is sent again,
// it answers that request, and the check of the sockets the time-out started sends nothing
// more; taken once the unit was asked again (for its fixed settings, compared before the
// request goes again), it answers nothing the update waits for, and the request goes again.
// Either way every block reaches the unit and the check of the whole image is answered.
TEST_F(SwUpdateStateTest, ALateOrDoubledAnswerNeverFailsTheUpdate)
{
    struct Case
    {
        const char *name;
        QStringList commands;
        bool answerAfterTimeOut; // the test gives the dropped answer once the time-out fired
        int erases;
        QList<int> blocks; // in the order sent
    };
    answersNeverLate();
    const QString held = QStringLiteral("late next %1 %2").arg(int(TP_SW_UPDATE));
    // After the late answer the unit answers each request no sooner than half the sockets'
    // check, so the two blocks and the image check still to come last longer than that check.
    const QString slowerThanTheCheck =
        QStringLiteral("delay %1").arg(TarnConfig::scaledMs(DoSwUpdate::readyPollMs) / 2);
    const QList<Case> cases = {
        {"a block's answer after its time-out", {"upd drop 2 1", slowerThanTheCheck}, true, 1, {1, 2, 3, 4}},
        {"a block's answer with the comparison before the block goes again", {held.arg(int(UPD_WRITE_BLK))}, false,
         1, {1, 1, 2, 3, 4}},
        {"the erase answer with the comparison before the erase goes again", {held.arg(int(UPD_ERASE_IMG))}, false,
         2, {1, 2, 3, 4}},
    };
    const QByteArray bytes = image(1000, "9.9.9");
    uint8_t writeOk[KLCP_MAX_PACKET_SIZE] = {};
    klcpBuildResponse(writeOk, RESP_UPD_WRITE_OK);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(editingWithNothingRecorded());
        for (const QString &command : c.commands)
            ASSERT_TRUE(process.command(command));
        LogCapture log;
        if (c.answerAfterTimeOut) {
            // Given right after the time-out's handling, before the sockets' check can run.
            log.whenLogged(QStringLiteral("klcpResponseTimeout"), [&] {
                QMetaObject::invokeMethod(
                    m.doSwUpdate,
                    [&] {
                        if (m.session->klnBp)
                            emit m.session->klnBp->sigResponseRcvd(writeOk);
                    },
                    Qt::QueuedConnection);
            });
        }
        ASSERT_TRUE(m.postImage(bytes, loopbackAddress(unit.host)));
        ASSERT_TRUE(updateFinishes());
        ASSERT_TRUE(m.reach("KL_EditSettings"));

        EXPECT_EQ(updateFrames(process, UPD_ERASE_IMG).size(), c.erases);
        QList<int> sent;
        for (const auto &frame : updateFrames(process, UPD_WRITE_BLK))
            sent << ((uchar(frame.bytes.at(8)) << 8) | uchar(frame.bytes.at(9)));
        EXPECT_EQ(sent, c.blocks);
        EXPECT_EQ(updateFrames(process, UPD_VERIFY_CRC).size(), 1);
        EXPECT_TRUE(m.ui.warnings.isEmpty()) << m.ui.warnings.join(" / ").toStdString();
        EXPECT_EQ(m.ui.questions.value(m.ui.questions.size() - 1),
                  "CRC OK|Programmed image CRC OK     \nActivate the new software ?");
        EXPECT_EQ(unitImage(process).value(1), md5Hex(bytes));
        // A time-out ends the permit: what follows it goes once the unit is compared again,
        // never into the gate's refusal.
        EXPECT_FALSE(log.contains(QtCriticalMsg, QStringLiteral("Error! refused")))
            << "a request of the update met the gate without a permit";
        ASSERT_TRUE(process.command("upd drop 2 0"));
        ASSERT_TRUE(process.command("delay 0"));
    }
}

// A refused check of the whole image, and a unit that stops answering at each step.
TEST_F(SwUpdateStateTest, ARefusedCheckOrASilentUnitEndsTheUpdate)
{
    struct Case
    {
        const char *name;
        QString command;
        QString warning;
        QString status;
        int step;  // the request last sent before the end (0: none)
        int sends;
    };
    const QList<Case> cases = {
        {"refused check", "nackat 6 3 1", "CRC FAIL !|Programmed image CRC Failed !", "Program image CRC FAILED",
         UPD_VERIFY_CRC, 1},
        // Sent once: before each resend the unit is compared, and the comparison too goes
        // unanswered.
        {"silent at a block", "silenceat 6 2", commFailure, "Programming FAILED", UPD_WRITE_BLK, 1},
        {"silent at the check", "silenceat 6 3", commFailure, "Programming FAILED", UPD_VERIFY_CRC, 1},
        {"silent at the erase", "silenceat 6 1", commFailure, "Programming FAILED", UPD_ERASE_IMG, 1},
    };
    const QByteArray bytes = image(600, "9.9.9");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m.events.clear();
        m.ui.warnings.clear();
        m.ui.statusLines.clear();
        if (m.active() != "KL_EditSettings") {
            m.select(unit);
            ASSERT_TRUE(m.reach("KL_EditSettings"));
        }
        process.clearFrames();
        ASSERT_TRUE(process.command(c.command));
        ASSERT_TRUE(m.postImage(bytes, loopbackAddress(unit.host)));
        ASSERT_TRUE(updateFinishes());
        EXPECT_TRUE(m.reach("KL_EditSettings"));
        EXPECT_EQ(m.ui.warnings, QStringList{c.warning});
        EXPECT_EQ(m.ui.statusLines.last(), c.status);
        EXPECT_EQ(updateFrames(process, c.step).size(), c.sends);
        EXPECT_TRUE(updateFrames(process, UPD_ACTIVATE_IMG).isEmpty());
        ASSERT_TRUE(process.command("mode normal"));
    }
}

TEST_F(SwUpdateStateTest, AnImageWithoutAMatchingChecksumIsNeverSent)
{
    struct Case
    {
        const char *name;
        QString md5; // null: the firmware line names none
        bool served;
        QString warning;
        int downloads;
    };
    const QByteArray bytes = image(3000, "1.6.5");
    const QString wrong = md5Hex("something else");
    const QList<Case> cases = {
        {"no checksum", QString(), true, QString(), 0},
        {"upper-case checksum", md5Hex(bytes).toUpper(), true, "New software download error!", 1},
        {"wrong checksum, the download the same", wrong, true, "New software download error!", 1},
        {"wrong checksum, no download", wrong, false, QString(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m.events.clear();
        m.ui.warnings.clear();
        m.ui.answers = {true, true};
        server.requests.clear();
        if (c.served)
            server.serve(imagePath, bytes);
        else
            server.withdraw(imagePath);
        placeFiles("std", bytes, "1.6.5", c.md5);
        ASSERT_TRUE(backToSelection());
        ASSERT_TRUE(loginAndCheck("KL_EditSettings"));
        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
        EXPECT_EQ(process.countFrames(TP_SW_UPDATE), 0);
        EXPECT_EQ(server.requests.size(), c.downloads);
        EXPECT_TRUE(m.ui.questions.isEmpty() || !m.ui.questions.last().startsWith("Software update !"));
        if (c.warning.isEmpty())
            EXPECT_TRUE(m.ui.warnings.isEmpty());
        else
            EXPECT_TRUE(m.ui.warnings.size() == 1 && m.ui.warnings.first().startsWith(c.warning + "|"))
                << m.ui.warnings.join(" / ").toStdString();
        m.ui.questions.clear();
    }
}
// The online check fetches the signed package from the download server and unpacks it; the
// next login finds the newer image there and programs it into the unit.
TEST_F(SwUpdateStateTest, ASignedFirmwarePackageFromTheServerUpdatesTheUnit)
{
    const QByteArray bytes = image(20 * 1024, "1.6.5");
    const QByteArray package = packageEntry("std_VersionInfo.txt", versionFile("1.6.5", md5Hex(bytes)))
                               + packageEntry("std_KL.bin", bytes);
    server.serve("/klx/test_download.txt", "probe");
    server.serve("/klx/archive.php?rootpath=KL-1.6.x", package);
    server.serve("/klx/KL-1.6.x/klpack.fw.sig", publisher().sign(package));
    QTemporaryDir downloads;
    RecordingVersionCheckUi versionUi;
    RecordingLauncher launcher;
    OnlineVersionCheck check(CommandLineOptions(), dataDir.path(), downloads.path(), &versionUi, &launcher);
    check.startDownloads();
    // The probe, the package and its signature, each by its deadline, and the package checked.
    const int downloadsBoundMs =
        3 * TarnConfig::scaledMs(QVlkDownloadFile::defaultDeadlineMs) + GpgvSignatureCheck::gpgvTimeoutMs;
    ASSERT_TRUE(waitFor([&] { return versionUi.versionInfoReads > 0; }, downloadsBoundMs));
    ASSERT_TRUE(QFile::exists(dataDir.path() + "/std_KL.bin"));

    // The downloads ran at the fixture's scale (deadlines of a minute), the blocks under 1 s.
    answersNeverLate();
    m.ui.answers = {true, true};
    ASSERT_TRUE(loginAndCheck("DoSwUpdate"));
    ASSERT_TRUE(updateEndsIn("WaitSelectKLN")) << m.active().toStdString();
    // The unit list stayed empty while the package came: the searches its check started then
    // may come before the selection, and nothing else.
    QStringList events = m.eventNames();
    while (!events.isEmpty() && events.first() == StartNewDiscover)
        events.removeFirst();
    EXPECT_EQ(events, QStringList({KlSelected, LoginOk, StartSwUpdate, StartNewDiscover}));
    EXPECT_EQ(updateFrames(process, UPD_WRITE_BLK).size(), 80);
    EXPECT_EQ(unitImage(process), QStringList({"20480", md5Hex(bytes), "1.6.5"}));
    EXPECT_TRUE(m.ui.warnings.isEmpty());
}

// Firmware without a valid signature of the publisher, from the server or placed by hand:
// the unit gets no update packet, and the user and the log are told why.
TEST_F(SwUpdateStateTest, FirmwareWithoutAValidSignatureIsNeverSent)
{
    struct Case
    {
        const char *name;
        bool inPackage; // else the version file alone, with its own signature file
        std::function<QByteArray(const QByteArray &signedBytes)> signature; // null: none
        QString why; // part of the reason shown
    };
    const QByteArray bytes = image(3000, "1.6.5");
    const QByteArray text = versionFile("1.6.5", md5Hex(bytes));
    const QByteArray genuineText = versionFile("1.6.4", md5Hex(image(3000, "1.6.4")));
    const auto genuinePackage = packageEntry("std_VersionInfo.txt", genuineText);
    const QList<Case> cases = {
        {"package without signature", true, nullptr, "no signature"},
        {"package signed by a stranger", true, [](const QByteArray &b) { return stranger().sign(b); },
         "signature not valid"},
        {"package with the signature of another package", true,
         [&](const QByteArray &) { return publisher().sign(genuinePackage); }, "signature not valid"},
        {"version file without signature", false, nullptr, "no signature"},
        {"version file signed by a stranger", false, [](const QByteArray &b) { return stranger().sign(b); },
         "signature not valid"},
        {"version file with the signature of another one", false,
         [&](const QByteArray &) { return publisher().sign(genuineText); }, "signature not valid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(dataDir.path()).entryList(QDir::Files))
            QFile::remove(dataDir.path() + "/" + name);
        m.events.clear();
        m.ui.warnings.clear();
        m.ui.questions.clear();
        m.ui.answers = {true, true};
        if (c.inPackage) {
            const QByteArray package = packageEntry("std_VersionInfo.txt", text) + packageEntry("std_KL.bin", bytes);
            placeFile("klpack.fw", package);
            // What an earlier check unpacked, or a hand placed over it.
            placeFile("std_VersionInfo.txt", text);
            placeFile("std_KL.bin", bytes);
            if (c.signature)
                placeFile("klpack.fw.sig", c.signature(package));
        } else {
            placeFile("std_VersionInfo.txt", text);
            placeFile("std_KL.bin", bytes);
            if (c.signature)
                placeFile("std_VersionInfo.txt.sig", c.signature(text));
        }
        ASSERT_TRUE(backToSelection());
        LogCapture log;
        ASSERT_TRUE(loginAndCheck("KL_EditSettings"));

        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
        EXPECT_EQ(process.countFrames(TP_SW_UPDATE), 0);
        EXPECT_TRUE(m.ui.questions.isEmpty()) << m.ui.questions.join(" / ").toStdString();
        ASSERT_EQ(m.ui.warnings.size(), 1);
        EXPECT_TRUE(m.ui.warnings.first().startsWith("New software not verified!|"));
        EXPECT_TRUE(m.ui.warnings.first().contains(c.why)) << m.ui.warnings.first().toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! firmware not verified, no update:"));
    }
}

// A version file read at a later login names no firmware: the checksum that an earlier
// file named no longer vouches for the image, so nothing is offered.
TEST_F(SwUpdateStateTest, TheChecksumOfAnEarlierVersionFileIsNotKept)
{
    const QByteArray bytes = image(3000, "1.6.5");
    placeFiles("std", bytes, "1.6.5", md5Hex(bytes));
    m.ui.answers = {false}; // the first offer is declined
    ASSERT_TRUE(loginAndCheck("KL_EditSettings"));
    ASSERT_EQ(m.ui.questions.size(), 1);
    EXPECT_TRUE(m.ui.questions.first().startsWith("Software update !|A new software version \"KL-1.6.5\""));

    const QByteArray toolOnly = "Tarn_1.3.0.run:TarnVersion=1.3.0\r\n";
    placeFile("std_VersionInfo.txt", toolOnly);
    placeFile("std_VersionInfo.txt.sig", publisher().sign(toolOnly));
    m.ui.questions.clear();
    m.ui.answers = {true, true};
    ASSERT_TRUE(backToSelection());
    ASSERT_TRUE(loginAndCheck("KL_EditSettings"));
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
    EXPECT_TRUE(m.ui.questions.isEmpty()) << m.ui.questions.join(" / ").toStdString();
    EXPECT_EQ(process.countFrames(TP_SW_UPDATE), 0);
}

// The unit's firmware decides how the editing asks for its status, also when no update is
// looked for: with "-noswupgr" or without internet the version is recorded all the same.
TEST_F(SwUpdateTest, TheUnitsFirmwareVersionIsRecordedWithoutAnUpdateCheck)
{
    struct Case
    {
        const char *name;
        bool noSwUpgr;
        bool internet;
        const char *version;
        int recorded;
    };
    const QList<Case> cases = {
        {"-noswupgr, new firmware", true, true, "1.6.3", 10603},
        {"no internet, new firmware", false, false, "1.6.3", 10603},
        {"no internet, old firmware", false, false, "1.1.9", 10109},
        {"-noswupgr, no version", true, true, "", 0},
    };
    int host = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoginUnit unit;
        unit.host = host++;
        unit.moreArguments = QStringList{"--swversion", c.version};
        SimUnitProcess process;
        ASSERT_TRUE(startUnit(process, unit));
        CommandLineOptions options;
        options.noSwUpgr = c.noSwUpgr;
        SwUpdateMachine m(options);
        m.session->applDataDir = dataDir.path();
        m.session->internetAvailable = c.internet;
        m.session->klSwVersion = 4711; // left by an earlier unit
        ASSERT_TRUE(m.start());
        m.select(unit);
        ASSERT_TRUE(m.reach("KL_EditSettings"));
        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
        EXPECT_EQ(m.session->klSwVersion, c.recorded);
        process.stop();
    }
}

// The check is left while the image is still on its way: its arrival changes nothing.
TEST_F(SwUpdateStateTest, AnImageThatArrivesAfterTheCheckWasLeftIsIgnored)
{
    const QByteArray bytes = image(3000, "1.6.5");
    placeFiles("std", QByteArray(), "1.6.5", md5Hex(bytes));
    server.serve(imagePath, bytes, 400);
    m.ui.answers = {true, true};

    m.select(unit);
    ASSERT_TRUE(waitFor([&] { return server.requests.size() == 1; }));
    EXPECT_EQ(server.requests.first(), imagePath);
    ASSERT_EQ(m.active(), "CheckSwUpdate");
    ASSERT_TRUE(m.session->postMachineEvent(StartNewDiscover, true));
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dataDir.path() + "/std_KL.bin"); }));
    spin(200);
    EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, StartNewDiscover}));
    EXPECT_TRUE(m.ui.questions.isEmpty());
    EXPECT_EQ(m.active(), "WaitSelectKLN");
    EXPECT_EQ(process.countFrames(TP_SW_UPDATE), 0);
}

// A variant that is not letters and digits reaches neither a file name nor a URL.
TEST_F(SwUpdateTest, AnUnusableVariantEndsTheCheck)
{
    FileServer server;
    ASSERT_TRUE(server.listen());
    TarnConfig::setDownloadHost(server.host());
    for (const QString special : {"../", "a?b", "%2f"}) {
        SCOPED_TRACE(special.toStdString());
        LoginUnit unit;
        unit.moreArguments = QStringList{"--swversion", "1.6.3", "--swspecial", special};
        SimUnitProcess process;
        ASSERT_TRUE(startUnit(process, unit));
        // Files of the standard firmware are there: only the variant stops the check.
        placeFiles("", image(3000, "1.6.5"), "1.6.5", md5Hex(image(3000, "1.6.5")));
        LogCapture log;
        SwUpdateMachine m;
        m.session->applDataDir = dataDir.path();
        ASSERT_TRUE(m.start());
        m.select(unit);
        ASSERT_TRUE(m.reach("KL_EditSettings"));
        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
        EXPECT_TRUE(server.requests.isEmpty());
        EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! unusable variant"));
        EXPECT_TRUE(m.ui.questions.isEmpty());
        process.stop();
    }
}

} // namespace
