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
// file when the low 8 bits of recreate are set, is first written as 1 MiB of 0xFF. An image
// that was open before is closed first. Returns 1 when open; 0 for a null path, when the
// file cannot be created or opened (nothing is open then).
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

// Tests only: after budget more bytes have been written (erases included), every write is
// cut off at that byte and fails, as when the power goes. A negative budget means no limit.
void Board_Flash_SetWriteBudgetForTest(long budget);
// Bytes written since the budget was last set (also counted without a budget).
long Board_Flash_BytesWrittenForTest(void);

#endif
