#include "frame/terminal.h"

#include <cstdio>

void sayOnTerminal(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}
