// The flash chip of the unit, stood in for by an image file of exactly 1 MiB. The
// functions carry the names of the firmware's chip driver so the store code is the same
// on both sides. One image is open at a time (module-level state); every function
// returns 1 for success and 0 for failure.
#ifndef TARN_STORE_BOARDFLASH_H
#define TARN_STORE_BOARDFLASH_H

#include <stdint.h>

#define BOARD_FLASH_SIZE 0x100000u        // 1 MiB
#define BOARD_FLASH_SECTOR_SIZE 4096u
#define BOARD_FLASH_SECTORS_PER_BLOCK 16u
#define BOARD_FLASH_SECTORS 256u
#define BOARD_FLASH_ERASED 0xFFu

// Does nothing; returns 1.
int Board_Flash_Init(void);

// Makes the file at path (8-bit name) the open image. A file that does not exist, or any
// file when the low 8 bits of recreate are set, is first written as 1 MiB of 0xFF, as a
// file the user alone may read and write (a link or a file with another name at the path
// is replaced, never followed). An existing image opened as it is must be a file of the
// program's own. An image that was open before is closed first. Returns 1 when open; 0 for
// a null path, when the file cannot be created or opened (nothing is open then).
int Board_Flash_Open(const char *path, int recreate);

// Closes the open image, if any. Returns 1.
int Board_Flash_Close(void);

// 1 while an image is open.
int Board_Flash_IsOpen(void);

// Copies length bytes at offset of the image into dst. 0 when closed, outside the image or
// past the end of a short file.
int Board_Flash_ReadData(uint32_t offset, void *dst, uint32_t length);

// Writes length bytes at offset. 0 when closed, outside the image or when the file write
// fails (the bytes that did reach the file stay written).
int Board_Flash_WriteData(uint32_t offset, const void *src, uint32_t length);

// Fills sector (low 8 bits, 0 to 255) with 0xFF. 0 when closed or when the write fails.
int Board_Flash_SectorErase(int sector);

// Erases sector 16 * block + sector (low 8 bits of each). 0 outside the image or when the
// erase fails.
int Board_Flash_BlockEraseSector(int block, int sector);

// Staged writes, for changes made in several ordered steps: the bytes go into the image's
// RAM copy at once, so that reads see them, and reach the file only when written out. Each
// step stages its bytes and writes them out before the next step stages its own. Same
// results as Board_Flash_WriteData.
int Board_Flash_StageData(uint32_t offset, const void *src, uint32_t length);
// Writes out what has been staged: one write per touched sector, from its first to its last
// staged byte (bytes between are written back unchanged), sectors in ascending order. Stops
// at the first write that fails; the staged bytes that did not reach the file are then read
// back from it, so the RAM copy holds what the file holds. 1 when all was written; also 1
// when nothing was staged.
int Board_Flash_WriteStagedSectors(void);
// The same as one write from the first staged byte to the last, whatever sectors lie
// between.
int Board_Flash_WriteStagedSpan(void);

// Tests only: after budget more bytes have been written (erases included), every write is
// cut off at that byte and fails, as when the power goes. A negative budget means no limit.
// Clears a write count budget.
void Board_Flash_SetWriteBudgetForTest(long budget);
// Tests only: after count more writes (system calls; erases and each sector of a staged
// write count one each) every write fails without writing a byte, as when the power goes
// between two writes. A negative count means no limit. Clears a byte budget.
void Board_Flash_SetWriteCountBudgetForTest(long count);
// Bytes written since a budget was last set (also counted without a budget).
long Board_Flash_BytesWrittenForTest(void);
// Writes made (or refused by the budget) since a budget was last set.
long Board_Flash_WritesForTest(void);

#endif
