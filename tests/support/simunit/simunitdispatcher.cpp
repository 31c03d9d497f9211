/*
 * Keeps the handlers in the order they were added and gives a request to the first one for its
 * exact type and subtype, or else to the first that takes any subtype of that type.
 */
#include "simunitdispatcher.h"

void SimUnitDispatcher::add(uint8_t type, int subtype, SimRequestHandler handler)
{
    entries.append(Entry{type, subtype, std::move(handler)});
}

bool SimUnitDispatcher::dispatch(const SimRequest &request, SimReplies *replies) const
{
    // The type and subtype sit in bytes 6 and 7, so a shorter packet is turned away before either
    // is read.
    if (!request.packet || request.length < 8)
        return false;
    const uint8_t type = request.packet[6];
    const int subtype = request.packet[7];
    const Entry *fallback = nullptr;
    for (const Entry &entry : entries) {
        if (entry.type != type)
            continue;
        if (entry.subtype == subtype) {
            *replies = entry.handler(request);
            return true;
        }
        // The search goes on from here, as an exact entry may still follow.
        if (entry.subtype == anySubtype && !fallback)
            fallback = &entry;
    }
    if (!fallback)
        return false;
    *replies = fallback->handler(request);
    return true;
}
