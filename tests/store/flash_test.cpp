// The flash image file: creation, limits, erases and failures.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "storetestutil.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the Board_Flash_ calls and compares three things: the return codes and printed messages,
// the bytes the read calls see, and the bytes in the file on disk. Staged bytes live in RAM first,
// so the last two views differ until a staged write runs. Failure tests set a write budget in the
// flash layer, run the operation, then lift the budget with -1 before checking further. Setting
// the byte budget also restarts the write and byte counters, so it has to come right before the
// operation that is counted.
class FlashTest : public StoreTest {
protected:
    // A failing ASSERT returns from this helper only; the calling test carries on and is still
    // marked failed.
    static void stage(uint32_t offset, const std::vector<uint8_t> &bytes)
    {
        ASSERT_EQ(Board_Flash_StageData(offset, bytes.data(), uint32_t(bytes.size())), 1);
    }
};

TEST_F(FlashTest, MissingFileIsCreatedErasedAndKeptOnReopen)
{
    std::string path = imagePath("new.kls");
    ASSERT_EQ(Board_Flash_Open(path.c_str(), 0), 1);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // 1048576 is 0x100000, so the last valid offset is 0xFFFFF, the edge the limit tests below
    // work against.
    EXPECT_EQ(bytes.size(), 1048576);
    EXPECT_EQ(bytes.count(char(0xFF)), 1048576);

    writeImage(0x1234, {1, 2, 3});
    // The image is still open here; opening the same path again with 0 has to keep the bytes just
    // written.
    ASSERT_EQ(Board_Flash_Open(path.c_str(), 0), 1);
    EXPECT_EQ(readImage(0x1234, 3), (std::vector<uint8_t>{1, 2, 3}));

    ASSERT_EQ(Board_Flash_Open(path.c_str(), 1), 1);   // recreate wipes it
    EXPECT_EQ(readImage(0x1234, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

// The image is a file of the program's own and holds a unit's login. A link or a second
// name at its path is never followed, copied or emptied: a fresh image replaces it, and
// an image opened as it is must be the program's own.
TEST_F(FlashTest, AnImageIsAFileOfItsOwnForTheUserAlone)
{
    // symlink and link share one signature, so a single loop runs both kinds through the same
    // checks.
    const struct
    {
        const char *name;
        int (*plant)(const char *target, const char *path);
    } cases[] = {{"symbolic link", ::symlink}, {"second name", ::link}};
    // With umask 022 a file created with default permissions would come out as 0644, so the 0600
    // check below proves that the mode is set on purpose. The destructor restores the process-wide
    // mask even when an ASSERT leaves the test early.
    struct UmaskKept
    {
        const mode_t before = ::umask(022);
        ~UmaskKept() { ::umask(before); }
    } umaskKept;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string other = imagePath("other.kls");
        const std::string path = imagePath("unit.kls");
        // The second pass finds both files of the first one; link fails if its new path already
        // exists.
        QFile::remove(QString::fromStdString(other));
        QFile::remove(QString::fromStdString(path));
        // The other file has the full image size, so the refusal below cannot be put down to a
        // wrong length.
        const QByteArray otherBytes(int(BOARD_FLASH_SIZE), 'x');
        {
            // The inner block closes the file, which flushes its buffer before the image code
            // meets it through the planted name.
            QFile file(QString::fromStdString(other));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(otherBytes), otherBytes.size());
        }
        ASSERT_EQ(c.plant(other.c_str(), path.c_str()), 0);

        // Mode 0 must refuse the planted name, while mode 1 replaces the name and leaves the file
        // behind it as it was.
        EXPECT_EQ(Board_Flash_Open(path.c_str(), 0), 0);
        ASSERT_EQ(Board_Flash_Open(path.c_str(), 1), 1);
        writeImage(0x1234, {1, 2, 3});
        Board_Flash_Close();

        QFile file(QString::fromStdString(other));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Comparing inside EXPECT_TRUE keeps a failure from printing two buffers of a megabyte
        // each.
        EXPECT_TRUE(file.readAll() == otherBytes);
        struct stat st;
        // lstat looks at the path itself; stat would follow a symbolic link and report its target
        // as a regular file.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A second name is a regular file too, so only the link count shows that it was replaced.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(Board_Flash_Open(path.c_str(), 0), 1);
        EXPECT_EQ(readImage(0x1234, 3), (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST_F(FlashTest, ReadLimits)
{
    openImage();
    uint8_t buffer[4];
    // The end of the range may equal the image size: 0xFFFFC + 4 is 0x100000 and passes, while
    // 0xFFFFD + 4 is 0x100001 and fails.
    EXPECT_EQ(Board_Flash_ReadData(0xFFFFC, buffer, 4), 1);
    {
        StdoutCapture out;
        EXPECT_EQ(Board_Flash_ReadData(0xFFFFD, buffer, 4), 0);
        EXPECT_NE(out.text().find("Board_Flash_ReadData: Error reading outside limits!"), std::string::npos);
    }
    // An empty read right at the end is accepted, as 0x100000 + 0 does not pass the size.
    EXPECT_EQ(Board_Flash_ReadData(0x100000, buffer, 0), 1);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which a check on the plain sum would let through.
    EXPECT_EQ(Board_Flash_ReadData(0xFFFFFFFFu, buffer, 2), 0);   // no wrap-around
    StdoutCapture out;
    EXPECT_EQ(Board_Flash_WriteData(0xFFFFF, buffer, 2), 0);
    EXPECT_NE(out.text().find("Error writing outside limits! destAddr=0xFFFFF len=2"), std::string::npos);
}

TEST_F(FlashTest, ShortFileReadPastEndFails)
{
    std::string path = imagePath("short.kls");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, char(0x11)));
    file.close();
    // A file shorter than an image is opened as it stands. Both reads lie far below the image
    // limit, so what decides is the file's length of 1000: 990 + 10 just reaches it, 995 + 10 runs
    // 5 bytes past it. 0x3E3 in the message is 995.
    ASSERT_EQ(Board_Flash_Open(path.c_str(), 0), 1);
    uint8_t buffer[16];
    EXPECT_EQ(Board_Flash_ReadData(990, buffer, 10), 1);
    StdoutCapture out;
    EXPECT_EQ(Board_Flash_ReadData(995, buffer, 10), 0);
    EXPECT_NE(out.text().find("Error read length error! srcAddr=0x3E3 len=10"), std::string::npos);
}

TEST_F(FlashTest, Erases)
{
    openImage();
    // Zeros go in first, so that reading 0xFF afterwards proves an erase and not a sector that was
    // blank all along.
    std::vector<uint8_t> zeros(4096, 0);
    writeImage(0xFF000, zeros);
    writeImage(0x0, zeros);
    // The arguments are a block of 16 sectors and a sector within it: 15 * 16 + 15 = 255, and 255
    // * 4096 = 0xFF000. Block 16 would start at 0x100000, so it is refused, whereas
    // Board_Flash_SectorErase wraps its number.
    EXPECT_EQ(Board_Flash_BlockEraseSector(15, 15), 1);
    EXPECT_EQ(readImage(0xFF000, 4096), std::vector<uint8_t>(4096, 0xFF));
    {
        StdoutCapture out;
        EXPECT_EQ(Board_Flash_BlockEraseSector(16, 0), 0);
        EXPECT_NE(out.text().find("Error (Board_Flash_BlockEraseSector) writing outside limits!"), std::string::npos);
    }
    EXPECT_EQ(Board_Flash_SectorErase(256), 1);   // low 8 bits: sector 0
    EXPECT_EQ(readImage(0, 4096), std::vector<uint8_t>(4096, 0xFF));
}

TEST_F(FlashTest, ClosedImageFailsEveryOperation)
{
    openImage();
    Board_Flash_Close();
    uint8_t buffer[4] = {0};
    StdoutCapture out;
    // Offset 0 and length 4 are within the limits, so the closed file is the only reason left for
    // failing.
    EXPECT_EQ(Board_Flash_ReadData(0, buffer, 4), 0);
    EXPECT_EQ(Board_Flash_WriteData(0, buffer, 4), 0);
    EXPECT_EQ(Board_Flash_SectorErase(1), 0);
    EXPECT_EQ(Board_Flash_BlockEraseSector(1, 1), 0);
    std::string text = out.text();
    EXPECT_NE(text.find("Board_Flash_ReadData: Error flash file closed!"), std::string::npos);
    // The semicolon is part of the printed text; the search needs it as it is.
    EXPECT_NE(text.find("Board_Flash_WriteData; Error flash file closed!"), std::string::npos);
    EXPECT_NE(text.find("Board_Flash_SectorErase: Error flash file closed!"), std::string::npos);
}

TEST_F(FlashTest, OpeningAnotherImageClosesTheFirstWithItsWrites)
{
    openImage(true, "a.kls");
    writeImage(100, {0xAB});
    openImage(true, "b.kls");
    // The first file is read directly from disk, since opening it as an image would close the
    // second one.
    QFile a(QString::fromStdString(imagePath("a.kls")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    // QByteArray holds char, and where that is signed 0xAB reads as a negative number; the cast
    // makes the values comparable.
    EXPECT_EQ(uint8_t(a.readAll().at(100)), 0xAB);
    EXPECT_EQ(readImage(100, 1)[0], 0xFF);
}

TEST_F(FlashTest, FailuresAreReportedNotFatal)
{
    EXPECT_EQ(Board_Flash_Open(nullptr, 0), 0);
    // A file that cannot be created gives 0 instead of ending the program.
    std::string missingDir = imagePath("no/such/dir/unit.kls");
    EXPECT_EQ(Board_Flash_Open(missingDir.c_str(), 0), 0);
    EXPECT_EQ(Board_Flash_Open(missingDir.c_str(), 1), 0);
    EXPECT_EQ(Board_Flash_IsOpen(), 0);

    // Something that exists but cannot be opened as an image is not replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kls"));
    std::string folder = imagePath("folder.kls");
    EXPECT_EQ(Board_Flash_Open(folder.c_str(), 0), 0);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}

TEST_F(FlashTest, CutOffWritesAndErasesReportFailure)
{
    openImage();
    // The budget counts bytes: two of the four reach the image and the call still returns 0.
    Board_Flash_SetWriteBudgetForTest(2);
    EXPECT_EQ(Board_Flash_WriteData(0x10, std::vector<uint8_t>{1, 2, 3, 4}.data(), 4), 0);
    EXPECT_EQ(readImage(0x10, 4), (std::vector<uint8_t>{1, 2, 0xFF, 0xFF}));
    // An erase writes 4096 bytes, so 100 cuts off the first one and leaves nothing for the second.
    Board_Flash_SetWriteBudgetForTest(100);
    EXPECT_EQ(Board_Flash_SectorErase(0), 0);
    EXPECT_EQ(Board_Flash_BlockEraseSector(0, 1), 0);
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(Board_Flash_SectorErase(0), 1);
}

TEST_F(FlashTest, StagedBytesAreReadAtOnceAndWrittenOneWriteASector)
{
    openImage();
    stage(0x100A, {1, 2});
    stage(0x1064, {3});
    // One stage call may cross a sector border; its two bytes then belong to two writes, which
    // with sector 1 makes three.
    stage(0x2FFF, {4, 5});   // the last byte of sector 2 and the first of sector 3
    EXPECT_EQ(readImage(0x100A, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(fileBytes(0x100A, 2), (std::vector<uint8_t>{0xFF, 0xFF}));

    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(Board_Flash_WriteStagedSectors(), 1);
    EXPECT_EQ(Board_Flash_WritesForTest(), 3);
    // 0x1064 - 0x100A + 1 = 91: within a sector the write runs from the first staged byte to the
    // last.
    EXPECT_EQ(Board_Flash_BytesWrittenForTest(), 91 + 1 + 1);   // 0x100A to 0x1064, then one byte each
    std::vector<uint8_t> sector1 = fileBytes(0x1000, 0x100);
    EXPECT_EQ(sector1[0x0A], 1);
    EXPECT_EQ(sector1[0x0B], 2);
    EXPECT_EQ(sector1[0x0C], 0xFF);   // between the staged bytes: written back unchanged
    EXPECT_EQ(sector1[0x64], 3);
    EXPECT_EQ(fileBytes(0x2FFF, 2), (std::vector<uint8_t>{4, 5}));

    EXPECT_EQ(Board_Flash_WriteStagedSectors(), 1);   // nothing left to write
    EXPECT_EQ(Board_Flash_WritesForTest(), 3);
}

TEST_F(FlashTest, StagedSpanIsOneWrite)
{
    openImage();
    stage(0x1000, {1});
    stage(0x5002, {2});
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(Board_Flash_WriteStagedSpan(), 1);
    EXPECT_EQ(Board_Flash_WritesForTest(), 1);
    // 0x5002 - 0x1000 + 1 = 0x4003: the single write also covers the sectors in between, which
    // hold no staged bytes.
    EXPECT_EQ(Board_Flash_BytesWrittenForTest(), 0x4003);
    EXPECT_EQ(fileBytes(0x1000, 1)[0], 1);
    EXPECT_EQ(fileBytes(0x5002, 1)[0], 2);
}

TEST_F(FlashTest, CutOffStagedWriteLeavesTheRamCopyAsTheFile)
{
    openImage();
    stage(0x1000, {1, 2, 3, 4});
    stage(0x5000, {9});
    // The two bytes are used up in sector 1, so nothing of sector 5 gets out.
    Board_Flash_SetWriteBudgetForTest(2);
    {
        StdoutCapture out;
        EXPECT_EQ(Board_Flash_WriteStagedSectors(), 0);
        EXPECT_NE(out.text().find("Error write length error!"), std::string::npos);
    }
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(readImage(0x1000, 4), (std::vector<uint8_t>{1, 2, 0xFF, 0xFF}));
    EXPECT_EQ(readImage(0x5000, 1)[0], 0xFF);
    EXPECT_EQ(fileBytes(0x1000, 4), readImage(0x1000, 4));
    EXPECT_EQ(Board_Flash_WriteStagedSectors(), 1);   // the failed bytes are not kept staged
    EXPECT_EQ(Board_Flash_WritesForTest(), 0);
}

TEST_F(FlashTest, EraseDropsTheStagedBytesOfItsSector)
{
    openImage();
    stage(0x1800, {1});
    stage(0x2000, {2});
    // The 100 bytes end at 0x1063, well before 0x1800, so the 0xFF read there comes from dropping
    // the staged byte.
    Board_Flash_SetWriteBudgetForTest(100);   // the erase of sector 1 is cut off
    EXPECT_EQ(Board_Flash_SectorErase(1), 0);
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(readImage(0x1800, 1)[0], 0xFF);   // never written, so not kept either
    EXPECT_EQ(Board_Flash_WriteStagedSectors(), 1);
    EXPECT_EQ(Board_Flash_WritesForTest(), 1);   // sector 2 only
    EXPECT_EQ(fileBytes(0x2000, 1)[0], 2);
}

TEST_F(FlashTest, StagingChecksItsRange)
{
    openImage();
    uint8_t b[2] = {0, 0};
    StdoutCapture out;
    EXPECT_EQ(Board_Flash_StageData(0xFFFFF, b, 2), 0);
    Board_Flash_Close();
    EXPECT_EQ(Board_Flash_StageData(0, b, 1), 0);
    EXPECT_NE(out.text().find("Error writing outside limits! destAddr=0xFFFFF len=2"), std::string::npos);
}

TEST_F(FlashTest, WriteCountBudgetFailsWholeWrites)
{
    openImage();
    Board_Flash_SetWriteCountBudgetForTest(1);
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(Board_Flash_WriteData(0x10, bytes, 4), 1);
    EXPECT_EQ(Board_Flash_WriteData(0x20, bytes, 4), 0);
    EXPECT_EQ(Board_Flash_SectorErase(0), 0);
    // Refused writes count as attempts, giving 3, but add no bytes, so the byte count stays at the
    // 4 of the first write.
    EXPECT_EQ(Board_Flash_WritesForTest(), 3);
    EXPECT_EQ(Board_Flash_BytesWrittenForTest(), 4);
    Board_Flash_SetWriteCountBudgetForTest(-1);
    EXPECT_EQ(readImage(0x10, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(readImage(0x20, 4), (std::vector<uint8_t>(4, 0xFF)));
    EXPECT_EQ(Board_Flash_WriteData(0x20, bytes, 4), 1);
}

// A file that fails every write of an operation: said once, and again only after the file
// has taken a write.
TEST_F(FlashTest, WriteFailureIsSaidOncePerFailure)
{
    openImage();
    uint8_t bytes[4] = {1, 2, 3, 4};
    StdoutCapture out;
    Board_Flash_SetWriteCountBudgetForTest(0);
    EXPECT_EQ(Board_Flash_WriteData(0x10, bytes, 4), 0);
    EXPECT_EQ(Board_Flash_WriteData(0x20, bytes, 4), 0);
    EXPECT_EQ(Board_Flash_SectorErase(1), 0);
    stage(0x2000, {1});
    EXPECT_EQ(Board_Flash_WriteStagedSectors(), 0);
    Board_Flash_SetWriteCountBudgetForTest(-1);
    // This success arms the message again. Of the five failures in the test, the first and the
    // last are therefore the two that print.
    EXPECT_EQ(Board_Flash_WriteData(0x30, bytes, 4), 1);
    Board_Flash_SetWriteCountBudgetForTest(0);
    EXPECT_EQ(Board_Flash_WriteData(0x40, bytes, 4), 0);
    Board_Flash_SetWriteCountBudgetForTest(-1);
    const std::string text = out.text();
    size_t count = 0;
    for (size_t at = text.find("write length error!"); at != std::string::npos;
         at = text.find("write length error!", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << text;
    // Position 0 means that nothing was printed ahead of the first failure's message.
    EXPECT_EQ(text.find("Board_Flash_WriteData: Error write length error!"), 0u) << text;
}

} // namespace
