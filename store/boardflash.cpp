#include "store/boardflash.h"

#include "store/ownfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The open image. Every write goes straight to the file, staged bytes when they are written
// out; the bytes are also kept in RAM so that the store's many small header reads cost no
// system call, and so that a step of a change can be gathered there first. Outside staged
// ranges the RAM copy holds what the file holds.
int imageFd = -1;
uint64_t imageFileSize = 0;   // bytes the file really holds (a foreign file may be short)
uint8_t imageCopy[BOARD_FLASH_SIZE];

long writeBudget = -1;        // tests: bytes left before writes are cut off; -1 = no limit
long writeCountBudget = -1;   // tests: writes left before writes fail; -1 = no limit
long bytesWritten = 0;
long writesMade = 0;

// Staged bytes per sector: [stagedFirst, stagedEnd) within the sector, empty when equal.
uint16_t stagedFirst[BOARD_FLASH_SECTORS];
uint16_t stagedEnd[BOARD_FLASH_SECTORS];
int stagedLow = int(BOARD_FLASH_SECTORS);   // lowest and highest sector with staged bytes
int stagedHigh = -1;

// A failing file stays failing for a while: every write of a store operation would say so
// again. Said once; the next write that reaches the file ends the failure.
bool writeFailureTold = false;

void report(const char *format, const char *function)
{
    printf(format, function);
    fflush(stdout);
}

void reportWriteFailure(const char *function)
{
    if (writeFailureTold)
        return;
    writeFailureTold = true;
    report("%s: Error write length error!\n", function);
}

// The image holds the unit's login: readable and writable by the user alone, whatever the
// umask.
const mode_t imageMode = 0600;

// Writes the open file anew as an erased image. Fails rather than ending the program.
bool writeErasedImage(int fd)
{
    if (fchmod(fd, imageMode) != 0 || ftruncate(fd, 0) != 0)
        return false;
    uint8_t *erased = static_cast<uint8_t *>(malloc(BOARD_FLASH_SIZE));
    if (!erased)
        return false;
    memset(erased, BOARD_FLASH_ERASED, BOARD_FLASH_SIZE);
    // In pieces of one block: a file written in a single piece sits in the page cache in
    // large pages, and each of the store's small writes later pays for a walk over one.
    const size_t piece = BOARD_FLASH_SECTOR_SIZE * BOARD_FLASH_SECTORS_PER_BLOCK;
    size_t done = 0;
    while (done < BOARD_FLASH_SIZE) {
        size_t want = BOARD_FLASH_SIZE - done < piece ? BOARD_FLASH_SIZE - done : piece;
        ssize_t n = pwrite(fd, erased + done, want, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    free(erased);
    return done == BOARD_FLASH_SIZE;
}

// The image as a file of the program's own: a link or a file with another name at its
// path is never followed, copied or emptied. A fresh image replaces it; an existing one is
// opened only when it is the program's own, and only a file that is really absent is
// created then. -1 when there is no image.
int openImageFile(const char *path, int recreate)
{
    struct stat st;
    if (!recreate) {
        const int fd = ownFileOpen(path, O_RDWR, imageMode, &st);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    const int fd = ownFileOpenReplacing(path, O_RDWR | O_CREAT, imageMode, &st);
    if (fd >= 0 && !writeErasedImage(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool loadImage(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    imageFileSize = uint64_t(st.st_size);
    memset(imageCopy, 0, sizeof imageCopy);
    size_t want = imageFileSize < BOARD_FLASH_SIZE ? size_t(imageFileSize) : BOARD_FLASH_SIZE;
    size_t done = 0;
    while (done < want) {
        ssize_t n = pread(fd, imageCopy + done, want - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool inImage(uint32_t offset, uint32_t length)
{
    return offset <= BOARD_FLASH_SIZE && uint64_t(offset) + length <= BOARD_FLASH_SIZE;
}

// Writes to the file only; the number of bytes that reached it.
uint32_t writeFile(uint32_t offset, const uint8_t *src, uint32_t length)
{
    ++writesMade;
    uint32_t allowed = length;
    if (writeCountBudget == 0)
        allowed = 0;
    else if (writeCountBudget > 0)
        --writeCountBudget;
    if (writeBudget >= 0 && long(allowed) > writeBudget)
        allowed = uint32_t(writeBudget);
    uint32_t done = 0;
    while (done < allowed) {
        ssize_t n = pwrite(imageFd, src + done, allowed - done, off_t(offset) + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    if (done > 0 && offset + done > imageFileSize)
        imageFileSize = offset + done;   // a write past the end of a short file leaves a gap of zeros
    bytesWritten += long(done);
    if (writeBudget >= 0)
        writeBudget -= long(done);
    if (length > 0 && done == length)
        writeFailureTold = false;
    return done;
}

// Writes to the file and its RAM copy; false when not every byte reached the file.
bool writeThrough(uint32_t offset, const uint8_t *src, uint32_t length)
{
    uint32_t done = writeFile(offset, src, length);
    if (done > 0)
        memcpy(imageCopy + offset, src, done);
    return done == length;
}

// Puts the file's bytes back into the RAM copy (zeros past the end of a short file, as when
// it was loaded).
void reloadFromFile(uint32_t offset, uint32_t length)
{
    memset(imageCopy + offset, 0, length);
    uint64_t end = uint64_t(offset) + length;
    if (end > imageFileSize)
        end = imageFileSize;
    uint32_t done = 0;
    while (offset + done < end) {
        ssize_t n = pread(imageFd, imageCopy + offset + done, size_t(end - offset - done),
                          off_t(offset) + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
}

bool sectorIsStaged(int sector)
{
    return stagedFirst[sector] != stagedEnd[sector];
}

void forgetStagedSector(int sector)
{
    stagedFirst[sector] = stagedEnd[sector] = 0;
}

// Staged bytes that will not be written out: the RAM copy takes the file's bytes again.
void dropStagedSector(int sector)
{
    if (!sectorIsStaged(sector))
        return;
    reloadFromFile(uint32_t(sector) * BOARD_FLASH_SECTOR_SIZE + stagedFirst[sector],
                   uint32_t(stagedEnd[sector] - stagedFirst[sector]));
    forgetStagedSector(sector);
}

void forgetStaged()
{
    for (int s = stagedLow; s <= stagedHigh; ++s)
        forgetStagedSector(s);
    stagedLow = int(BOARD_FLASH_SECTORS);
    stagedHigh = -1;
}

void markStaged(uint32_t offset, uint32_t length)
{
    uint32_t end = offset + length;
    while (offset < end) {
        int sector = int(offset / BOARD_FLASH_SECTOR_SIZE);
        uint32_t base = uint32_t(sector) * BOARD_FLASH_SECTOR_SIZE;
        uint32_t sectorEnd = base + BOARD_FLASH_SECTOR_SIZE < end ? base + BOARD_FLASH_SECTOR_SIZE : end;
        uint16_t first = uint16_t(offset - base);
        uint16_t last = uint16_t(sectorEnd - base);
        if (!sectorIsStaged(sector)) {
            stagedFirst[sector] = first;
            stagedEnd[sector] = last;
        } else {
            if (first < stagedFirst[sector])
                stagedFirst[sector] = first;
            if (last > stagedEnd[sector])
                stagedEnd[sector] = last;
        }
        if (sector < stagedLow)
            stagedLow = sector;
        if (sector > stagedHigh)
            stagedHigh = sector;
        offset = sectorEnd;
    }
}

uint32_t stagedStart(int sector)
{
    return uint32_t(sector) * BOARD_FLASH_SECTOR_SIZE + stagedFirst[sector];
}

uint32_t stagedStop(int sector)
{
    return uint32_t(sector) * BOARD_FLASH_SECTOR_SIZE + stagedEnd[sector];
}

// Writes [start, stop) of the RAM copy to the file; on a short write the rest of the range
// and every staged range behind it are read back from the file.
bool writeStagedRange(uint32_t start, uint32_t stop, int nextSector)
{
    uint32_t done = writeFile(start, imageCopy + start, stop - start);
    if (done == stop - start)
        return true;
    reloadFromFile(start + done, stop - start - done);
    for (int s = nextSector; s <= stagedHigh; ++s)
        if (sectorIsStaged(s))
            reloadFromFile(stagedStart(s), stagedEnd[s] - stagedFirst[s]);
    forgetStaged();
    reportWriteFailure("Board_Flash_WriteData");
    return false;
}

} // namespace

int Board_Flash_Init(void)
{
    return 1;
}

int Board_Flash_Open(const char *path, int recreate)
{
    if (!path)
        return 0;
    Board_Flash_Close();
    int fd = openImageFile(path, recreate & 0xFF);
    if (fd < 0)
        return 0;
    if (!loadImage(fd)) {
        close(fd);
        return 0;
    }
    imageFd = fd;
    forgetStaged();
    writeFailureTold = false;
    return 1;
}

int Board_Flash_Close(void)
{
    if (imageFd >= 0) {
        close(imageFd);
        imageFd = -1;
    }
    forgetStaged();
    imageFileSize = 0;
    return 1;
}

int Board_Flash_IsOpen(void)
{
    return imageFd >= 0 ? 1 : 0;
}

int Board_Flash_ReadData(uint32_t offset, void *dst, uint32_t length)
{
    if (imageFd < 0) {
        report("%s: Error flash file closed!\n", "Board_Flash_ReadData");
        return 0;
    }
    if (!inImage(offset, length)) {
        report("%s: Error reading outside limits!\n", "Board_Flash_ReadData");
        return 0;
    }
    if (uint64_t(offset) + length > imageFileSize) {
        printf("%s: Error read length error! srcAddr=0x%X len=%d\n", "Board_Flash_ReadData",
               offset, int(length));
        fflush(stdout);
        return 0;
    }
    if (length)
        memcpy(dst, imageCopy + offset, length);
    return 1;
}

int Board_Flash_WriteData(uint32_t offset, const void *src, uint32_t length)
{
    if (imageFd < 0) {
        report("%s; Error flash file closed!\n", "Board_Flash_WriteData");
        return 0;
    }
    if (!inImage(offset, length)) {
        printf("%s: Error writing outside limits! destAddr=0x%X len=%d\n", "Board_Flash_WriteData",
               offset, int(length));
        fflush(stdout);
        return 0;
    }
    if (!writeThrough(offset, static_cast<const uint8_t *>(src), length)) {
        reportWriteFailure("Board_Flash_WriteData");
        return 0;
    }
    return 1;
}

int Board_Flash_SectorErase(int sector)
{
    if (imageFd < 0) {
        report("%s: Error flash file closed!\n", "Board_Flash_SectorErase");
        return 0;
    }
    static uint8_t erased[BOARD_FLASH_SECTOR_SIZE];
    memset(erased, BOARD_FLASH_ERASED, sizeof erased);
    uint32_t offset = uint32_t(sector & 0xFF) * BOARD_FLASH_SECTOR_SIZE;
    dropStagedSector(sector & 0xFF);   // the erase replaces whatever was staged there
    if (!writeThrough(offset, erased, BOARD_FLASH_SECTOR_SIZE)) {
        reportWriteFailure("Board_Flash_SectorErase");
        return 0;
    }
    return 1;
}

int Board_Flash_BlockEraseSector(int block, int sector)
{
    int n = (block & 0xFF) * int(BOARD_FLASH_SECTORS_PER_BLOCK) + (sector & 0xFF);
    if (n >= int(BOARD_FLASH_SECTORS)) {
        report("%s: Error (Board_Flash_BlockEraseSector) writing outside limits!\n",
               "Board_Flash_BlockEraseSector");
        return 0;
    }
    return Board_Flash_SectorErase(n);
}

int Board_Flash_StageData(uint32_t offset, const void *src, uint32_t length)
{
    if (imageFd < 0) {
        report("%s; Error flash file closed!\n", "Board_Flash_WriteData");
        return 0;
    }
    if (!inImage(offset, length)) {
        printf("%s: Error writing outside limits! destAddr=0x%X len=%d\n", "Board_Flash_WriteData",
               offset, int(length));
        fflush(stdout);
        return 0;
    }
    if (length == 0)
        return 1;
    memmove(imageCopy + offset, src, length);
    markStaged(offset, length);
    return 1;
}

int Board_Flash_WriteStagedSectors(void)
{
    for (int s = stagedLow; s <= stagedHigh; ++s) {
        if (sectorIsStaged(s) && !writeStagedRange(stagedStart(s), stagedStop(s), s + 1))
            return 0;
    }
    forgetStaged();
    return 1;
}

int Board_Flash_WriteStagedSpan(void)
{
    if (stagedHigh < 0)
        return 1;
    if (!writeStagedRange(stagedStart(stagedLow), stagedStop(stagedHigh), stagedHigh + 1))
        return 0;
    forgetStaged();
    return 1;
}

void Board_Flash_SetWriteBudgetForTest(long budget)
{
    writeBudget = budget < 0 ? -1 : budget;
    writeCountBudget = -1;
    bytesWritten = 0;
    writesMade = 0;
}

void Board_Flash_SetWriteCountBudgetForTest(long count)
{
    writeCountBudget = count < 0 ? -1 : count;
    writeBudget = -1;
    bytesWritten = 0;
    writesMade = 0;
}

long Board_Flash_BytesWrittenForTest(void)
{
    return bytesWritten;
}

long Board_Flash_WritesForTest(void)
{
    return writesMade;
}
