// Key access: reads and writes store values by key number, settings in the settings area
// (active schema table), status values in the status area (rtsetKeyTable). Integers pass in
// host byte order in a buffer of exactly the schema size (1, 2 or 4 bytes) and are stored
// big-endian, left-aligned in the record's 4-byte value (0x1234 as 12 34 00 00).
#ifndef TARN_STORE_KEYACCESS_H
#define TARN_STORE_KEYACCESS_H

#include <stdint.h>

// Reads: the record reader's result (1 for an integer, bytes read for a text, data length
// for raw bytes) or a negative code: -1 key out of range, size not the schema size, key
// without a row or unsupported type; -2 no record; other negative codes of the reader
// (-9 when the flash read failed). The buffer is cleared first and stays cleared on failure.
int getKeyValue(uint16_t key, void *buffer, uint16_t size);      // committed value first
int getNewKeyValue(uint16_t key, void *buffer, uint16_t size);   // newest value
int rtsetGetKeyValue(uint16_t key, void *buffer, uint16_t size); // status area, newest

// Writes: 0 written, 1 unchanged, -2 key out of range, without a row or unsupported type,
// -5 size not the schema size, or the negative write code. A text is cut to its field in the
// caller's buffer (at a UTF-8 character boundary) before it is written.
int setKeyValue(uint16_t key, void *data, uint16_t size);
int rtsetSetKeyValue(uint16_t key, void *data, uint16_t size);

// PIN helpers of the unit firmware; each commits with DbStoreInit(0).
int clearPinCode(void);
int clearPukCode(void);
int acceptNewPinCode(void);

// The system error table: 12 bytes, byte 0 the power-fail error (id 90), bytes 1 to 11 the
// errors 100, 101, 107, 102, 103, 104, 105, 106, 108, 109, 110; bits 0-6 id, bit 7 active.
#define SYS_ERROR_TABLE_SIZE 12
void sysErrorInit(void);
uint8_t *sysErrorTable(void);
void sysErrorSetPowerFail(int on);
int sysErrorSet(int id, int on, int cause);
int sysErrorGet(int id);

// Cuts the text in buffer (size bytes) to at most size - 1 bytes, never inside a UTF-8
// character, and clears the rest of the buffer behind the cut.
void dbsCutText(char *buffer, uint32_t size);

#endif
