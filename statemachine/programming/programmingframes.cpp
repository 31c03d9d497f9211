#include "statemachine/programming/programmingframes.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"
#include "statemachine/editing/settingsframes.h"

namespace programmingframes {

namespace {

void addGroup(Frames &out, const QByteArray &frame, const QString &errorText)
{
    if (frame.isEmpty())
        out.leftOut << errorText;
    else
        out.frames << frame;
}

} // namespace

QByteArray command(uint8_t code)
{
    uint8_t buf[KLCP_COMMAND_SIZE] = {};
    const uint16_t len = klcpBuildCommand(buf, code);
    return QByteArray(reinterpret_cast<const char *>(buf), len);
}

QByteArray plainOf(const QByteArray &frame)
{
    QByteArray plain = frame;
    if (plain.size() >= int(KLCP_MIN_PACKET_SIZE))
        klcpUnscrambleIfEnabled(reinterpret_cast<uint8_t *>(plain.data()), size_t(plain.size()));
    return plain;
}

bool isCommand(const QByteArray &frame, uint8_t code)
{
    if (frame.size() < int(KLCP_MIN_PACKET_SIZE))
        return false;
    const QByteArray plain = plainOf(frame);
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    return klcpGetType(bytes) == TP_COMMAND && klcpGetCommand(bytes) == code;
}

bool isReboot(const QByteArray &frame)
{
    return isCommand(frame, CMD_REBOOT);
}

QString frameName(const QByteArray &frame)
{
    if (frame.size() < int(KLCP_MIN_PACKET_SIZE))
        return QStringLiteral("?");
    const QByteArray plain = plainOf(frame);
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    const uint8_t type = klcpGetType(bytes);
    const uint8_t kind = klcpGetSubtype(bytes);
    if (type == TP_COMMAND)
        return QString::fromLatin1(klcpCommandName(kind));
    if (type != TP_SETTINGS)
        return QString::fromLatin1(klcpTypeName(type));
    QString name = QString::fromLatin1(klcpSettingsKindName(kind));
    const uint8_t *body = bytes + KLCP_HEADER_SIZE;
    const int bodySize = plain.size() - int(KLCP_MIN_PACKET_SIZE);
    if (kind == PUT_IO_CHANNEL && bodySize >= 1)
        name += QStringLiteral(" %1").arg(body[0]);
    else if (kind == PUT_CALLLISTS && bodySize >= 3)
        name += QStringLiteral(" %1 %2-%3").arg(body[0]).arg(body[1]).arg(body[2]);
    return name;
}

Frames complete(int settingsVersion)
{
    Frames out;
    const bool framed = settingsVersion > lastVersionWithoutSettingsCommands;
    if (framed)
        out.frames << command(CMD_START_SETTINGS);
    addGroup(out, settingsframes::system(), QStringLiteral("Error klcp system settings"));
    addGroup(out, settingsframes::ethernet(), QStringLiteral("Error klcp ethernet settings"));
    addGroup(out, settingsframes::server(), QStringLiteral("Error klcp server settings"));
    addGroup(out, settingsframes::gprs(), QStringLiteral("Error klcp gprs settings"));
    addGroup(out, settingsframes::gsm(), QStringLiteral("Error klcp gsm settings"));
    for (uint8_t list = 0; list < KLCP_CALLLIST_COUNT; ++list) {
        for (const settingsframes::CallListHalf &half : settingsframes::callListHalves)
            addGroup(out, settingsframes::callList(list, half.first, half.last),
                     QStringLiteral("Error klcp callist settings nr= %1 begin= %2 end= %3")
                         .arg(list)
                         .arg(half.first)
                         .arg(half.last));
    }
    for (uint8_t channel = 0; channel < KLCP_IO_CHANNELS; ++channel)
        addGroup(out, settingsframes::ioChannel(channel),
                 QStringLiteral("Error klcp io settings chnr= %1").arg(channel));
    addGroup(out, settingsframes::sysInputs(), QStringLiteral("Error klcp sysInput settings"));
    addGroup(out, settingsframes::modem(), QStringLiteral("Error klcp modem settings"));
    const QByteArray program = command(CMD_PROG_SETTINGS);
    addGroup(out, settingsframes::checkedFrame(reinterpret_cast<const uint8_t *>(program.constData()), program.size()),
             QStringLiteral("Error klcp program settings"));
    if (framed)
        out.frames << command(CMD_STOP_SETTINGS);
    return out;
}

} // namespace programmingframes
