#pragma once
// How the debug channels of both programs turn a unit's bytes into text.
#include <QByteArray>
#include <QString>

// The bytes up to the first NUL (all of them without one), decoded as UTF-8.
QString utf8UpToNul(const QByteArray &bytes);

// The length of `bytes` without a last character whose UTF-8 sequence is not complete
// yet; a cut there keeps that character whole for the next piece.
int utf8CompleteLength(const QByteArray &bytes);
