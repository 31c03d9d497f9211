/*
 * Answers the login requests and plays other tools that compete for the same login flag. A hold
 * (otherToolHolds) makes stopConfig refuse until it is released or its polls run out. A claim
 * (otherToolClaimed) is only remembered here and ends once the flag is found at 0, so
 * otherClaimStands is asked before the claim is relied on. otherToolTries lets a timer make and
 * drop such claims, while witness notes when frames arrive, so that the timer can wait for a quiet
 * moment.
 */
#include "simunitlogin.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "store/dbstore.h"

#include <cstring>

namespace {

constexpr quint16 keyLoginActive = 1008;

QByteArray response(uint8_t code)
{
    uint8_t buf[KLCP_RESPONSE_SIZE];
    return QByteArray(reinterpret_cast<const char *>(buf), klcpBuildResponse(buf, code));
}

bool setLoginFlag(int value)
{
    return setUint8Setting(keyLoginActive, value, 255, true);
}

} // namespace

SimUnitLogin::SimUnitLogin(std::function<void(const QString &)> reportLine)
    : report(std::move(reportLine))
{
    QObject::connect(&otherToolTimer, &QTimer::timeout, [this] { otherToolTurn(); });
}

void SimUnitLogin::addHandlers(SimUnitDispatcher &dispatcher)
{
    dispatcher.add(TP_SETTINGS, GET_SYSTEM, [this](const SimRequest &) { return systemSettings(); });
    dispatcher.add(TP_SETTINGS, PUT_SYSTEM, [this](const SimRequest &request) { return putSystem(request); });
    dispatcher.add(TP_COMMAND, CMD_START_CONFIG, [this](const SimRequest &) { return startConfig(); });
    dispatcher.add(TP_COMMAND, CMD_STOP_CONFIG, [this](const SimRequest &) { return stopConfig(); });
    dispatcher.add(TP_COMMAND, CMD_SEND_TEMPPWD, [this](const SimRequest &request) { return tempPasswd(request); });
}

// A positive polls is counted down by systemSettings; with zero or a negative number the hold
// lasts until releaseOtherTool.
bool SimUnitLogin::holdByOtherTool(int polls)
{
    otherToolHolds = true;
    pollsUntilRelease = polls;
    return setLoginFlag(1);
}

// Sets the flag and records nothing, so stopConfig can clear it and witness does not report frames
// beside it.
bool SimUnitLogin::claimAsOtherTool()
{
    return setLoginFlag(1);
}

bool SimUnitLogin::otherClaimStands()
{
    // A claim dropped here does not return when the flag is set again; it takes a new
    // tryClaimAsOtherTool.
    if (otherToolClaimed && getUint8SettingValue(keyLoginActive) == 0)
        otherToolClaimed = false; // cleared since, by a release, a restart or a write
    return otherToolClaimed;
}

bool SimUnitLogin::tryClaimAsOtherTool()
{
    if (getUint8SettingValue(keyLoginActive) != 0 || !setLoginFlag(1))
        return false;
    otherToolClaimed = true;
    report(QStringLiteral("otheruser claimed"));
    return true;
}

bool SimUnitLogin::letGoAsOtherTool()
{
    // Without this check the tool could clear a flag that somebody else set after its own claim
    // was gone.
    if (!otherClaimStands())
        return false;
    otherToolClaimed = false;
    report(QStringLiteral("otheruser let go"));
    return setLoginFlag(0);
}

bool SimUnitLogin::otherToolTries(int everyMs, int holdMs, int quietMs)
{
    // Stopping the timer leaves a standing claim alone, so a new interval carries on with it; only
    // an interval of zero or less lets go.
    otherToolTimer.stop();
    if (everyMs <= 0) {
        letGoAsOtherTool(); // false when no claim of its stands
        return true;
    }
    otherToolHoldMs = holdMs;
    otherToolQuietMs = quietMs;
    otherToolTimer.start(everyMs);
    return true;
}

void SimUnitLogin::otherToolTurn()
{
    // Each turn either looks after a standing claim or tries for a new one. With turns every 100
    // ms and a hold of 250 ms, a claim made at 100 is kept at 200 and 300 and let go at 400, so
    // the next try comes at 500.
    if (otherClaimStands()) {
        if (otherClaimAge.hasExpired(otherToolHoldMs))
            letGoAsOtherTool();
        return;
    }
    // Until a first frame has started sinceFrame, the moment counts as quiet.
    if (sinceFrame.isValid() && !sinceFrame.hasExpired(otherToolQuietMs))
        return;
    if (tryClaimAsOtherTool())
        otherClaimAge.start();
}

// Has to see a frame before its handler does: a CMD_STOP_CONFIG handled first would clear the
// flag, and the claim it ended would go unreported.
void SimUnitLogin::witness(const uint8_t *frame)
{
    const uint8_t type = klcpGetType(frame);
    const uint8_t subtype = klcpGetSubtype(frame);
    if (type != TP_DISCOVER)
        sinceFrame.start();
    // Settings kinds above 10 put, even status kinds put, commands and firmware frames act.
    const bool writes = type == TP_COMMAND || type == TP_SW_UPDATE
        || (type == TP_SETTINGS && klcpGetSettingsKind(frame) > 10)
        || (type == TP_ALL_STATUS && subtype % 2 == 0);
    if (writes && otherClaimStands())
        report(QStringLiteral("beside otheruser %1 %2").arg(type).arg(subtype));
}

bool SimUnitLogin::releaseOtherTool()
{
    otherToolHolds = false;
    // A negative count keeps systemSettings from counting down.
    pollsUntilRelease = -1;
    return setLoginFlag(0);
}

SimReplies SimUnitLogin::systemSettings()
{
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    const int length = klcpKeyValPutSettingsSystem(buf, 0);
    // The answer was built above, so the poll that ends the hold still shows the flag as set. With
    // two polls, the second answer shows it for the last time and the third shows it clear.
    if (otherToolHolds && pollsUntilRelease > 0 && --pollsUntilRelease == 0) {
        releaseOtherTool();
        report(QStringLiteral("otheruser released"));
    }
    return {QByteArray(reinterpret_cast<const char *>(buf), length)};
}

SimReplies SimUnitLogin::putSystem(const SimRequest &request)
{
    // The length check also keeps the copy below within its buffer.
    if (claimRefused() || request.length > int(KLCP_MAX_PACKET_SIZE))
        return {response(RESP_NACK)};
    // The parser ends texts in place, so it works on a copy.
    uint8_t packet[KLCP_MAX_PACKET_SIZE];
    memcpy(packet, request.packet, size_t(request.length));
    if (klcpKeyValGetSettingsSystem(packet) < 0)
        return {response(RESP_NACK)};
    DbStoreInit(0);
    return {response(RESP_ACK)};
}

SimReplies SimUnitLogin::startConfig()
{
    if (claimRefused() || !setLoginFlag(1))
        return {response(RESP_NACK)};
    return {response(RESP_ACK)};
}

// Clears the flag without asking who claimed it, which also ends a claim of tryClaimAsOtherTool. A
// failed write is answered with RESP_NACK.
SimReplies SimUnitLogin::stopConfig()
{
    // Another tool's flag stays.
    if (otherToolHolds)
        return {response(RESP_NACK)};
    return {response(setLoginFlag(0) ? RESP_ACK : RESP_NACK)};
}

SimReplies SimUnitLogin::tempPasswd(const SimRequest &request)
{
    uint8_t code[KLCP_TEMPPWD_CODE_SIZE] = {};
    // The length is tested first, so a short frame never reaches the decoder, and a code is
    // reported only after it was decoded.
    if (request.length < int(KLCP_TEMPPWD_SIZE) || klcpGetTempPwd(code, request.packet) != 0)
        return {response(RESP_NACK)};
    report(QStringLiteral("temppwd %1")
               .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(code), sizeof code).toHex())));
    return {response(RESP_ACK)};
}
