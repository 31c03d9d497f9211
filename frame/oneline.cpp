#include "frame/oneline.h"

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

} // namespace

void appendOneLine(QByteArray &out, const QByteArray &text)
{
    const char *at = text.constData();
    const char *const end = at + text.size();
    static const char digits[] = "0123456789abcdef";
    while (at < end) {
        const char *plain = at;
        while (plain < end && !isControl(plain, end))
            ++plain;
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
