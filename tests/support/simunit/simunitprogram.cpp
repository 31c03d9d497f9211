#include "simunitprogram.h"
#include "simunitstatusvalues.h"

#include "simunit.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "store/dbstore.h"

#include <QTimer>

#include <cstring>

namespace {

constexpr quint16 keyLoginActive = 1008;

QByteArray response(uint8_t code)
{
    uint8_t buf[KLCP_RESPONSE_SIZE];
    return QByteArray(reinterpret_cast<const char *>(buf), klcpBuildResponse(buf, code));
}

// The parser of a PUT kind; the parsers end texts in place, so they get a copy.
int parsePut(uint8_t kind, uint8_t *packet)
{
    uint8_t channel = 0;
    switch (kind) {
    case PUT_ETHERNET:
        return klcpKeyValGetSettingsEthernet(packet);
    case PUT_SERVER:
        return klcpKeyValGetSettingsServer(packet);
    case PUT_GPRS:
        return klcpKeyValGetSettingsGprs(packet);
    case PUT_GSM:
        return klcpKeyValGetSettingsGsm(packet);
    case PUT_IO_CHANNEL:
        if (packet[KLCP_HEADER_SIZE] >= KLCP_IO_CHANNELS)
            return -1;
        return klcpKeyValGetSettingsIoChannel(packet, &channel);
    case PUT_CALLLISTS:
        if (packet[KLCP_HEADER_SIZE] >= KLCP_CALLLIST_COUNT)
            return -1;
        return klcpKeyValGetSettingsCallList(packet);
    case PUT_SYS_INPUTS:
        return klcpKeyValGetSettingsSysInputs(packet);
    case PUT_MODEM:
        return klcpKeyValGetSettingsModem(packet);
    default:
        return -1;
    }
}

} // namespace

SimUnitProgram::SimUnitProgram(SimUnit &simUnit, std::function<void(const QString &)> reportLine, QObject *parent)
    : QObject(parent)
    , unit(simUnit)
    , report(std::move(reportLine))
{
}

void SimUnitProgram::addHandlers(SimUnitDispatcher &dispatcher)
{
    for (const uint8_t kind : {PUT_ETHERNET, PUT_SERVER, PUT_GPRS, PUT_GSM, PUT_IO_CHANNEL, PUT_CALLLISTS,
                               PUT_SYS_INPUTS, PUT_MODEM})
        dispatcher.add(TP_SETTINGS, kind, [this](const SimRequest &request) { return putSettings(request); });
    dispatcher.add(TP_SETTINGS, PUT_FIXED, [this](const SimRequest &request) { return putFixed(request); });
    dispatcher.add(TP_COMMAND, CMD_START_SETTINGS, [](const SimRequest &) { return SimReplies{response(RESP_ACK)}; });
    dispatcher.add(TP_COMMAND, CMD_STOP_SETTINGS, [this](const SimRequest &) {
        // The answer goes out when the handler returns; the unit goes down after it.
        if (rebootAfterStop)
            QTimer::singleShot(0, this, [this] { reboot(); });
        return store(RESP_ACK);
    });
    dispatcher.add(TP_COMMAND, CMD_PROG_SETTINGS,
                   [this](const SimRequest &) { return store(RESP_ACK_PROG_SETTINGS); });
    dispatcher.add(TP_COMMAND, CMD_REBOOT, [this](const SimRequest &) { return rebootCommand(); });
    for (const uint8_t code : {CMD_CLI_COMMAND, CMD_SET_OUTPUT, CMD_RESET_PULSE_COUNTERS})
        dispatcher.add(TP_COMMAND, code, [](const SimRequest &) { return SimReplies{response(RESP_ACK)}; });
}

SimReplies SimUnitProgram::putSettings(const SimRequest &request)
{
    if (request.length > int(KLCP_MAX_PACKET_SIZE) || request.length < int(KLCP_MIN_PACKET_SIZE) + 1)
        return {response(RESP_NACK)};
    uint8_t packet[KLCP_MAX_PACKET_SIZE];
    memcpy(packet, request.packet, size_t(request.length));
    if (parsePut(klcpGetSubtype(packet), packet) < 0)
        return {response(RESP_NACK)};
    ++takenSinceStore;
    return {response(RESP_ACK)};
}

SimReplies SimUnitProgram::putFixed(const SimRequest &request)
{
    if (request.length > int(KLCP_MAX_PACKET_SIZE))
        return {response(RESP_NACK)};
    // Written only when the frame allows it (its 65001 pair); the unit keeps them at once.
    klcpKeyValGetSettingsFixed(request.packet, 0);
    DbStoreInit(0);
    return {response(RESP_ACK_PUT_FIXED)};
}

SimReplies SimUnitProgram::store(uint8_t ackCode)
{
    DbStoreInit(0);
    report(QStringLiteral("stored %1").arg(takenSinceStore));
    takenSinceStore = 0;
    return {response(ackCode)};
}

SimReplies SimUnitProgram::rebootCommand()
{
    // The answer, if any, still goes out: the unit is down only from the next request on.
    const SimReplies replies = ackReboot ? SimReplies{response(RESP_ACK)} : SimReplies{};
    reboot();
    return replies;
}

void SimUnitProgram::reboot(bool powerCut, int reason)
{
    // What was sent but not stored is gone after the restart.
    DeleteNewValues(DBS_AREA_SETTINGS);
    takenSinceStore = 0;
    unit.mode = SimReplyMode::Silent;
    report(QStringLiteral("%1 %2").arg(powerCut ? QStringLiteral("powercut") : QStringLiteral("reboot")).arg(rebootMs));
    QTimer::singleShot(rebootMs, this, [this, powerCut, reason] {
        if (restarted)
            restarted(powerCut, reason);
        DbStoreInit(0);
        // A restart ends the tool's session: the login flag it stored with the settings goes.
        setUint8Setting(keyLoginActive, 0, 255, true);
        unit.mode = SimReplyMode::Normal;
        report(QStringLiteral("rebooted"));
    });
}
