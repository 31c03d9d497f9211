// The unit list of the web application and the document form all writers share.
#include "json/tofromjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Checks the text that dialersToJson makes of a unit list: which unit the filter leaves out, which
// members a unit gets, and the exact bytes of the document. The tests share this constant list,
// whose second unit has a non-ASCII name, a MAC with a letter in its last byte and a needed
// password. The first two tests parse the text back, while the last compares it byte for byte.
const QVector<UnitListEntry> threeUnits = {
    {"Pumpstation Nord", "KLT4-4220", "KL0000001", "127.0.0.11", "02:00:11:ff:d0:01", false},
    {"Pumpstation S\u00fcd", "KLQ2-2000", "KL0000002", "127.0.0.12", "02:00:11:ff:d0:0a", true},
    {"", "KLR8-0008", "KL0000003", "127.0.0.13", "02:00:11:ff:d0:03", false},
};

// Gives the MACs in the order of the document, so a comparison covers order as well as content.
// Text that does not parse gives an empty list.
QStringList listedMacs(const QByteArray &text)
{
    QStringList macs;
    for (const QJsonValue &unit : QJsonDocument::fromJson(text).object().value(QStringLiteral("dialers")).toArray())
        macs << unit.toObject().value(QStringLiteral("mac")).toString();
    return macs;
}

} // namespace

TEST(UnitListTest, TheFilterLeavesOutTheUnitThatReprograms)
{
    // The filter compares the MAC exactly, so the same address in capitals hides nothing. In the
    // last case the filter and the unit's MAC are both empty and would compare equal, yet the unit
    // stays: an empty filter means no filter.
    const struct {
        const char *what;
        QVector<UnitListEntry> units;
        QString filter;
        QStringList macs;
    } cases[] = {
        {"no units", {}, QString(), {}},
        {"no filter", threeUnits, QString(), {"02:00:11:ff:d0:01", "02:00:11:ff:d0:0a", "02:00:11:ff:d0:03"}},
        {"the second unit", threeUnits, "02:00:11:ff:d0:0a", {"02:00:11:ff:d0:01", "02:00:11:ff:d0:03"}},
        {"other letter case", threeUnits, "02:00:11:FF:D0:0A",
         {"02:00:11:ff:d0:01", "02:00:11:ff:d0:0a", "02:00:11:ff:d0:03"}},
        {"an empty filter hides no unit without a MAC", {{"", "", "", "", "", false}}, QString(), {""}},
    };
    ToFromJson json;
    for (const auto &c : cases)
        EXPECT_EQ(listedMacs(json.dialersToJson(c.units, c.filter)), c.macs) << c.what;
}

TEST(UnitListTest, EachUnitHasItsSixMembersAsTheyStand)
{
    ToFromJson json;
    const QJsonArray units =
        QJsonDocument::fromJson(json.dialersToJson(threeUnits, QString())).object().value(QStringLiteral("dialers")).toArray();
    ASSERT_EQ(units.size(), 3);
    // Comparing whole objects also fails on a member too many, not just on a wrong or missing one.
    EXPECT_EQ(units.at(1).toObject(), (QJsonObject{{"locName", QStringLiteral("Pumpstation S\u00fcd")},
                                                   {"type", "KLQ2-2000"},
                                                   {"serial", "KL0000002"},
                                                   {"ip", "127.0.0.12"},
                                                   {"mac", "02:00:11:ff:d0:0a"},
                                                   {"passwdNeeded", true}}));
    EXPECT_TRUE(units.at(0).toObject().value(QStringLiteral("passwdNeeded")).isBool());
}

TEST(DocumentFormTest, IndentedByFourWithMembersInNameOrder)
{
    ToFromJson json;
    // An empty list still puts its brackets on separate lines, and the document ends with a line
    // break.
    EXPECT_EQ(json.dialersToJson({}, QString()), QByteArray("{\n    \"dialers\": [\n    ]\n}\n"));
    EXPECT_EQ(json.dialersToJson({threeUnits.at(0)}, QString()),
              QByteArray("{\n"
                         "    \"dialers\": [\n"
                         "        {\n"
                         "            \"ip\": \"127.0.0.11\",\n"
                         "            \"locName\": \"Pumpstation Nord\",\n"
                         "            \"mac\": \"02:00:11:ff:d0:01\",\n"
                         "            \"passwdNeeded\": false,\n"
                         "            \"serial\": \"KL0000001\",\n"
                         "            \"type\": \"KLT4-4220\"\n"
                         "        }\n"
                         "    ]\n"
                         "}\n"));
}
