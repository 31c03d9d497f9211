#pragma once
// Which web pages may open the debug console: only the tool's own web application. Any
// other page the user opens in a browser could otherwise type into a unit's command line.
#include <QString>

// True for "http://127.0.0.1:8888" and "http://localhost:8888" (the scheme and host in
// any case, as browsers may send them); false for everything else, an empty origin included.
bool isConsoleOrigin(const QString &origin);
