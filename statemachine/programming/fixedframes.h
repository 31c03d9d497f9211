#pragma once
// The fixed-settings requests of a unit without its production identity: GET_FIXED asks
// for what the unit holds, PUT_FIXED carries the store's fixed settings to it. The version
// texts of the request form are placeholders the unit ignores.
#include <QByteArray>

namespace fixedframes {

// Checked frames as they go to the unit; empty when the built frame fails the packet check.
QByteArray getFixed(bool allowEdit);
QByteArray putFixed(bool allowEdit);

} // namespace fixedframes
