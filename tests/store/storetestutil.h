// Shared fixture of the store tests: a private image file per test, a clean store state
// and helpers to build and inspect image bytes by hand.
#ifndef TARN_TESTS_STORE_STORETESTUTIL_H
#define TARN_TESTS_STORE_STORETESTUTIL_H

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "store/boardflash.h"
#include "store/dbstore.h"

class StoreTest : public ::testing::Test {
public:
    static std::vector<uint8_t> readImage(uint32_t offset, uint32_t length);
    static void writeImage(uint32_t offset, const std::vector<uint8_t> &bytes);
    static uint8_t headerByte0(int address);

protected:
    void SetUp() override;
    void TearDown() override;

    std::string imagePath(const char *name = "unit.kls") const;
    // Opens (creating when missing) the test's image; recreate wipes it.
    void openImage(bool recreate = true, const char *name = "unit.kls");
    // Closes and opens the same image again, as the program does on the next selection.
    void reopen(const char *name = "unit.kls");

    static int sectorAddress(int area, int sector) { return area * 0x10000 + sector * 4096; }
    // The image file's bytes, as opposed to what the flash layer reads from its RAM copy.
    std::vector<uint8_t> fileBytes(uint32_t offset, uint32_t length, const char *name = "unit.kls") const;
    // The first offset of the store's areas at which the flash layer's RAM copy and the
    // image file differ; -1 when they agree.
    long firstDifferenceFromFile(const char *name = "unit.kls") const;

    QTemporaryDir dir;
};

// A record as the store writes it: header (class, attribute, new bit, CRC, key) and body
// (value, NUL for texts, length prefix for raw bytes, 0xFF fill).
std::vector<uint8_t> composeRecord(int type, uint16_t key, const std::vector<uint8_t> &value,
                                   bool isNew = true, uint8_t attribute = 0);
std::vector<uint8_t> uintValue(uint32_t bigEndianLeftAligned);   // 4 stored bytes
std::vector<uint8_t> textValue(const char *text);                 // text without NUL

// Captures standard output (the store's console lines) while alive.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string text();

private:
    bool active = true;
    std::string captured;
};

#endif
