#pragma once
// The settings side of the simulated unit beyond the fixed and system groups: it answers
// GET_ETHERNET, GET_SERVER, GET_GPRS (in the 16-byte login form up to settings version 4),
// GET_GSM, GET_IO_CHANNEL (echoing the channel asked for), GET_CALLLISTS (echoing the list
// and entries asked for), GET_SYS_INPUTS and GET_MODEM from its settings image; a request
// it cannot answer gets RESP_NACK. It can be told to answer the next channel or call-list
// request with another channel or list byte, and it lists its settings on request.
#include "simunitdispatcher.h"

#include <QByteArray>
#include <QString>

#include <functional>

class SimUnitSettings
{
public:
    explicit SimUnitSettings(std::function<void(const QString &)> report);

    void addHandlers(SimUnitDispatcher &dispatcher);

    // Gives every channel and call-list entry of the open image a name of its own, so that
    // values filed under the wrong channel or list show. False when a write fails.
    static bool markImage();

    // The next GET_IO_CHANNEL answer carries this channel byte; the next GET_CALLLISTS
    // answer this list byte (the pairs stay those asked for).
    void wrongChannelOnce(uint8_t channel) { wrongChannel = channel; }
    void wrongListOnce(uint8_t list) { wrongList = list; }

    // Reports "setting <key> <hex>" for every key of the installed table that the image
    // holds, the value as the store gives it (the schema size of bytes).
    void dump() const;
    // The image holds bytes, the row's size of them as dump shows them, for key, committed.
    static bool setValue(quint16 key, const QByteArray &bytes);

private:
    SimReplies ioChannel(const SimRequest &request);
    SimReplies callList(const SimRequest &request);

    std::function<void(const QString &)> report;
    int wrongChannel = -1;
    int wrongList = -1;
};
