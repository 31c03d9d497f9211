// Conversions between stored values and the texts the web application, the debug dialog
// and the protocol work with: IPv4 values, debug-level masks and the data server's URL.
#ifndef TARN_STORE_SETTINGTEXTS_H
#define TARN_STORE_SETTINGTEXTS_H

#include "platform/net/ipv4text.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Debug-level masks of a unit module.
#define DBG_LVL_OFF 0x30u
#define DBG_LVL_INFO 0x38u
#define DBG_LVL_DEBUG 0x3Cu
#define DBG_LVL_DETAILS 0x3Eu
#define DBG_LVL_VERBOSE 0x3Fu

// "off", "info", "debug" or "details" by bits 3, 2 and 1 of mask (bit 0 is not looked at).
QString dbgLvlToStr(quint8 mask);
// The mask of "info", "debug", "details" or "verbose" (case-sensitive); anything else 0x30.
quint8 dbgLvlFromStr(const QString &name);
// The words that name a level: "off", "info", "debug", "details", "verbose".
const QStringList &dbgLvlWords();

// split true: turns the stored serverurl (3001) into host, port (3002) and script path
// (3003); split false: joins the three into "http://host[:port]path" in serverurl with port
// 0 and an empty path. Every part is checked before anything is written: a host, port or
// path that does not fit its key, or a URL that does not parse, leaves the three keys as
// they were and gives false. The store is committed at the end either way.
bool normaliseServerUrl(bool split);

#endif
