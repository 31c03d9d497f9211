// The unit's settings image in the working folder is a file of Tarn's own: a link, a second
// name or a file of another user that was planted at its path before the unit is selected
// is replaced, never followed, written or emptied, and the file it led to keeps its bytes.
// Tarn runs as a process of its own and selects the unit by its MAC address.
#include "protocol/klcppacket.h"
#include "store/boardflash.h"
#include "tests/app/approadtest.h"
#include "tests/support/otheruserclient.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString unitMac = QStringLiteral("02:AB:00:00:00:57");
const QString unitSerial = QStringLiteral("KL0000087");
const QByteArray otherText = "someone else's file\n";

struct PlantedCase
{
    const char *name;
    int (*plant)(const char *target, const char *path);
};

// A file of its own that another user left at the path, which Tarn (run as root) could
// write, and which that user could read.
int otherUsersFile(const char *, const char *path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(otherText) != otherText.size())
        return -1;
    file.close();
    return ::chown(path, tarntest::otherUid, tarntest::otherUid) == 0 ? ::chmod(path, 0666) : -1;
}

class UnitImageRoadTest : public TarnProcessTest
{
protected:
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(UnitImageRoadTest, ALinkASecondNameOrAnotherUsersFileAtTheImagesPathIsReplacedAndWhatItLedToKept)
{
    SimUnitProcess *unit = startUnit(87, {"--serial", unitSerial, "--mac", unitMac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    const QString image = home + "/run/" + unitSerial + ".kls";
    const QString other = home + "/other.kls";
    const PlantedCase cases[] = {
        {"symbolic link", ::symlink}, {"second name", ::link}, {"another user's file", otherUsersFile}};
    for (const PlantedCase &planted : cases) {
        SCOPED_TRACE(planted.name);
        if (planted.plant == otherUsersFile && !tarntest::otherUserUnavailable().isEmpty())
            continue;
        QFile::remove(image);
        QFile::remove(other);
        {
            QFile file(other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(otherText);
        }
        ASSERT_EQ(planted.plant(QFile::encodeName(other).constData(), QFile::encodeName(image).constData()), 0);
        // What was planted, held open: Tarn must not have written into it.
        QFile plantedFile(image);
        ASSERT_TRUE(plantedFile.open(QIODevice::ReadOnly));

        tarn.start(tarnProgram(), {"-mac_to_select", unitMac, "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
        // The image is made at the selection and again at the login; the editing session
        // follows. (A frame the unit took from the run before may still be on its way.)
        const auto imageIsTarnsOwn = [&] {
            struct stat st;
            return ::lstat(QFile::encodeName(image).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && st.st_nlink == 1 && st.st_uid == ::geteuid() && st.st_size == off_t(BOARD_FLASH_SIZE);
        };
        EXPECT_TRUE(QTest::qWaitFor(imageIsTarnsOwn, 20000)) << "no image of Tarn's own at the path";
        unit->clearFrames();
        ASSERT_TRUE(unit->waitForPoll(20000)) << "the unit is not edited";

        EXPECT_TRUE(imageIsTarnsOwn());
        EXPECT_EQ(readAll(other), otherText);
        EXPECT_TRUE(plantedFile.readAll() == otherText) << "written into what was planted";
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << "the other file still has the image's name";

        tarn.terminate();
        ASSERT_TRUE(tarn.waitForFinished(15000));
    }
}

} // namespace
