#pragma once
// The test a dotted IPv4 text passes before a reader stores it as an address.
#include <QString>

// True when text is an IPv4 address by the rule of textToIpv4 (four decimal numbers 0 to
// 255, no leading zeros), or when required is false and text is empty.
bool checkIpv4Text(const QString &text, bool required);
