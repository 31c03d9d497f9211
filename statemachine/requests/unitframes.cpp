/*
 * Builds command frames and looks into frames kept in the form in which they are sent. The tests
 * and frameName() read a plain copy from plainOf(), so the caller's bytes stay ready to send. A
 * frame shorter than KLCP_MIN_PACKET_SIZE is turned away before any header field is read: the
 * tests give false and the name is "?".
 */
#include "statemachine/requests/unitframes.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"

namespace unitframes {

QByteArray command(uint8_t code)
{
    uint8_t buf[KLCP_COMMAND_SIZE] = {};
    const uint16_t len = klcpBuildCommand(buf, code);
    // The returned length, not the buffer's size, decides how many bytes the frame gets; 0 gives
    // an empty frame.
    return QByteArray(reinterpret_cast<const char *>(buf), len);
}

QByteArray plainOf(const QByteArray &frame)
{
    // The copy shares its bytes with frame until data() detaches it, so unscrambling in place
    // leaves frame unchanged. A frame that is too short comes back as it is.
    QByteArray plain = frame;
    if (plain.size() >= int(KLCP_MIN_PACKET_SIZE))
        klcpUnscrambleIfEnabled(reinterpret_cast<uint8_t *>(plain.data()), size_t(plain.size()));
    return plain;
}

namespace {

// Whether the frame (as sent) is whole, and its plain bytes meet the test.
bool plainMeets(const QByteArray &frame, bool (*test)(const uint8_t *bytes, uint8_t value), uint8_t value)
{
    if (frame.size() < int(KLCP_MIN_PACKET_SIZE))
        return false;
    const QByteArray plain = plainOf(frame);
    // test is a plain function pointer, so the lambdas given to it cannot capture and get the
    // value to compare as an argument.
    return test(reinterpret_cast<const uint8_t *>(plain.constData()), value);
}

} // namespace

bool isCommand(const QByteArray &frame, uint8_t code)
{
    return plainMeets(
        frame, [](const uint8_t *bytes, uint8_t value) {
            return klcpGetType(bytes) == TP_COMMAND && klcpGetCommand(bytes) == value;
        },
        code);
}

bool isReboot(const QByteArray &frame)
{
    return isCommand(frame, CMD_REBOOT);
}

bool isSettings(const QByteArray &frame, uint8_t kind)
{
    return plainMeets(
        frame, [](const uint8_t *bytes, uint8_t value) {
            return klcpGetType(bytes) == TP_SETTINGS && klcpGetSettingsKind(bytes) == value;
        },
        kind);
}

// Goes by the order of the kinds: GET_MODEM itself gives false, anything numbered above it true. A
// new GET kind numbered above GET_MODEM would count as a PUT.
bool isSettingsPut(const QByteArray &frame)
{
    return plainMeets(
        frame, [](const uint8_t *bytes, uint8_t value) {
            return klcpGetType(bytes) == TP_SETTINGS && klcpGetSettingsKind(bytes) > value;
        },
        GET_MODEM);
}

QString frameName(const QByteArray &frame)
{
    if (frame.size() < int(KLCP_MIN_PACKET_SIZE))
        return QStringLiteral("?");
    const QByteArray plain = plainOf(frame);
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    const uint8_t type = klcpGetType(bytes);
    // Read before the type is looked at, because it serves both as the command code and as the
    // settings kind.
    const uint8_t kind = klcpGetSubtype(bytes);
    if (type == TP_COMMAND)
        return QString::fromLatin1(klcpCommandName(kind));
    if (type != TP_SETTINGS)
        return QString::fromLatin1(klcpTypeName(type));
    QString name = QString::fromLatin1(klcpSettingsKindName(kind));
    const uint8_t *body = bytes + KLCP_HEADER_SIZE;
    // What exceeds the smallest packet is body. A PUT_CALLLISTS with 2 body bytes keeps its bare
    // name, since three are needed for the call list and its entries.
    const int bodySize = plain.size() - int(KLCP_MIN_PACKET_SIZE);
    if (kind == PUT_IO_CHANNEL && bodySize >= 1)
        name += QStringLiteral(" %1").arg(body[0]);
    else if (kind == PUT_CALLLISTS && bodySize >= 3)
        name += QStringLiteral(" %1 %2-%3").arg(body[0]).arg(body[1]).arg(body[2]);
    return name;
}

} // namespace unitframes
