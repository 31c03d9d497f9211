// Offers and the selection of a unit in the running program: the list, the image file a
// unit gets, foreign units, and the automatic selection from the command line.
#include "desktop/messagedialog.h"
#include "desktop/tarnmainwindow.h"
#include "app/tarnapp.h"
#include "session/unitcounters.h"
#include "session/unitsession.h"
#include "protocol/klcpcommand.h"
#include "tests/desktop/desktoptestsupport.h"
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

// Each test runs with a fresh temporary folder as its current directory, because the session names
// a unit's image by a relative path such as KL77.kls. Units are offered by calling the session
// directly, so no simulated unit or network answer is needed.
class UnitSelectionWindowTest : public DesktopTest
{
protected:
    // The old current directory is saved before the change, since TearDown has to return to it.
    void SetUp() override
    {
        DesktopTest::SetUp();
        ASSERT_TRUE(work.isValid());
        savedCwd = QDir::currentPath();
        QDir::setCurrent(work.path());
    }
    // The folder is left here, before the fixture's members are destroyed: QTemporaryDir deletes
    // its folder in its destructor, and the process must not still be standing in it.
    void TearDown() override
    {
        QDir::setCurrent(savedCwd);
        DesktopTest::TearDown();
    }
    // Hands the session one unit's offer. The texts are taken by value because dialerDiscovered
    // may write placeholders into its arguments, so each call gives it copies of its own. Status 8
    // leaves a unit merely listed, while 4 has it selected at once.
    void offer(UnitSession &session, QString locName, QString type, QString serial, QString ip, QString mac,
               QString port = "80", bool passwd = false, DbStatus status = 8)
    {
        session.dialerDiscovered(locName, type, serial, ip, mac, port, passwd, status);
    }

    QTemporaryDir work;
    QString savedCwd;
};

// The MAC address is the key of the list: a repeated offer adds no second entry, and the first
// offer's data stay.
TEST_F(UnitSelectionWindowTest, OffersFillTheListOnceWithPlaceholders)
{
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    // An offer clears this search only if its MAC matches; it is set again below in lower case to
    // show that the comparison ignores case.
    session.rediscoverMac = "02:00:11:FF:D0:0A";
    offer(session, "Loc", "KLR7500Q", "KL1", "127.0.0.2", "02:00:11:FF:D0:0A", "80", true);
    EXPECT_TRUE(session.rediscoverMac.isEmpty());
    session.rediscoverMac = "02:00:11:ff:d0:0a"; // the programming page names the unit in lower case
    offer(session, "Loc", "KLR7500Q", "KL1", "127.0.0.2", "02:00:11:FF:D0:0A", "80", true);
    EXPECT_TRUE(session.rediscoverMac.isEmpty()) << "the unit's own offer ends the search for it";
    // Same MAC, everything else different, and no password flag: the entry must still say "Loc"
    // and still need its password.
    offer(session, "Other", "KLX", "KL9", "127.0.0.9", "02:00:11:FF:D0:0A");
    ASSERT_EQ(session.dialerList.count(), 1);
    EXPECT_EQ(session.dialerList.getLocName("02:00:11:FF:D0:0A"), "Loc");
    EXPECT_TRUE(session.isPasswdNeeded("02:00:11:FF:D0:0A"));

    // Called without offer() so that the placeholders written back into these variables can be
    // read. With an empty MAC the entry is listed under the placeholder itself.
    QString locName, type, serial, ip, mac, port = "80";
    session.dialerDiscovered(locName, type, serial, ip, mac, port, false, 8);
    EXPECT_EQ(locName, "N O Name");
    EXPECT_EQ(type, "N O Type");
    EXPECT_EQ(serial, "N O Serial");
    EXPECT_EQ(ip, "N O IP");
    EXPECT_EQ(mac, "N O mac");
    EXPECT_TRUE(session.dialerList.contains("N O mac"));
    EXPECT_TRUE(session.settingsFile.isEmpty()) << "nothing was selected";
}

// A frame that writes goes while this Tarn holds the unit's login now: not once its own
// restart went, until a reading of the counters shows the unit did not take it.
TEST_F(UnitSelectionWindowTest, ARestartSentHoldsWritesBackUntilAReadingTells)
{
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    const QString mac = QStringLiteral("02:00:11:FF:D0:0B");
    // The counters read at login are the baseline that later readings are compared with.
    UnitCounters first;
    first.powerFailures = 3;
    first.resetsByReason = {1, 2, 3, 4, 5, 6, 7, 8};
    first.minutesSinceStart = 5;
    first.readAtMs = unitcounters::nowMs();
    session.klSwVersion = klSwVersionLimit;
    // The login is held first and then acknowledged with the baseline; only after both is a
    // writing frame let through, which loginRefusal shows by an empty text.
    session.holdLogin(mac);
    session.loginAcknowledged(mac, 1, &first);
    uint8_t put[KLCP_COMMAND_SIZE] = {};
    klcpBuildCommand(put, CMD_SET_OUTPUT);
    ASSERT_TRUE(session.holdsLoginNow(mac));
    EXPECT_TRUE(session.loginRefusal(mac, put).isEmpty());

    session.restartSent(mac, true);
    EXPECT_FALSE(session.holdsLoginNow(mac));
    EXPECT_TRUE(session.restartUnconfirmed(mac));
    EXPECT_TRUE(session.loginRefusal(mac, put).contains("restart")) << session.loginRefusal(mac, put).toStdString();
    // A null reading stands for an answer without usable counters. It proves neither a restart nor
    // its absence, so the doubt stays.
    EXPECT_FALSE(session.unitCountersRead(mac, nullptr));
    EXPECT_FALSE(session.holdsLoginNow(mac)) << "an answer that cannot tell";
    EXPECT_TRUE(session.restartUnconfirmed(mac));

    // The same counters one second on: no reset was counted and the minutes since start did not
    // fall back, so the unit kept running and the login is good again.
    UnitCounters later = first;
    later.readAtMs = first.readAtMs + 1000;
    EXPECT_FALSE(session.unitCountersRead(mac, &later));
    EXPECT_TRUE(session.holdsLoginNow(mac)) << "the counters show the unit did not restart";

    // The second call, with false, takes back the first, so no reading of the counters is needed
    // here.
    session.restartSent(mac, true);
    session.restartSent(mac, false);
    EXPECT_TRUE(session.holdsLoginNow(mac)) << "the unit refused the restart";

    // A poll whose answer cannot be read holds writes back the same way, until one tells.
    EXPECT_FALSE(session.unitCountersRead(mac, nullptr));
    EXPECT_FALSE(session.holdsLoginNow(mac));
    EXPECT_TRUE(session.loginRefusal(mac, put).contains("cannot tell")) << session.loginRefusal(mac, put).toStdString();
    // Now two seconds after the baseline, so this reading is again newer than the last one that
    // could tell.
    later.readAtMs += 1000;
    EXPECT_FALSE(session.unitCountersRead(mac, &later));
    EXPECT_TRUE(session.holdsLoginNow(mac));
}

// Selecting does three things: it keeps the unit's data as the selected ones, points the frames'
// destination at its address, and creates the image file.
TEST_F(UnitSelectionWindowTest, SelectingAUnitTargetsItAndPreparesItsImage)
{
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    offer(session, "Loc", "KLR7500Q", "KL1540002", "127.0.0.5", "AA", "80", false, 8);
    QString mac = "AA";
    session.macAddressSelected(mac);
    EXPECT_EQ(session.selectedIp, "127.0.0.5");
    EXPECT_EQ(session.selectedSerial, "KL1540002");
    EXPECT_EQ(session.selectedLocName, "Loc");
    EXPECT_EQ(session.selectedDbStatus, 8);
    EXPECT_EQ(klcpGetModuleDestIp(), inet_addr("127.0.0.5"));
    EXPECT_EQ(session.settingsFile, "KL1540002.kls");
    // The image has its full size, 1024 * 1024 bytes, from the selection on, although no unit has
    // sent any settings.
    EXPECT_EQ(QFileInfo(work.path() + "/KL1540002.kls").size(), 1048576);
}

// The serial becomes the file's name, so "../../evil" would put evil.kls two folders above the
// working one. No image is named or made for it.
TEST_F(UnitSelectionWindowTest, SerialThatWouldLeaveTheFolderIsRefused)
{
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    offer(session, "Loc", "KLR7500Q", "../../evil", "127.0.0.5", "AA");
    QString mac = "AA";
    session.macAddressSelected(mac);
    EXPECT_TRUE(session.settingsFile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work.path() + "/../../evil.kls"));
}

// A type that is not one of the KL units gets no image; the web view is sent to a URL built from
// the offered address and port.
TEST_F(UnitSelectionWindowTest, ForeignUnitShowsItsOwnPage)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    offer(session, "Cam", "ZX100", "Z1", "127.0.0.7", "BB", "8081");
    QString mac = "BB";
    session.macAddressSelected(mac);
    EXPECT_EQ(window.ui->webView->page()->mainFrame()->requestedUrl().toString().toStdString(), "http://127.0.0.7:8081/");
    EXPECT_TRUE(session.settingsFile.isEmpty());

    // Put into the URL as it stands, this text would name another host and path, so the view must
    // keep the page requested before.
    offer(session, "Odd", "ZX100", "Z2", "example.org/x?", "CC", "80");
    mac = "CC";
    session.macAddressSelected(mac);
    EXPECT_EQ(window.ui->webView->page()->mainFrame()->requestedUrl().toString().toStdString(), "http://127.0.0.7:8081/") << "an address that is no IPv4 is not loaded";
}

TEST_F(UnitSelectionWindowTest, RegisteredEditingStateIsOnlyUnregistered)
{
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    // A plain QObject stands in for the state, so on this path the session may store, compare or
    // clear the pointer but must not use it as a KL_EditSettings.
    QObject state;
    session.registerEditSettingsState(reinterpret_cast<KL_EditSettings *>(&state), &state);
    offer(session, "Loc", "KLR7500Q", "KL1", "127.0.0.5", "AA");
    QString mac = "AA";
    session.macAddressSelected(mac);
    // With an editing state registered, the selection sets the new address but stops short of the
    // image.
    EXPECT_EQ(session.editSettingsState, nullptr);
    EXPECT_TRUE(session.settingsFile.isEmpty());
    EXPECT_EQ(session.selectedIp, "127.0.0.5");
}

// The offer alone triggers the selection. The command line has the MAC in lower case and the
// dialog shows it as offered, so the match ignores case.
TEST_F(UnitSelectionWindowTest, MacFromTheCommandLineIsSelectedWithADialog)
{
    TarnApp app({"Tarn", "-mac_to_select", "02:00:11:ff:d0:0a"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    offer(session, "Loc", "KLR7500Q", "KL77", "127.0.0.8", "02:00:11:FF:D0:0A");
    ASSERT_NE(window.messageDialog, nullptr);
    EXPECT_EQ(window.messageDialog->text(), "KL with Mac address 02:00:11:FF:D0:0A automatic selected!\n\n"
                                            "Future CLI commands will be shown in this dialog\n");
    EXPECT_EQ(window.messageDialog->size(), QSize(800, 75));
    EXPECT_FALSE(window.ui->webView->isVisibleTo(&window));
    EXPECT_EQ(session.settingsFile, "KL77.kls");
}

// While the selection dialog is open, showWebView must not bring the page up; closing the dialog
// does.
TEST_F(UnitSelectionWindowTest, TheWebViewShowsOnceTheSelectionDialogIsClosed)
{
    TarnApp app({"Tarn", "-mac_to_select", "02:00:11:ff:d0:0a"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    window.openWebView(); // as the start-up actions do, before any unit answers
    offer(session, "Loc", "KLR7500Q", "KL77", "127.0.0.8", "02:00:11:FF:D0:0A");
    ASSERT_NE(window.messageDialog, nullptr);
    EXPECT_FALSE(window.ui->webView->isVisibleTo(&window));
    // The login's states show the page while the dialog is open; it stays behind the dialog.
    window.showWebView();
    EXPECT_FALSE(window.ui->webView->isVisibleTo(&window));

    window.messageDialog->close();
    EXPECT_TRUE(window.ui->webView->isVisibleTo(&window));
    EXPECT_EQ(window.ui->webView->page()->mainFrame()->requestedUrl().host(), "127.0.0.1");

    // The dialog comes back with the unit's command lines; the page stays.
    QString line = "cli output";
    // Appending a line reopens the closed dialog, but unlike its first appearance this does not
    // hide the page.
    window.appendMessageText(line);
    EXPECT_TRUE(window.messageDialog->isVisible());
    EXPECT_TRUE(window.ui->webView->isVisibleTo(&window));
}

// Status 4 selects the unit from its offer alone, with no MAC on the command line and no call of
// macAddressSelected, and opens no dialog.
TEST_F(UnitSelectionWindowTest, UnitWithCorruptFlashIsSelectedAtOnce)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    offer(session, "Loc", "KLR7500Q", "KL88", "127.0.0.9", "DD", "80", false, 4);
    EXPECT_EQ(session.settingsFile, "KL88.kls");
    EXPECT_EQ(window.messageDialog, nullptr);
}

} // namespace
