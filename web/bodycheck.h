#pragma once
// The rule of the settings bridge for every request body a route reads: a JSON object, or
// nothing is applied.
#include <QByteArray>
#include <QString>

bool isJsonObjectBody(const QByteArray &body);

// Why a body of debug levels is refused, empty when it is not: a level member whose text is
// not one of the level words ("off", "info", "debug", "details", "verbose"), which would
// switch that level off.
QString debugLevelMisfit(const QByteArray &body);
