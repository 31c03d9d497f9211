/*
 * Reads trimmed decimal text as a port.
 */
#include "debugserver/portnumber.h"

quint16 portFromText(const QString &text, bool *ok)
{
    const QString trimmed = text.trimmed();
    bool valid = trimmed.isEmpty();
    uint value = 0;
    if (!valid) {
        value = trimmed.toUInt(&valid, 10);
        // Checked before the cast, which would turn 65537 into 1; toUInt itself would take "+80".
        valid = valid && value <= 65535 && !trimmed.startsWith(QLatin1Char('+'));
    }
    if (ok)
        *ok = valid;
    return valid ? static_cast<quint16>(value) : 0;
}
