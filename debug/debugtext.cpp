#include "debug/debugtext.h"

QString utf8UpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

QByteArray withoutClosingLineFeeds(const QByteArray &bytes)
{
    return bytes.endsWith("\n\n") ? bytes.left(bytes.size() - 2) : bytes;
}
