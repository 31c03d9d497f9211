// Selecting a discovered unit: the events its DbStatus calls for, the image file it gets,
// foreign units, and the automatic selection from the command line.
#include "desktop/messagedialog.h"
#include "desktop/tarnmainwindow.h"
#include "desktop/unitselection.h"
#include "desktoptestsupport.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "ui_tarnmainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <arpa/inet.h>

namespace {

// One row of the selection table: the first three values after the name go into selectUnit, the
// rest are what it must return.
struct DispatchCase
{
    const char *name;
    quint8 dbStatus;
    bool allowEdit;
    bool production;
    // Compared as a whole list, so order and repeated events count too.
    QStringList events; // "+ip" marks an event that carries the address
    QString settingsFile;
    bool hideWindow;
    // Expected only in the rows that fall back to Empty-Serial.kls.
    bool productionParamsExpected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DispatchCase. Without it a failing case would be printed as raw bytes.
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
    // The two serials differ so that the file name tells which one was used: KLPROD01 is expected
    // in a single row, with status 1 in production.
    const UnitSelection s = selectUnit(c.dbStatus, c.allowEdit, c.production, "KL1540002", "KLPROD01");
    QStringList events;
    // Each event is flattened to its name, with "+ip" added when it carries the address, so one
    // list comparison covers both.
    for (const SelectionEvent &e : s.events)
        events << e.name + (e.withAddress ? "+ip" : "");
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(s.settingsFile, c.settingsFile);
    EXPECT_EQ(s.hideWindow, c.hideWindow);
    EXPECT_EQ(s.productionParamsExpected, c.productionParamsExpected);
}

// The statuses are bits. With 3, bits 1 and 2 are both set and the result equals that of status 1,
// so bit 1 goes first. Allowed editing turns 1, 2 and 4 into a plain KlSelected with the unit's
// own file. In production even status 0 sends FixedSettingsEmpty before KlSelected.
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
    // The placeholder type given to a unit without one must not count as foreign. The lower-case
    // "kl-lower" does, so the check is case sensitive.
    EXPECT_FALSE(isForeignUnitType("KLR7500Q"));
    EXPECT_FALSE(isForeignUnitType("N O Type"));
    EXPECT_TRUE(isForeignUnitType("ZX100"));
    EXPECT_TRUE(isForeignUnitType("kl-lower"));

    // Inner spaces and dots have to pass, because the placeholder serial "N O Serial" also becomes
    // a file name.
    for (const char *ok : {"KL1540002.kls", "N O Serial.kls", "Empty-Serial.kls", "a_b-c.1.kls"})
        EXPECT_TRUE(isSafeSettingsFileName(ok)) << ok;
    // Refused are path separators of both kinds, a leading dot or space, a missing suffix and a
    // trailing newline, which a pattern ending in a dollar sign could let through.
    for (const char *bad : {"../KL1.kls", "a/b.kls", "a\\b.kls", ".kls", " x.kls", ".hidden.kls", "x", "x.kls\n",
                            "/etc/passwd.kls"})
        EXPECT_FALSE(isSafeSettingsFileName(bad)) << bad;
}

// Runs each test in a temporary folder of its own, because the settings image is created under a
// relative name in the current directory.
class UnitSelectionWindowTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        ASSERT_TRUE(work.isValid());
        // The current directory belongs to the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        savedCwd = QDir::currentPath();
        QDir::setCurrent(work.path());
    }
    // Leaves the temporary folder before the QTemporaryDir member is destroyed and removes it.
    void TearDown() override
    {
        QDir::setCurrent(savedCwd);
        DesktopTest::TearDown();
    }
    // The strings are taken by value because dialerDiscovered may write placeholders into its
    // arguments, and that also lets tests pass literals. The default status 8 is a configured
    // unit, which is listed but not selected by the offer.
    void offer(TarnMainWindow &window, QString locName, QString type, QString serial, QString ip, QString mac,
               QString port = "80", bool passwd = false, DbStatus status = 8)
    {
        window.dialerDiscovered(locName, type, serial, ip, mac, port, passwd, status);
    }

    QTemporaryDir work;
    QString savedCwd;
};

TEST_F(UnitSelectionWindowTest, OffersFillTheListOnceWithPlaceholders)
{
    TarnMainWindow window({"Tarn"});
    window.rediscoverMac = "02:00:11:FF:D0:0A";
    offer(window, "Loc", "KLR7500Q", "KL1", "127.0.0.2", "02:00:11:FF:D0:0A", "80", true);
    // The offer with the awaited address ends the rediscovery by clearing it.
    EXPECT_TRUE(window.rediscoverMac.isEmpty());
    // A second offer with a known MAC address adds no entry and leaves the first name in place.
    offer(window, "Other", "KLX", "KL9", "127.0.0.9", "02:00:11:FF:D0:0A");
    ASSERT_EQ(window.dialerList.count(), 1);
    EXPECT_EQ(window.dialerList.getLocName("02:00:11:FF:D0:0A"), "Loc");
    EXPECT_TRUE(window.isPasswdNeeded("02:00:11:FF:D0:0A"));

    QString locName, type, serial, ip, mac, port = "80";
    // Named variables are passed because the call fills the empty ones in place, which the checks
    // below read back.
    window.dialerDiscovered(locName, type, serial, ip, mac, port, false, 8);
    EXPECT_EQ(locName, "N O Name");
    EXPECT_EQ(type, "N O Type");
    EXPECT_EQ(serial, "N O Serial");
    EXPECT_EQ(ip, "N O IP");
    EXPECT_EQ(mac, "N O mac");
    // The placeholder is also the key under which the unit is listed.
    EXPECT_TRUE(window.dialerList.contains("N O mac"));
    EXPECT_TRUE(window.settingsFile.isEmpty()) << "nothing was selected";
}

TEST_F(UnitSelectionWindowTest, SelectingAUnitTargetsItAndPreparesItsImage)
{
    TarnMainWindow window({"Tarn"});
    offer(window, "Loc", "KLR7500Q", "KL1540002", "127.0.0.5", "AA", "80", false, 8);
    QString mac = "AA";
    window.macAddressSelected(mac);
    EXPECT_EQ(window.selectedIp, "127.0.0.5");
    EXPECT_EQ(window.selectedSerial, "KL1540002");
    EXPECT_EQ(window.selectedLocName, "Loc");
    EXPECT_EQ(window.selectedDbStatus, 8);
    // Both sides are in network byte order, as inet_addr returns it.
    EXPECT_EQ(klcpGetModuleDestIp(), inet_addr("127.0.0.5"));
    EXPECT_EQ(window.settingsFile, "KL1540002.kls");
    // The image is created at its full size of 1024 * 1024 bytes, in the temporary folder that is
    // now the current directory.
    EXPECT_EQ(QFileInfo(work.path() + "/KL1540002.kls").size(), 1048576);
}

// With the suffix added, this serial would name a file two folders up. The selection must leave
// settingsFile empty and create nothing there.
TEST_F(UnitSelectionWindowTest, SerialThatWouldLeaveTheFolderIsRefused)
{
    TarnMainWindow window({"Tarn"});
    offer(window, "Loc", "KLR7500Q", "../../evil", "127.0.0.5", "AA");
    QString mac = "AA";
    window.macAddressSelected(mac);
    EXPECT_TRUE(window.settingsFile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work.path() + "/../../evil.kls"));
}

TEST_F(UnitSelectionWindowTest, ForeignUnitShowsItsOwnPage)
{
    TarnMainWindow window({"Tarn"});
    offer(window, "Cam", "ZX100", "Z1", "127.0.0.7", "BB", "8081");
    QString mac = "BB";
    window.macAddressSelected(mac);
    // requestedUrl holds the address asked for even if nothing answers, so no server has to run.
    // The port comes from the offer.
    EXPECT_EQ(window.ui->webView->page()->mainFrame()->requestedUrl().toString().toStdString(), "http://127.0.0.7:8081/");
    EXPECT_TRUE(window.settingsFile.isEmpty());

    // Put into a URL unchecked, this text would name another host and path. The page of the first
    // unit must stay.
    offer(window, "Odd", "ZX100", "Z2", "example.org/x?", "CC", "80");
    mac = "CC";
    window.macAddressSelected(mac);
    EXPECT_EQ(window.ui->webView->page()->mainFrame()->requestedUrl().toString().toStdString(), "http://127.0.0.7:8081/") << "an address that is no IPv4 is not loaded";
}

TEST_F(UnitSelectionWindowTest, RegisteredEditingStateIsOnlyUnregistered)
{
    TarnMainWindow window({"Tarn"});
    QObject state;
    // A plain QObject stands in for the editing state, so the selection may clear the registered
    // pointer but must not use it as a KL_EditSettings. The address is still taken over, but no
    // image is prepared.
    window.registerEditSettingsState(reinterpret_cast<KL_EditSettings *>(&state), &state);
    offer(window, "Loc", "KLR7500Q", "KL1", "127.0.0.5", "AA");
    QString mac = "AA";
    window.macAddressSelected(mac);
    EXPECT_EQ(window.editSettingsState, nullptr);
    EXPECT_TRUE(window.settingsFile.isEmpty());
    EXPECT_EQ(window.selectedIp, "127.0.0.5");
}

// The option is in lower case and the offer in upper case, so the match must ignore case. The
// offer alone triggers the selection.
TEST_F(UnitSelectionWindowTest, MacFromTheCommandLineIsSelectedWithADialog)
{
    TarnMainWindow window({"Tarn", "-mac_to_select", "02:00:11:ff:d0:0a"});
    offer(window, "Loc", "KLR7500Q", "KL77", "127.0.0.8", "02:00:11:FF:D0:0A");
    // Asserted, because the next checks dereference the dialog.
    ASSERT_NE(window.messageDialog, nullptr);
    EXPECT_EQ(window.messageDialog->text(), "KL with Mac address 02:00:11:FF:D0:0A automatic selected!\n\n"
                                            "Future CLI commands will be shown in this dialog\n");
    EXPECT_EQ(window.messageDialog->size(), QSize(800, 75));
    // The window itself is not shown here, so isVisible would be false anyway; isVisibleTo tells
    // whether the view was hidden within it.
    EXPECT_FALSE(window.ui->webView->isVisibleTo(&window));
    EXPECT_EQ(window.settingsFile, "KL77.kls");
}

// Unlike status 8, status 4 makes the offer itself select the unit, without a call to
// macAddressSelected and without the command line dialog.
TEST_F(UnitSelectionWindowTest, UnitWithCorruptFlashIsSelectedAtOnce)
{
    TarnMainWindow window({"Tarn"});
    offer(window, "Loc", "KLR7500Q", "KL88", "127.0.0.9", "DD", "80", false, 4);
    EXPECT_EQ(window.settingsFile, "KL88.kls");
    EXPECT_EQ(window.messageDialog, nullptr);
}

} // namespace
