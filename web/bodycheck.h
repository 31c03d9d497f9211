#pragma once
// The rule of the settings bridge for every request body a route reads: a JSON object, or
// nothing is applied.
#include <QByteArray>

bool isJsonObjectBody(const QByteArray &body);
