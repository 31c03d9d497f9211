// Selecting a discovered unit: the events its DbStatus calls for and the image file it gets.
#include "session/unitselection.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

// One row of the selection table: the inputs handed to selectUnit, then the results expected from
// it. Rows are filled by position, so a new field needs a matching value at the same place in each
// row below.
struct DispatchCase
{
    const char *name;
    quint8 dbStatus;
    bool allowEdit;
    bool production;
    QStringList events; // "+ip" marks an event that carries the address
    QString settingsFile;
    bool hideWindow;
    bool productionParamsExpected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name for a
// failing case, so it has to stay in the namespace of DispatchCase.
void PrintTo(const DispatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class DispatchTest : public ::testing::TestWithParam<DispatchCase>
{
};

TEST_P(DispatchTest, FollowsTheDbStatusTable)
{
    const DispatchCase &c = GetParam();
    // The first text names the image in rows that keep the unit's own file; the second shows up as
    // KLPROD01.kls in the production row with status 1.
    const UnitSelection s = selectUnit(c.dbStatus, c.allowEdit, c.production, "KL1540002", "KLPROD01");
    QStringList events;
    // Folding the address flag into the name lets one list comparison check names, order, count
    // and flag together.
    for (const SelectionEvent &e : s.events)
        events << e.name + (e.withAddress ? "+ip" : "");
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(s.settingsFile, c.settingsFile);
    EXPECT_EQ(s.hideWindow, c.hideWindow);
    EXPECT_EQ(s.productionParamsExpected, c.productionParamsExpected);
}

// Status 3 has bits 1 and 2 set and gives the same result as status 1, so bit 1 wins. allowEdit
// turns statuses 1, 2 and 4 into a plain KlSelected with the unit's own file.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchTest,
    ::testing::Values(
        DispatchCase{"FixedEmptyEditAllowed", 1, true, false, {"KlSelected"}, "KL1540002.kls", false, false},
        DispatchCase{"FixedEmptyProduction", 1, false, true, {"FixedSettingsEmpty+ip", "FixedSettingsEmpty+ip"},
                     "KLPROD01.kls", true, false},
        DispatchCase{"FixedEmptyNoProduction", 1, false, false, {"FixedSettingsEmpty+ip", "KlSelected"},
                     "Empty-Serial.kls", false, true},
        DispatchCase{"BlankUnitTakesBit1Only", 3, false, false, {"FixedSettingsEmpty+ip", "KlSelected"},
                     "Empty-Serial.kls", false, true},
        DispatchCase{"SettingsEmptyEditAllowed", 2, true, false, {"KlSelected"}, "KL1540002.kls", false, false},
        DispatchCase{"SettingsEmpty", 2, false, false, {"SettingsEmpty"}, "KL1540002.kls", false, false},
        DispatchCase{"FlashCorruptEditAllowed", 4, true, false, {"KlSelected"}, "KL1540002.kls", false, false},
        DispatchCase{"FlashCorrupt", 4, false, false, {"KlSelect_FlashCorrupt"}, "KL1540002.kls", false, false},
        DispatchCase{"Configured", 8, false, false, {"KlSelected"}, "KL1540002.kls", false, false},
        DispatchCase{"ProductionConfiguredUnit", 0, false, true, {"FixedSettingsEmpty+ip", "KlSelected"},
                     "KL1540002.kls", false, false}));

TEST(UnitSelectionNames, ForeignTypesAndSafeFileNames)
{
    EXPECT_FALSE(isForeignUnitType("KLR7500Q"));
    EXPECT_FALSE(isForeignUnitType("N O Type"));
    EXPECT_TRUE(isForeignUnitType("ZX100"));
    EXPECT_TRUE(isForeignUnitType("kl-lower"));

    for (const char *ok : {"KL1540002.kls", "N O Serial.kls", "Empty-Serial.kls", "a_b-c.1.kls"})
        EXPECT_TRUE(isSafeSettingsFileName(ok)) << ok;
    // Path separators, a leading dot or space, a missing suffix and a trailing newline are
    // refused; inner spaces and extra dots pass, as the list above shows.
    for (const char *bad : {"../KL1.kls", "a/b.kls", "a\\b.kls", ".kls", " x.kls", ".hidden.kls", "x", "x.kls\n",
                            "/etc/passwd.kls"})
        EXPECT_FALSE(isSafeSettingsFileName(bad)) << bad;
}

} // namespace
