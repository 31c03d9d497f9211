#pragma once
// How the relay turns a unit's bytes into text.
#include "frame/utf8text.h"

#include <QByteArray>
#include <QString>

// The bytes without one closing pair of line feeds, which units put after their text.
QByteArray withoutClosingLineFeeds(const QByteArray &bytes);
