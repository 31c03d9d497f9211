/*
 * Walks the bytes from packet to packet and accepts them only when each is a signature packet and
 * the last ends exactly where the data ends. isDetachedSignature keeps the position, and
 * readHeader works out from either packet format where the body starts and how long it is. The
 * signature's contents are not verified here.
 */
#include "update/openpgpsignature.h"

namespace {

constexpr int signaturePacketTag = 2;

struct PacketHeader
{
    int tag = 0;
    // Counts the first byte too, so position plus headerLength is where the body starts.
    qint64 headerLength = 0;
    qint64 bodyLength = 0;
};

quint32 bigEndian(const uchar *bytes, int count)
{
    // The bytes 0x01 0x2c give 1 * 256 + 44 = 300. The value holds four bytes at most, the largest
    // count used.
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The header of the packet at `at`, or false with why; reads nothing past `size`.
bool readHeader(const uchar *bytes, qint64 size, qint64 at, PacketHeader *header, QString *why)
{
    // The caller keeps at below size, so this byte exists.
    const uchar first = bytes[at];
    if (!(first & 0x80)) {
        *why = QStringLiteral("no OpenPGP packet at byte %1").arg(at);
        return false;
    }
    const qint64 left = size - at - 1; // bytes after the first header byte
    // The new format: the low six bits are the type, so 0xc2 gives 2.
    if (first & 0x40) {
        header->tag = first & 0x3f;
        if (left < 1) {
            *why = QStringLiteral("packet header cut short at byte %1").arg(at);
            return false;
        }
        const uchar length = bytes[at + 1];
        if (length < 192) {
            header->headerLength = 2;
            header->bodyLength = length;
        } else if (length < 224) {
            header->headerLength = 3;
            if (left < 2) {
                *why = QStringLiteral("packet header cut short at byte %1").arg(at);
                return false;
            }
            // The bytes 193 and 44 give 256 + 44 + 192 = 492. Adding 192 continues where the
            // one-byte form ends.
            header->bodyLength = ((length - 192) << 8) + bytes[at + 2] + 192;
        } else if (length == 255) {
            header->headerLength = 6;
            if (left < 5) {
                *why = QStringLiteral("packet header cut short at byte %1").arg(at);
                return false;
            }
            header->bodyLength = bigEndian(bytes + at + 2, 4);
        } else {
            // Partial lengths belong to streamed data, never to a signature.
            *why = QStringLiteral("packet of partial length at byte %1").arg(at);
            return false;
        }
        return true;
    }
    // The old format: 0x89 gives type 2 and length type 1, hence two length bytes.
    header->tag = (first >> 2) & 0x0f;
    const int lengthType = first & 0x03;
    if (lengthType == 3) {
        *why = QStringLiteral("packet of indeterminate length at byte %1").arg(at);
        return false;
    }
    const int lengthBytes = 1 << lengthType;
    if (left < lengthBytes) {
        *why = QStringLiteral("packet header cut short at byte %1").arg(at);
        return false;
    }
    header->headerLength = 1 + lengthBytes;
    header->bodyLength = bigEndian(bytes + at + 1, lengthBytes);
    return true;
}

} // namespace

bool isDetachedSignature(const QByteArray &bytes, QString *why)
{
    // Without this test the loop would not run at all and empty data would pass.
    if (bytes.isEmpty()) {
        *why = QStringLiteral("empty signature");
        return false;
    }
    if (bytes.size() > maxSignatureSize) {
        *why = QStringLiteral("signature of %1 bytes, more than %2").arg(bytes.size()).arg(maxSignatureSize);
        return false;
    }
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    for (qint64 at = 0; at < size;) {
        PacketHeader header;
        if (!readHeader(data, size, at, &header, why))
            return false;
        if (header.tag != signaturePacketTag) {
            *why = QStringLiteral("packet of type %1 at byte %2, not a signature").arg(header.tag).arg(at);
            return false;
        }
        // readHeader has made sure that the header fits, so the right side is not negative.
        if (header.bodyLength > size - at - header.headerLength) {
            *why = QStringLiteral("signature packet at byte %1 runs past the end").arg(at);
            return false;
        }
        const qint64 body = at + header.headerLength;
        // The zero test comes first: an empty body at the end has no byte to read.
        if (header.bodyLength == 0 || data[body] < 3 || data[body] > 5) {
            *why = QStringLiteral("signature packet at byte %1 of no known version").arg(at);
            return false;
        }
        // Grows by at least three bytes and never passes size, so the loop ends.
        at = body + header.bodyLength;
    }
    return true;
}
