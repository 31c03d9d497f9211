#pragma once
// The simulated unit's request dispatcher: one handler per KLCP type and subtype. Each
// feature of the unit (discovery, settings read, and later login, editing, programming,
// firmware update) registers its handlers here.
#include <QByteArray>
#include <QHostAddress>
#include <QList>

#include <cstdint>
#include <functional>

// A received, validated and unscrambled packet.
struct SimRequest
{
    const uint8_t *packet = nullptr;
    int length = 0;
    QHostAddress from;
};

// The plain packets a handler answers with, in order; none for no answer.
using SimReplies = QList<QByteArray>;
using SimRequestHandler = std::function<SimReplies(const SimRequest &)>;

class SimUnitDispatcher
{
public:
    static constexpr int anySubtype = -1;

    // A handler for one subtype takes precedence over one for anySubtype of the same type.
    void add(uint8_t type, int subtype, SimRequestHandler handler);
    // False when no handler takes the request (replies untouched).
    bool dispatch(const SimRequest &request, SimReplies *replies) const;

private:
    struct Entry
    {
        uint8_t type;
        int subtype;
        SimRequestHandler handler;
    };
    QList<Entry> entries;
};
