// Hardware channel capabilities: which channel kinds (ioType) a channel can take on a
// unit, from the hardware type text (hwtype: "KL" family, model letter at 2, digits at
// 3 to 6 counting the channel hardware fitted) and the hardware revision, which picks one
// of two encodings. Lists keep the order in which the rules add kinds; the first entry is
// the kind a repaired channel gets.
#ifndef TARN_STORE_HWCAPABILITIES_H
#define TARN_STORE_HWCAPABILITIES_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#define KEY_HWTYPE 65005u
#define KEY_HWREVISION 65007u

// Revisions above this one use the encoding of parseHwTypeChannelKinds.
#define HW_REVISION_OLD_ENCODING_LAST 5

// Digit at position pos of hwtype, 0 for a character that is no digit or is missing.
int hwTypeDigit(const QString &hwtype, int pos);

// Allowed kinds of channel ch (0 to 7; any other channel allows nothing), revision 6 and
// later, and earlier revisions.
QByteArray parseHwTypeChannelKinds(const QString &hwtype, int ch);
QByteArray parseOldHwTypeChannelKinds(const QString &hwtype, int ch);

// Allowed kinds under the encoding of the given hardware revision.
QByteArray allowedChannelKindsForRevision(const QString &hwtype, int ch, int hwrevision);
// Allowed kinds under the stored hwrevision (newest value).
QByteArray allowedChannelKinds(const QString &hwtype, int ch);
QMap<int, QByteArray> allowedChannelKindsMap(const QString &hwtype);

// The kinds of an allowed list as the web's choice list offers them, in list order: a PT100
// 3-wire pair once, as 6, where the channel can be the pair's measuring input (7).
QList<int> offeredChannelKinds(const QByteArray &allowed);
// Whether a channel with the allowed list can take kind (1 to 9). Either kind of a PT100
// 3-wire pair stands for the pair where the channel can be one of its two channels: the
// pair's kinds are placed by the channel's position in it, not by the number sent.
bool channelTakesKind(const QByteArray &allowed, int kind);

// Partner of channel ch of kind ioType: the third-wire channel of a PT100 3-wire input
// (7), or the input of a third-wire channel (6). -1 for any other kind, and when the
// partner would not be a channel 0 to 7.
int pairedChannelFor(int ch, int ioType, const QString &hwtype, int hwrevision);
// As above from the stored ioType, hwtype and hwrevision (newest values).
int pairedChannel(int ch);

// Makes the stored ioType of channel ch one of its allowed kinds (the first allowed kind,
// or 0 when none is allowed), committing a correction at once. An empty hwtype is filled
// from the store, so the caller can keep it for the next channel.
void fixChannelIoType(int ch, QString &hwtype);

#endif
