/*
 * Gives a test its own temporary folder and a reset store, and carries bytes between the test and
 * the image. Image reads and writes go through the flash layer, while the file reader opens the
 * image on disk by itself, so that the two views can be compared. Records are composed byte by
 * byte, to be planted in the image or set against what the store wrote.
 */
#include "storetestutil.h"

#include <QFile>
#include <algorithm>
#include <string.h>

void StoreTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    DbStoreResetForTest();
}

void StoreTest::TearDown()
{
    DbStoreResetForTest();
}

std::string StoreTest::imagePath(const char *name) const
{
    return (dir.path() + "/" + name).toStdString();
}

void StoreTest::openImage(bool recreate, const char *name)
{
    ASSERT_EQ(Board_Flash_Open(imagePath(name).c_str(), recreate ? 1 : 0), 1);
}

void StoreTest::reopen(const char *name)
{
    Board_Flash_Close();
    DbStoreResetForTest();
    openImage(false, name);
}

std::vector<uint8_t> StoreTest::fileBytes(uint32_t offset, uint32_t length, const char *name) const
{
    QFile file(QString::fromStdString(imagePath(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.seek(offset));
    QByteArray bytes = file.read(length);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

long StoreTest::firstDifferenceFromFile(const char *name) const
{
    // The store writes only its two areas, the status and the settings area.
    const uint32_t start = 0xE0000;
    std::vector<uint8_t> ram = readImage(start, BOARD_FLASH_SIZE - start);
    std::vector<uint8_t> file = fileBytes(start, BOARD_FLASH_SIZE - start, name);
    if (file == ram)
        return -1;
    // The four-iterator form stops at the end of the shorter vector, so an image file cut short
    // gives the offset of its first missing byte.
    auto at = std::mismatch(ram.begin(), ram.end(), file.begin(), file.end());
    return long(start) + long(at.first - ram.begin());
}

std::vector<uint8_t> StoreTest::readImage(uint32_t offset, uint32_t length)
{
    std::vector<uint8_t> bytes(length);
    EXPECT_EQ(Board_Flash_ReadData(offset, bytes.data(), length), 1);
    return bytes;
}

void StoreTest::writeImage(uint32_t offset, const std::vector<uint8_t> &bytes)
{
    ASSERT_EQ(Board_Flash_WriteData(offset, bytes.data(), uint32_t(bytes.size())), 1);
}

uint8_t StoreTest::headerByte0(int address)
{
    return readImage(uint32_t(address), 1)[0];
}

std::vector<uint8_t> composeRecord(int type, uint16_t key, const std::vector<uint8_t> &value,
                                   bool isNew, uint8_t attribute)
{
    int slot = SlotSizeOfType(type);
    std::vector<uint8_t> record(size_t(slot), 0xFF);
    // Raw types lie 20 above the text type of the same slot size and share its class; bit 0x04
    // tells them apart. BIN_12 (23), new, with attribute 1 gives 0x30 | 0x08 | 0x04 | 0x02 = 0x3E.
    int cls = type > 20 ? type - 20 : type;
    record[0] = uint8_t((cls << 4) | ((attribute & 1) ? 0x08 : 0) | (type > 20 ? 0x04 : 0) |
                        (isNew ? 0x02 : 0));
    record[2] = uint8_t(key);
    record[3] = uint8_t(key >> 8);
    size_t at = 4;
    if (type >= 23 && type <= 27) {
        record[at++] = uint8_t(value.size());
    } else if (type >= 28) {
        record[at++] = uint8_t(value.size());
        record[at++] = uint8_t(value.size() >> 8);
    }
    // Callers keep the value, with its prefix or NUL, within the body of slot - 4 bytes.
    memcpy(record.data() + at, value.data(), value.size());
    if (type >= 3 && type <= 9)
        record[at + value.size()] = 0;
    // Computed last because it covers the fill too. Byte 0 stays out of it, so a record can lose
    // its new bit and keep its CRC.
    record[1] = uint8_t(Crc8(Crc8(0, &record[2], 2), record.data() + 4, uint32_t(slot - 4)));
    return record;
}

std::vector<uint8_t> uintValue(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

std::vector<uint8_t> textValue(const char *text)
{
    return std::vector<uint8_t>(text, text + strlen(text));
}

StdoutCapture::StdoutCapture()
{
    fflush(stdout);
    ::testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture()
{
    text();
}

std::string StdoutCapture::text()
{
    // The first call ends the capture; later calls, the destructor's among them, return the same
    // text.
    if (active) {
        fflush(stdout);
        captured = ::testing::internal::GetCapturedStdout();
        active = false;
    }
    return captured;
}
