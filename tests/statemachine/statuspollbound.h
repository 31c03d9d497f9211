#pragma once
// How long the editing session lets its requests and its status poll take, with its timers
// as the program scales them: a test waits for polls that long, and a poll that takes
// longer has the unit given up.
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "statemachine/states/kleditsettings.h"

namespace tarntest {

// A request asked, and asked again after each time-out, `sends` times in all.
inline int resendsBoundMs(int sends)
{
    return sends * (TarnConfig::scaledMs(responseTimeout()) + TarnConfig::scaledMs(KL_EditSettings::resendDelayMs));
}

// One cycle of the status poll of `requests` requests (4 for the key/value firmware): its
// pause, and each request asked until the unit is given up, then the moment the queue
// settles after its answer.
inline int pollBoundMs(int requests = 1)
{
    return TarnConfig::scaledMs(KL_EditSettings::statusPollMs)
           + requests * (resendsBoundMs(KL_EditSettings::maxResends + 2) + TarnConfig::scaledMs(KL_EditSettings::resendDelayMs));
}

} // namespace tarntest
