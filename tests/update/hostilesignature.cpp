/*
 * Builds OpenPGP packets byte by byte, and from them a small message that unpacks to about a
 * gibibyte. DeflateWriter writes the innermost stream by hand, so the zeros are never held in
 * memory: repeat codes stand for them. compressedMessage() wraps that stream in a packet and
 * compresses the result twice more.
 */
#include "tests/update/hostilesignature.h"

namespace tarntest {

namespace {

// Writes a raw deflate stream with the fixed codes, least significant bit first.
class DeflateWriter
{
public:
    DeflateWriter() { bits(0b011, 3); } // the final block, fixed codes
    void literal(uchar byte)
    {
        // The fixed codes give bytes 0 to 143 eight bits and the rest nine: 0xCB (203) becomes
        // 0x190 + 59 = 0x1CB.
        if (byte < 144)
            code(0x30 + byte, 8);
        else
            code(0x190 + byte - 144, 9);
    }
    // The byte before, 258 times over: length code 285, distance code 0.
    void repeat258()
    {
        code(0xC5, 8);
        // Distance code 0 means one byte back, in five bits and with no extra bits.
        code(0, 5);
    }
    QByteArray finish()
    {
        code(0, 7); // end of block
        // A last byte begun but not full goes out with zeros in its upper bits. Nothing may be
        // written after this.
        if (used)
            out.append(char(current));
        return out;
    }

private:
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            current |= ((value >> i) & 1) << used;
            if (++used == 8) {
                out.append(char(current));
                current = 0;
                used = 0;
            }
        }
    }
    // Huffman codes go most significant bit first.
    void code(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bits((value >> i) & 1, 1);
    }

    QByteArray out;
    uchar current = 0;
    int used = 0;
};

} // namespace

QByteArray openPgpPacket(int tag, const QByteArray &body)
{
    QByteArray bytes;
    // 0xC0 marks the new packet format, which leaves six bits for the tag; 0xFF announces a
    // four-byte length, most significant byte first.
    bytes.append(char(0xC0 | tag)).append(char(0xFF));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(quint32(body.size()) >> shift));
    return bytes + body;
}

QByteArray compressedMessage()
{
    const quint32 zeros = 1u << 30;
    // (2^30 - 1) / 258 gives 4161790 runs; with the single zero before them that makes 1073741821
    // zeros.
    const quint32 runs = (zeros - 1) / 258;
    QByteArray literalHeader;
    literalHeader.append(char(0xCB)).append(char(0xFF));
    // The 6 counts the bytes in front of the data: the format "b", an empty file name's length and
    // four date bytes. The length must match what the stream unpacks to.
    const quint32 literalLength = runs * 258 + 1 + 6;
    for (int shift = 24; shift >= 0; shift -= 8)
        literalHeader.append(char(literalLength >> shift));
    literalHeader.append("b\0\0\0\0\0", 6);
    DeflateWriter deflate;
    for (char byte : literalHeader)
        deflate.literal(uchar(byte));
    deflate.literal(0);
    for (quint32 i = 0; i < runs; ++i)
        deflate.repeat258();
    QByteArray message = openPgpPacket(8, QByteArray(1, '\x01') + deflate.finish()); // ZIP
    // qCompress() puts a four-byte length before the zlib stream, which is no part of it; mid(4)
    // drops that.
    for (int round = 0; round < 2; ++round)
        message = openPgpPacket(8, QByteArray(1, '\x02') + qCompress(message, 9).mid(4)); // ZLIB
    return message;
}

} // namespace tarntest
