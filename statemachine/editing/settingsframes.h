#pragma once
// The PUT frames of the settings groups, built from the store as they go to the unit
// (scrambled when the protocol scrambles). An empty frame means the builder found nothing
// that fits, or the frame did not pass the packet check.
#include <QByteArray>
#include <QList>

#include <cstdint>

namespace settingsframes {

// The frame a builder left in buf with length len, checked; empty when len is 0 or the
// frame is not a valid packet.
QByteArray checkedFrame(const uint8_t *buf, int len);

QByteArray system();
// The request for the system settings (GET_SYSTEM), which the unit answers with data.
QByteArray systemRequest();
QByteArray ethernet();
QByteArray server();
// Always in the form whose sizes the installed schema gives.
QByteArray gprs();
QByteArray gsm();
QByteArray sysInputs();
QByteArray modem();
QByteArray ioChannel(uint8_t channel);
// Entries first to last of a call list.
QByteArray callList(uint8_t list, uint8_t first, uint8_t last);

// What a call list goes to the unit as: entries 0 to 3, then 4 to 7.
struct CallListHalf
{
    uint8_t first;
    uint8_t last;
};
constexpr CallListHalf callListHalves[] = {{0, 3}, {4, 7}};

} // namespace settingsframes
