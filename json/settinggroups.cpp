/*
 * Builds one constant table of keys and handling rules for each settings group, which the JSON
 * converter and the check of the stored settings both walk. Each table is a local static, filled
 * on the first call and handed out by reference after that. keyRange() and joined() only serve to
 * spell the tables out in key order.
 */
#include "json/settinggroups.h"

#include "settings/channelconversions.h"

namespace {

using F = MemberForm;

// Both ends belong to the range, so 1001 to 1004 gives four members; first above last gives none.
// last must stay below 65535, or key would wrap to 0 and the loop would not end.
SettingGroup keyRange(quint16 first, quint16 last, MemberForm form = F::Plain)
{
    SettingGroup members;
    for (quint16 key = first; key <= last; ++key)
        members.push_back({key, form});
    return members;
}

SettingGroup joined(std::initializer_list<SettingGroup> parts)
{
    SettingGroup members;
    for (const SettingGroup &part : parts)
        members.insert(members.end(), part.begin(), part.end());
    return members;
}

} // namespace

const SettingGroup &fixedGroup()
{
    static const SettingGroup members = joined({
        {{65002}, {65003, F::MacAddress}},
        keyRange(65004, 65011),
    });
    return members;
}

const SettingGroup &systemGroup()
{
    // The numbers after a form are the maximum, then the minimum: 1007 runs from TEMP_CELSIUS up
    // to TEMP_FAHRENHEIT and may be held outside that, while 1008 has only the maximum 1.
    static const SettingGroup members = joined({
        keyRange(1001, 1004),
        {{1005, F::Switch}, {1006, F::Switch}, {1007, F::Plain, TEMP_FAHRENHEIT, TEMP_CELSIUS, true}, {1008, F::Plain, 1},
         {1009, F::ClearedOnWrite}, {1010, F::LoginPassword}},
        keyRange(1011, 1015),
        keyRange(1016, 1026, F::DebugLevel),
        {{1027, F::Plain, 24}, {1028, F::Plain, 1440}, {1029}, {1030}},
    });
    return members;
}

const SettingGroup &ethernetGroup()
{
    static const SettingGroup members = joined({
        {{2001, F::Switch}, {2002, F::DhcpSwitch}},
        keyRange(2003, 2005, F::Switch),
        {{2006, F::HostAddress}},
        keyRange(2007, 2009, F::StaticAddress),
        {{2010}, {2011}, {2012, F::OptionalAddress}, {2013}, {2014, F::AnyAddress}, {2015}},
    });
    return members;
}

const SettingGroup &serverGroup()
{
    static const SettingGroup members = {
        {3004, F::OptionalAddress}, {3005, F::Url}, {3006}, {3007}};
    return members;
}

const SettingGroup &gprsGroup()
{
    static const SettingGroup members = joined({
        {{8001, F::Switch}, {8002, F::Switch}},
        keyRange(8003, 8008),
    });
    return members;
}

const SettingGroup &gsmGroup()
{
    static const SettingGroup members = joined({
        keyRange(9001, 9003, F::Switch),
        keyRange(9004, 9007),
    });
    return members;
}
