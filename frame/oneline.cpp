#include "frame/oneline.h"

#include <cstdint>
#include <cstring>

namespace {

bool isControl(const char *at, const char *end)
{
    const auto byte = static_cast<unsigned char>(*at);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
        return true;
    // U+0080..U+009F in UTF-8
    return byte == 0xc2 && at + 1 < end && static_cast<unsigned char>(at[1]) >= 0x80
           && static_cast<unsigned char>(at[1]) <= 0x9f;
}

// Whether one of the eight bytes of `word` may begin a control character: a byte below
// 0x20 (a tab too, which the exact look keeps), DEL, or 0xC2, the lead byte of the C1
// controls. Every message of the log passes here, most with nothing to escape: eight bytes
// at a time keep that look a small part of the line's cost.
bool mayHoldControl(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const auto hasZeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below20 = (word - 0x20 * ones) & ~word & highs;
    return (below20 | hasZeroByte(word ^ (0x7f * ones)) | hasZeroByte(word ^ (0xc2 * ones))) != 0;
}

// The first control character from `at` on, or `end`.
const char *firstControl(const char *at, const char *end)
{
    for (;;) {
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if (mayHoldControl(word))
                break;
            at += 8;
        }
        const char *const stop = end - at > 8 ? at + 8 : end;
        for (; at < stop; ++at) {
            if (isControl(at, end))
                return at;
        }
        if (at == end)
            return end;
    }
}

} // namespace

void appendOneLine(QByteArray &out, const QByteArray &text)
{
    const char *at = text.constData();
    const char *const end = at + text.size();
    static const char digits[] = "0123456789abcdef";
    while (at < end) {
        const char *plain = firstControl(at, end);
        out.append(at, int(plain - at));
        if (plain == end)
            break;
        const auto byte = static_cast<unsigned char>(*plain);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == 0xc2) {
            const auto code = static_cast<unsigned char>(plain[1]);
            out += "\\u00";
            out += digits[code >> 4];
            out += digits[code & 0xf];
            ++plain;
        } else {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        }
        at = plain + 1;
    }
}

QByteArray oneLine(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    appendOneLine(out, text);
    return out;
}

QString oneLineText(const QString &text)
{
    QString shown = QString::fromUtf8(oneLine(text.toUtf8()));
    shown.replace(QChar(0x2028), QLatin1String("\\u2028"));
    shown.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return shown;
}
