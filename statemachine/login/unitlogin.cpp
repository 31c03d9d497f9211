/*
 * Interprets the raw login fields of a unit's system settings, telling a missing password from a
 * real one before any text is made of it.
 */
#include "statemachine/login/unitlogin.h"

#include "protocol/klcpscrambler.h"
#include "settings/typedsettings.h"

#include <algorithm>
#include <vector>

namespace {

bool allBytesAre(const quint8 *bytes, int len, quint8 value)
{
    return std::all_of(bytes, bytes + len, [value](quint8 b) { return b == value; });
}

} // namespace

bool loginFlagHeld(quint8 loginActive)
{
    return loginActive != 0;
}

QString storedLoginPassword(const quint8 *stored, int len)
{
    if (!stored || len <= 0 || allBytesAre(stored, len, 0x00) || allBytesAre(stored, len, 0xFF))
        return QString();
    // Unscrambled in a copy, since unscramblePassword() below needs the stored bytes still
    // scrambled; only the first plain byte is looked at.
    std::vector<quint8> plain(stored, stored + len);
    klcpUnscrambleAlways(plain.data(), plain.size(), klcpGetScrambleSeed());
    const bool empty = plain.front() == 0;
    std::fill(plain.begin(), plain.end(), quint8(0));
    // unscramblePassword gives "0" for the empty text, so it is asked only for a real one.
    return empty ? QString() : unscramblePassword(stored, len);
}
