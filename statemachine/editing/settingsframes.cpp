/*
 * Each group function hands a zeroed packet buffer to a protocol builder, and checkedFrame turns
 * the buffer and the returned length into a byte array, or an empty one. The builders' last
 * argument selects the form: 1 for a PUT with values, 0 for the GET that systemRequest makes.
 */
#include "statemachine/editing/settingsframes.h"

#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"

namespace settingsframes {

namespace {

using GroupBuilder = int (*)(uint8_t *, int);

QByteArray group(GroupBuilder build)
{
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    return checkedFrame(buf, build(buf, 1));
}

} // namespace

QByteArray checkedFrame(const uint8_t *buf, int len)
{
    // A builder's zero or negative result ends here too, so callers have just the empty array to
    // test for.
    if (!buf || len < int(KLCP_MIN_PACKET_SIZE) || len > int(KLCP_MAX_PACKET_SIZE))
        return {};
    QByteArray frame(reinterpret_cast<const char *>(buf), len);
    // The check reads the packet as the unit does: unscrambled.
    QByteArray plain = frame;
    // The non-const data() detaches plain from frame, so unscrambling in place leaves the returned
    // bytes as the builder made them.
    auto *bytes = reinterpret_cast<uint8_t *>(plain.data());
    klcpUnscrambleIfEnabled(bytes, size_t(plain.size()));
    // The length in the header must also match the builder's: a packet that says 40 with len 42 is
    // refused.
    if (!klcpValidate(bytes, size_t(plain.size())) || klcpGetLength(bytes) != unsigned(len))
        return {};
    return frame;
}

QByteArray system() { return group(klcpKeyValPutSettingsSystem); }

QByteArray systemRequest()
{
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    return checkedFrame(buf, klcpKeyValPutSettingsSystem(buf, 0));
}
QByteArray ethernet() { return group(klcpKeyValPutSettingsEthernet); }
QByteArray server() { return group(klcpKeyValPutSettingsServer); }
QByteArray gprs() { return group(klcpKeyValPutSettingsGprs); }
QByteArray gsm() { return group(klcpKeyValPutSettingsGsm); }
QByteArray sysInputs() { return group(klcpKeyValPutSettingsSysInputs); }
QByteArray modem() { return group(klcpKeyValPutSettingsModem); }

QByteArray ioChannel(uint8_t channel)
{
    if (channel >= KLCP_IO_CHANNELS)
        return {};
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    return checkedFrame(buf, klcpKeyValPutSettingsIoChannel(buf, &channel, 1));
}

QByteArray callList(uint8_t list, uint8_t first, uint8_t last)
{
    // Both ends are inclusive and count from 0, so 0 to 3 means four entries and last may not
    // reach KLCP_CALLLIST_ITEMS.
    if (list >= KLCP_CALLLIST_COUNT || first > last || last >= KLCP_CALLLIST_ITEMS)
        return {};
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    return checkedFrame(buf, klcpKeyValPutSettingsCallList(buf, list, first, last, 1));
}

} // namespace settingsframes
