// The store's console messages: printf to standard output with the prefix "DBS: ", each
// gated by its bit in the print mask. They do not reach the log file.
#ifndef TARN_STORE_DBSPRINT_H
#define TARN_STORE_DBSPRINT_H

#include <stdint.h>

#define DBS_MODULE_NAME "DBS"

// Bits of the print mask.
#define DBS_PRINT_TRACE 0x02u   // index builds, sector listings, promotion, deletion, GC, writes
#define DBS_PRINT_OPEN 0x08u    // the entry line of DbStoreInit
#define DBS_PRINT_ERROR 0x10u   // error lines

#define DBS_PRINT_MASK_DEFAULT 0x3Fu

// The module's print mask, DBS_PRINT_MASK_DEFAULT; the program never changes it.
extern uint8_t dbsPrintMask;

// Prints "DBS: " and the formatted message when bit is set in dbsPrintMask.
void dbsPrint(uint8_t bit, const char *format, ...) __attribute__((format(printf, 2, 3)));

#define DBS_TRACE(...) dbsPrint(DBS_PRINT_TRACE, __VA_ARGS__)
#define DBS_ERROR(...) dbsPrint(DBS_PRINT_ERROR, __VA_ARGS__)

#endif
