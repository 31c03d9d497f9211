#pragma once
// The text of a file under /proc, whose size is unknown until it is read.
#include <QByteArray>

// At most limit bytes (what came before a read that would pass it); empty when the file
// cannot be opened.
QByteArray readProcFile(const char *path, int limit);
