/*
 * Builds the two fixed-settings requests through one helper, so that asking and writing differ
 * only in the put argument, 0 or 1, and go through the same frame check.
 */
#include "statemachine/programming/fixedframes.h"

#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "statemachine/editing/settingsframes.h"

namespace fixedframes {

namespace {

QByteArray build(int put, bool allowEdit)
{
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    const int len = klcpKeyValPutSettingsFixed(buf, put, "sw_dummy", "sp_dummy", 0, 0, allowEdit ? 1 : 0);
    return settingsframes::checkedFrame(buf, len);
}

} // namespace

QByteArray getFixed(bool allowEdit)
{
    return build(0, allowEdit);
}

QByteArray putFixed(bool allowEdit)
{
    return build(1, allowEdit);
}

} // namespace fixedframes
