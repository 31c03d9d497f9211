/*
 * Builds the offer from the configuration and the fixed settings answer from the open image, anew
 * for each request. Nothing is cached, so a changed value shows in the next answer.
 */
#include "simunithandlers.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"

namespace {

// A length of zero or less gives an empty array, which the callers still return as one entry of
// their list.
QByteArray packetBytes(const uint8_t *packet, int length)
{
    return length > 0 ? QByteArray(reinterpret_cast<const char *>(packet), length) : QByteArray();
}

SimReplies offer(const SimUnitConfig &config)
{
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    const uint16_t length = klcpBuildOffer(
        buf, config.address.toIPv4Address(), config.secondAddress.toIPv4Address(), config.dbStatus,
        config.location.toLatin1().constData(), config.serial.toLatin1().constData(),
        config.unitType.toLatin1().constData(), config.mac.toLatin1().constData(), config.reachable ? 1 : 0,
        config.passwordNeeded ? 1 : 0);
    // A negative port keeps what the codec wrote; 0 counts as configured and is written.
    if (config.webPort >= 0) {
        // The codec announces its own port; a unit configured otherwise patches the field.
        putU16Be(buf + 128, uint16_t(config.webPort));
        // The last byte is the checksum over all bytes before it, so it has to be computed again
        // after the port was patched.
        buf[length - 1] = klcpChecksum(buf, length - 1u);
    }
    return {packetBytes(buf, length)};
}

SimReplies fixedSettings()
{
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    // Held in named variables so that the pointers from constData stay valid during the codec
    // call.
    const QByteArray swVersion = getQStringSettingValue(KEY_SWVERSION).toLatin1();
    const QByteArray swSpecial = getQStringSettingValue(KEY_SWSPECIAL).toLatin1();
    const int length =
        klcpKeyValPutSettingsFixed(buf, 0, swVersion.constData(), swSpecial.constData(),
                                   getUint8SettingValue(KEY_NEW_SW_AVAILABLE),
                                   getUint8SettingValue(KEY_SETTINGS_VERSION), 0);
    return {packetBytes(buf, length)};
}

} // namespace

void addDiscoveryHandlers(SimUnitDispatcher &dispatcher, const SimUnitConfig &config)
{
    // The configuration is captured by reference: later changes reach the next offer, and it must
    // outlive the dispatcher's use.
    dispatcher.add(TP_DISCOVER, SimUnitDispatcher::anySubtype,
                   [&config](const SimRequest &) { return offer(config); });
}

void addSettingsReadHandlers(SimUnitDispatcher &dispatcher)
{
    dispatcher.add(TP_SETTINGS, GET_FIXED, [](const SimRequest &) { return fixedSettings(); });
}
