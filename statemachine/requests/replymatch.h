#pragma once
// Which received packet answers a request of the editing session. The protocol carries no
// request number, so a reply is matched by what it is: the kind asked for, and for an I/O
// channel or a call list the channel or the list and entries asked for.
#include <QByteArray>

#include <cstdint>

// True when reply (a received, validated and unscrambled packet) answers request (the
// unscrambled frame that was sent): a settings or status reply of the GET kind asked for
// (an I/O channel reply only for the channel asked for, 0 to 7; a call-list reply only for
// the list and entries asked for), a response to a command or to a PUT frame, or a refusal
// (RESP_NACK) of any request. RESP_ACK_PUT_FIXED answers only PUT_FIXED, which no other
// acknowledgement answers, and RESP_ACK_PROG_SETTINGS only CMD_PROG_SETTINGS. Anything
// else, or a request too short to tell, gives false.
bool replyAnswers(const QByteArray &request, const uint8_t *reply);

// True for a frame that the unit answers with a TP_RESPONSE packet: a command, a settings
// PUT (PUT_FIXED included) or a status PUT.
bool answeredByResponse(const QByteArray &request);
