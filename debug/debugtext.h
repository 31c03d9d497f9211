#pragma once
// How the relay turns a unit's bytes into text.
#include <QByteArray>
#include <QString>

// The bytes up to the first NUL (all of them without one), decoded as UTF-8.
QString utf8UpToNul(const QByteArray &bytes);

// The bytes without one closing pair of line feeds, which units put after their text.
QByteArray withoutClosingLineFeeds(const QByteArray &bytes);
