#pragma once
// What the web routes read of the editing session with the selected unit, beside the
// settings in the store: the status records of the unit's last all-status reply (units
// whose firmware is older than 1.2.0 report their status only that way) and the result
// of the last programming. The editing state implements it.
#include "protocol/klcpstatusrecords.h"

#include <QtGlobal>

class EditingSession
{
public:
    virtual ~EditingSession() = default;

    // The system inputs, the KLCP_IO_CHANNELS channel records and the modem record of the
    // last all-status reply; all zero until one has arrived.
    virtual const SysErrorStatus &rawSysErrors() const = 0;
    virtual const IoChannelStatus *rawIoStatus() const = 0;
    virtual const GsmInfoStatus &rawGsmStatus() const = 0;

    // 1 once the unit has programmed the staged settings, else 0.
    virtual quint8 programResultFlag() const = 0;
};
