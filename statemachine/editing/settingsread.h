#pragma once
// The settings read of the editing session: the 21 GET requests that ask a unit for every
// settings group, in order (system, Ethernet, server, GPRS, GSM, the eight I/O channels,
// the three call lists in two halves each, system inputs, modem), and the parsing of each
// answer into the settings store.
#include <QString>

#include <cstdint>

// Up to this settings version the unit answers GET_GPRS with its login texts in 16 bytes.
constexpr int firstVersionWithLongGprsLogin = 5;

struct SettingsReadStep
{
    uint8_t kind = 0;    // KlcpSettingsKind of the GET request, 0 before the read
    uint8_t channel = 0; // GET_IO_CHANNEL: 0 to 7
    uint8_t list = 0;    // GET_CALLLISTS: 0 to 2, with the entries first to last
    uint8_t first = 0;
    uint8_t last = 0;

    static SettingsReadStep start();
    // The step after this one once its answer is in; false after the modem, the last one.
    bool advance();
    // The request into packet (KLCP_MAX_PACKET_SIZE bytes) for a unit of the given settings
    // version; its length, 0 when it cannot be built.
    int build(uint8_t *packet, int settingsVersion) const;
    // The status line while the step's answer is awaited.
    QString statusText() const;
    // "GET_SYSTEM", "GET_IO_CHANNEL 3", "GET_CALLLISTS 1 4-7".
    QString describe() const;
};

// Writes the pairs of a settings answer into the store with the parser of its kind (GPRS
// in the 16-byte login form up to settings version 4). The parser's result: 0, or negative
// when the answer was refused or a value could not be written.
int parseSettingsAnswer(uint8_t *packet, int settingsVersion);
