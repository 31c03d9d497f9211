#pragma once
// One setting of a group document: its key and what the group adds to its schema row.
// Name, value type, size and the settings versions that hold it come from the schema.
#include <QtGlobal>

#include <limits>
#include <vector>

enum class MemberForm : quint8 {
    Plain,           // a number or a text, as the row's type says
    Switch,          // on/off: the number 0 or 1
    DhcpSwitch,      // a switch that, when the body sets it, makes static addresses optional
    StaticAddress,   // IPv4 text; needed unless the body switches DHCP on
    HostAddress,     // a static address that names a host (the unit's own)
    OptionalAddress, // IPv4 text, or the empty text for none (stored as 255.255.255.255)
    AnyAddress,      // any text: an IPv4 address, else none (stored as 255.255.255.255)
    Url,             // a text that parses as a URL, not empty
    DebugLevel,      // "off", "info", "debug", "details" (and "verbose" when read); a word
                     // that names the stored level keeps the stored bits
    LoginPassword,   // always sent empty; a text received is stored scrambled, the empty
                     // text keeps the stored password
    ClearedOnWrite,  // sent as stored; every accepted body stores 0, whatever it holds
    MacAddress,      // six hexadecimal groups joined by ":"
};

struct SettingMember {
    quint16 key;
    MemberForm form = MemberForm::Plain;
    // Limits within the row's own range (numbers only).
    qint64 maximum = std::numeric_limits<qint64>::max();
    qint64 minimum = std::numeric_limits<qint64>::min();
    // A number that units may hold outside the limits (set before the limits were drawn).
    bool mayBeHeldOutside = false;
};

using SettingGroup = std::vector<SettingMember>;

// The web application sends back every value it showed: a value that the unit already holds
// comes back as it is, even one a body could not set now. That holds for the on/off members
// and the numbers marked so.
inline bool heldValueComesBack(const SettingMember &member)
{
    return member.form == MemberForm::Switch || member.form == MemberForm::DhcpSwitch || member.mayBeHeldOutside;
}

// The static addresses, which a body that switches DHCP on makes optional.
inline bool isStaticAddress(MemberForm form)
{
    return form == MemberForm::StaticAddress || form == MemberForm::HostAddress;
}
