/*
 * Cuts one closing pair off: "a\n\n\n" becomes "a\n", a lone "\n" stays.
 */
#include "debug/debugtext.h"

QByteArray withoutClosingLineFeeds(const QByteArray &bytes)
{
    return bytes.endsWith("\n\n") ? bytes.left(bytes.size() - 2) : bytes;
}
