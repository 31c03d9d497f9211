#pragma once
// Puts the settings of one group into a JSON object, each under its schema name and in the
// value form of its member.
#include "json/memberschema.h"
#include "json/settingmember.h"

#include <QJsonObject>

class GroupWriter
{
public:
    enum class Reads {
        Chained,  // the first setting that cannot be read ends the group: it and the ones after it are left out
        Each,     // every setting is read; one that cannot be read is put with 0 or the empty text
    };
    enum class Values {
        Newest,     // the value written last, committed or not
        Committed,  // the committed value
    };

    GroupWriter(const MemberSchema &schema, QJsonObject &object, Reads reads, Values values = Values::Newest);

    void put(const SettingGroup &members);
    void put(const SettingMember &member);
    // A setting could not be read.
    bool failed() const { return m_failed; }

private:
    const MemberSchema &m_schema;
    QJsonObject &m_object;
    Reads m_reads;
    Values m_values;
    bool m_failed = false;
};
