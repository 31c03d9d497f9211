// Discovery messages: the tool's broadcast discover and a unit's offer.
//
// Discover (12 bytes): length, destination 0, type 1, the tool's IPv4 address in dotted
// order (bytes 7 to 10), checksum.
// Offer (133 bytes): length, destination, type 2, then from byte 7 the unit's address and
// a second address (dotted order), its DbStatus, location name (48), serial (13), unit
// type (21), MAC text (30), web port (2), reachable flag, password-needed flag, checksum.
#ifndef TARN_PROTOCOL_KLCPDISCOVERY_H
#define TARN_PROTOCOL_KLCPDISCOVERY_H

#include <stdint.h>

#define KLCP_DISCOVER_SIZE 12u
#define KLCP_OFFER_SIZE 133u

#define KLCP_OFFER_LOCATION_SIZE 48u
#define KLCP_OFFER_SERIAL_SIZE 13u
#define KLCP_OFFER_TYPE_SIZE 21u
#define KLCP_OFFER_MAC_SIZE 30u
#define KLCP_IPV4_TEXT_SIZE 16u
// Web port a unit announces in its offer.
#define KLCP_OFFER_WEB_PORT 10223u

// Builds the discover packet; toolIp is the tool's address as a host-order value
// (192.168.1.5 is 0xC0A80105). The destination is 0 whatever the module's destination.
// Returns 12.
uint16_t klcpBuildDiscover(uint8_t *buf, uint32_t toolIp);

// Unit side: reads the tool's address (host order) from a discover packet. Returns 0, or
// -1 for a packet that is no discover or is shorter than one.
int klcpParseDiscover(const uint8_t *pkt, uint32_t *toolIp);

// Unit side: builds the offer from the unit's values (addresses host-order; texts cut to
// their field and NUL-terminated; a null text is empty). Returns 133.
uint16_t klcpBuildOffer(uint8_t *buf, uint32_t unitIp, uint32_t secondIp, uint8_t dbStatus,
                        const char *location, const char *serial, const char *unitType,
                        const char *mac, uint8_t reachable, uint8_t passwordNeeded);

// Fills the outputs from a received, validated offer: dotted address texts (16 bytes each),
// location (48), serial (13), unit type (21) and MAC text (30), always NUL-terminated; web
// port, reachable flag, password-needed flag and DbStatus. Returns 0, or -1 (outputs
// untouched) for a packet that is no offer or whose length is shorter than the offer's.
int klcpParseOffer(const uint8_t *pkt, char *unitIp, char *secondIp, char *location,
                   char *serial, char *unitType, char *mac, uint16_t *port, uint8_t *reachable,
                   uint8_t *passwordNeeded, uint8_t *dbStatus);

#endif
