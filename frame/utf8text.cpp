#include "frame/utf8text.h"

QString utf8UpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

int utf8CompleteLength(const QByteArray &bytes)
{
    // The lead byte of the last sequence is at most three bytes before the end.
    for (int lead = bytes.size() - 1; lead >= 0 && lead >= bytes.size() - 4; --lead) {
        const uchar byte = static_cast<uchar>(bytes.at(lead));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte
        const int needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return lead + needed > bytes.size() ? lead : bytes.size();
    }
    return bytes.size(); // no lead byte: not UTF-8 to keep whole
}
