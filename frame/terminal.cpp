/*
 * Prints the text in the local 8-bit encoding and flushes.
 */
#include "frame/terminal.h"

#include "frame/oneline.h"

#include <cstdio>

void sayOnTerminal(const QString &line)
{
    std::fprintf(stderr, "%s\n", oneLine(line.toLocal8Bit()).constData());
    std::fflush(stderr);
}
