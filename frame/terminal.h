#pragma once
// What the user must learn even when the window is gone or hidden: one line on standard
// error, at once.
#include <QString>

void sayOnTerminal(const QString &line);
