#include "store/dbsprint.h"

#include <stdarg.h>
#include <stdio.h>

uint8_t dbsPrintMask = DBS_PRINT_MASK_DEFAULT;

void dbsPrint(uint8_t bit, const char *format, ...)
{
    if (!(dbsPrintMask & bit))
        return;
    printf("%s: ", DBS_MODULE_NAME);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    // Keep the console in step with the log output of the program around it.
    fflush(stdout);
}
