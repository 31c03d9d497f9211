#include "json/checkipv4text.h"

#include "platform/net/ipv4text.h"

bool checkIpv4Text(const QString &text, bool required)
{
    if (text.isEmpty())
        return !required;
    // One rule for the test and the conversion: what passes here is what gets stored.
    bool ok = false;
    textToIpv4(text, &ok);
    return ok;
}
