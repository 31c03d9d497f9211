#pragma once
// Port numbers of the debug server's endpoints, as the settings store, the command line
// and the Options dialog give them: decimal text, 0 or empty meaning "off".
#include <QString>
#include <QtGlobal>

// 0 to 65535 as decimal text (blanks around it allowed); empty text is 0. Anything else,
// a number above 65535 among it, is no port: the result is 0 (off) and *ok false, so a
// mistyped port never turns into another port.
quint16 portFromText(const QString &text, bool *ok = nullptr);
