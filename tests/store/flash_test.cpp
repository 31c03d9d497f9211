// The flash image file: creation, limits, erases and failures.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "storetestutil.h"

namespace {

class FlashTest : public StoreTest {};

TEST_F(FlashTest, MissingFileIsCreatedErasedAndKeptOnReopen)
{
    std::string path = imagePath("new.kls");
    ASSERT_EQ(Board_Flash_Open(path.c_str(), 0), 1);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    EXPECT_EQ(bytes.size(), 1048576);
    EXPECT_EQ(bytes.count(char(0xFF)), 1048576);

    writeImage(0x1234, {1, 2, 3});
    ASSERT_EQ(Board_Flash_Open(path.c_str(), 0), 1);
    EXPECT_EQ(readImage(0x1234, 3), (std::vector<uint8_t>{1, 2, 3}));

    ASSERT_EQ(Board_Flash_Open(path.c_str(), 1), 1);   // recreate wipes it
    EXPECT_EQ(readImage(0x1234, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

TEST_F(FlashTest, ReadLimits)
{
    openImage();
    uint8_t buffer[4];
    EXPECT_EQ(Board_Flash_ReadData(0xFFFFC, buffer, 4), 1);
    {
        StdoutCapture out;
        EXPECT_EQ(Board_Flash_ReadData(0xFFFFD, buffer, 4), 0);
        EXPECT_NE(out.text().find("Board_Flash_ReadData: Error reading outside limits!"), std::string::npos);
    }
    EXPECT_EQ(Board_Flash_ReadData(0x100000, buffer, 0), 1);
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
    std::vector<uint8_t> zeros(4096, 0);
    writeImage(0xFF000, zeros);
    writeImage(0x0, zeros);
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
    EXPECT_EQ(Board_Flash_ReadData(0, buffer, 4), 0);
    EXPECT_EQ(Board_Flash_WriteData(0, buffer, 4), 0);
    EXPECT_EQ(Board_Flash_SectorErase(1), 0);
    EXPECT_EQ(Board_Flash_BlockEraseSector(1, 1), 0);
    std::string text = out.text();
    EXPECT_NE(text.find("Board_Flash_ReadData: Error flash file closed!"), std::string::npos);
    EXPECT_NE(text.find("Board_Flash_WriteData; Error flash file closed!"), std::string::npos);
    EXPECT_NE(text.find("Board_Flash_SectorErase: Error flash file closed!"), std::string::npos);
}

TEST_F(FlashTest, OpeningAnotherImageClosesTheFirstWithItsWrites)
{
    openImage(true, "a.kls");
    writeImage(100, {0xAB});
    openImage(true, "b.kls");
    QFile a(QString::fromStdString(imagePath("a.kls")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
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
    Board_Flash_SetWriteBudgetForTest(2);
    EXPECT_EQ(Board_Flash_WriteData(0x10, std::vector<uint8_t>{1, 2, 3, 4}.data(), 4), 0);
    EXPECT_EQ(readImage(0x10, 4), (std::vector<uint8_t>{1, 2, 0xFF, 0xFF}));
    Board_Flash_SetWriteBudgetForTest(100);
    EXPECT_EQ(Board_Flash_SectorErase(0), 0);
    EXPECT_EQ(Board_Flash_BlockEraseSector(0, 1), 0);
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(Board_Flash_SectorErase(0), 1);
}

} // namespace
