/*
 * Walks a buffer by the packets' length fields and writes each packet as hex, or only its header
 * when type and subtype mark a secret. With asSent a scratch copy is unscrambled for that
 * decision, while the hex still comes from the bytes as given.
 */
#include "endpoint/klnbptrace.h"

#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <QStringList>

namespace {

// A settings kind not listed here is traced in full, so a new one that carries a secret must be
// added.
bool carriesSecret(uint8_t type, uint8_t subtype)
{
    if (type == TP_COMMAND)
        return subtype == CMD_SEND_TEMPPWD;
    if (type != TP_SETTINGS)
        return false;
    switch (subtype) {
    case GET_SYSTEM:
    case PUT_SYSTEM:
    case GET_GPRS:
    case PUT_GPRS:
    case GET_GSM:
    case PUT_GSM:
        return true;
    default:
        return false;
    }
}

} // namespace

QString klnbpTraceBytes(const QByteArray &bytes, bool asSent)
{
    QStringList parts;
    int pos = 0;
    while (pos < bytes.size()) {
        const int remaining = bytes.size() - pos;
        if (remaining < int(KLCP_MIN_PACKET_SIZE)) {
            parts << QStringLiteral("(%1 bytes unframed)").arg(remaining);
            break;
        }
        // Unscrambling changes its buffer, so it gets a copy of the rest.
        QByteArray plain = bytes.mid(pos);
        auto *view = reinterpret_cast<uint8_t *>(plain.data());
        if (asSent && klcpUnscrambleIfEnabled(view, 0, size_t(remaining)) != 0) {
            parts << QStringLiteral("(%1 bytes unframed)").arg(remaining);
            break;
        }
        const int length = klcpGetLength(view);
        // The lower bound also keeps the walk moving: a length of 0 would leave `pos` in place and
        // never end.
        if (length < int(KLCP_MIN_PACKET_SIZE) || length > remaining) {
            parts << QStringLiteral("(%1 bytes unframed)").arg(remaining);
            break;
        }
        const QByteArray packet = bytes.mid(pos, length);
        if (carriesSecret(klcpGetType(view), klcpGetSubtype(view)))
            parts << QString::fromLatin1(packet.left(int(KLCP_HEADER_SIZE)).toHex())
                         + QStringLiteral("(%1 bytes withheld)").arg(length - int(KLCP_HEADER_SIZE));
        else
            parts << QString::fromLatin1(packet.toHex());
        pos += length;
    }
    return parts.join(QStringLiteral(" | "));
}
