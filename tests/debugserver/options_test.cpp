// The Options dialog: ports, the listening adapter and the forward destination, kept in
// the shared settings store and handed to the window.
#include "debugserver/debugserverconstants.h"
#include "debugserver/options.h"
#include "frame/tarnconstants.h"
#include "platform/net/fakenetadapterprovider.h"
#include "tests/debugserver/debugservertest.h"
#include "tests/support/logcapture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Drives the Options dialog inside a real main window, with adapters from a fake provider, and
// checks the three places a setting lives: the dialog's fields, QSettings and the window's own
// values. A test first writes the stored settings it needs, then makes the window, because the
// dialog reads them while it is constructed. It then edits fields, presses a button and compares
// the three places.
class OptionsTest : public DebugServerTest
{
protected:
    // The dialog is looked up as a child of the window, so window must be set before this or any
    // helper built on it is used.
    Options *options() { return window->findChild<Options *>(); }
    QLineEdit *edit(const char *name) { return options()->findChild<QLineEdit *>(name); }
    QComboBox *adapterList() { return options()->findChild<QComboBox *>("cmbDbgUdpListenIp"); }
    // The dialog is shown first so that a test can see OK hide it. click() runs the connected
    // slots before it returns, so results can be checked straight away.
    void press(QDialogButtonBox::StandardButton which)
    {
        options()->show();
        options()->findChild<QDialogButtonBox *>("buttonBox")->button(which)->click();
    }
    // A missing key and a stored empty text both read as "". Tests that need to know that nothing
    // was written ask QSettings::contains instead.
    static QString stored(const QString &key) { return QSettings().value(key).toString(); }

    // Stays null until a test makes it, which leaves room to prepare the settings beforehand.
    std::unique_ptr<VlkKlDbgSrvMwnd> window;
};

TEST_F(OptionsTest, FirstStartOffersTheAdaptersAndStoresNothing)
{
    window = makeWindow();
    EXPECT_EQ(options()->objectName(), "Options");
    EXPECT_EQ(options()->windowTitle(), "Options");
    EXPECT_TRUE(edit("leCliServerPort")->text().isEmpty());
    EXPECT_TRUE(edit("leDbgUdpServerPort")->text().isEmpty());
    EXPECT_TRUE(edit("leDbgTcpForwardDest")->text().isEmpty());
    ASSERT_EQ(adapterList()->count(), 3);
    EXPECT_EQ(adapterList()->currentText(), "Test adapter");
    EXPECT_EQ(adapterList()->currentData().toString(), "lo-test");
    // The first adapter is preselected in the list, but that is only an offer: until OK is pressed
    // nothing is stored, and ipAddress() below reports an error and returns an empty string.
    EXPECT_FALSE(QSettings().contains(SetDbgUdpListenAdapterIntf));

    tarntest::LogCapture log;
    EXPECT_EQ(options()->ipAddress(), QString());
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! adapter info empty"));
}

TEST_F(OptionsTest, AStoredAdapterIsResolvedAtConstruction)
{
    QSettings settings;
    // The Intf key holds the text shown in the list, and the Name key holds the item's data, here
    // "lo-second".
    settings.setValue(SetDbgUdpListenAdapterIntf, "Second adapter");
    settings.setValue(SetDbgUdpListenAdapterName, "lo-second");
    // One port is stored as text and the other as a number; both forms have to load.
    settings.setValue(SetCliTcpListenPort, "2300");
    settings.setValue(SetDbgUdpListenPort, 10001);
    window = makeWindow();

    EXPECT_EQ(adapterList()->currentText(), "Second adapter");
    EXPECT_EQ(options()->ipAddress(), loopbackAddress(2));
    EXPECT_EQ(stored(SetDbgUdpListenAdapterIntf), "Second adapter");
    EXPECT_EQ(stored(SetDbgUdpListenAdapterName), "lo-second");
    EXPECT_EQ(stored(SetCliTcpListenPort), "2300");
    EXPECT_EQ(stored(SetDbgUdpListenPort), "10001");
    EXPECT_EQ(window->cliPort(), 2300);
    EXPECT_EQ(window->udpPort(), 10001);
}

TEST_F(OptionsTest, AnAdapterThatIsGoneGivesWayToTheFirst)
{
    QSettings settings;
    settings.setValue(SetDbgUdpListenAdapterIntf, "Unplugged adapter");
    settings.setValue(SetDbgUdpListenAdapterName, "gone0");
    window = makeWindow();
    // Unlike on a first start, the replacement is stored during construction, without OK, so the
    // settings no longer name the missing adapter.
    EXPECT_EQ(stored(SetDbgUdpListenAdapterIntf), "Test adapter");
    EXPECT_EQ(stored(SetDbgUdpListenAdapterName), "lo-test");
    EXPECT_EQ(options()->ipAddress(), loopbackAddress(1));
}

TEST_F(OptionsTest, AnAdapterWithoutAddressGivesTheAnyAddress)
{
    window = makeWindow();
    adapterList()->setCurrentText("Adapter without address");
    press(QDialogButtonBox::Ok);
    // The adapter is still a valid choice: its missing address turns into the any address, not
    // into the empty string that stands for no adapter.
    EXPECT_EQ(options()->ipAddress(), "0.0.0.0");
}

TEST_F(OptionsTest, OkStoresTheSettingsAndGivesTheWindowItsPorts)
{
    window = makeWindow();
    edit("leCliServerPort")->setText("2300");
    edit("leDbgUdpServerPort")->setText("10005");
    edit("leDbgTcpForwardDest")->setText("192.0.2.10");
    adapterList()->setCurrentText("Second adapter");
    press(QDialogButtonBox::Ok);

    EXPECT_FALSE(options()->isVisible());
    EXPECT_EQ(stored(SetCliTcpListenPort), "2300");
    EXPECT_EQ(stored(SetDbgUdpListenPort), "10005");
    EXPECT_EQ(stored(SetDbgTcpForwardDestination), "192.0.2.10");
    EXPECT_EQ(stored(SetDbgUdpListenAdapterIntf), "Second adapter");
    EXPECT_EQ(stored(SetDbgUdpListenAdapterName), "lo-second");
    EXPECT_EQ(window->cliPort(), 2300);
    EXPECT_EQ(window->udpPort(), 10005);
    // The window takes the new values within the click, without being made again.
    EXPECT_EQ(window->forwardDestination(), QHostAddress("192.0.2.10"));
}

TEST_F(OptionsTest, CancelAndApplyChangeNothing)
{
    QSettings().setValue(SetDbgUdpListenPort, "10001");
    window = makeWindow();
    // Apply is pressed as well as Cancel because it must not store anything either. The fields are
    // filled again in each round, so the second button meets the same unsaved edits.
    for (auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::Apply}) {
        edit("leDbgUdpServerPort")->setText("10009");
        edit("leDbgTcpForwardDest")->setText("192.0.2.10");
        press(button);
        EXPECT_EQ(stored(SetDbgUdpListenPort), "10001");
        EXPECT_FALSE(QSettings().contains(SetDbgTcpForwardDestination));
        EXPECT_EQ(window->udpPort(), 10001);
        EXPECT_TRUE(window->forwardDestination().isNull());
        EXPECT_EQ(edit("leDbgUdpServerPort")->text(), "10009"); // kept for the next opening
    }
}

TEST_F(OptionsTest, EmptyingTheDestinationServesThisPcOnlyAgain)
{
    QSettings().setValue(SetDbgTcpForwardDestination, "192.0.2.10");
    window = makeWindow();
    // Makes sure the stored destination was loaded; otherwise the null check after OK would pass
    // without anything having been cleared.
    ASSERT_FALSE(window->forwardDestination().isNull());
    edit("leDbgTcpForwardDest")->clear();
    press(QDialogButtonBox::Ok);
    EXPECT_TRUE(window->forwardDestination().isNull());
    // Clearing the field overwrites the old address with an empty text, so the next start does not
    // load it again.
    EXPECT_EQ(stored(SetDbgTcpForwardDestination), "");
}

struct BadEntryCase
{
    const char *name;
    const char *field;
    // The key is spelled out as text and has to equal the value of the constant used in the test
    // body, or the value read before the press would be empty.
    const char *key;
    const char *typed;
};

void PrintTo(const BadEntryCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class OptionsBadEntryTest : public OptionsTest, public ::testing::WithParamInterface<BadEntryCase>
{
};

TEST_P(OptionsBadEntryTest, IsRefusedAndKeepsTheStoredValue)
{
    const BadEntryCase &c = GetParam();
    QSettings settings;
    settings.setValue(SetCliTcpListenPort, "2300");
    settings.setValue(SetDbgUdpListenPort, "10001");
    settings.setValue(SetDbgTcpForwardDestination, "192.0.2.10");
    window = makeWindow();
    const QString before = stored(c.key);

    edit(c.field)->setText(c.typed);
    // Capturing starts after the window is made, so only messages from pressing OK are counted.
    tarntest::LogCapture log;
    press(QDialogButtonBox::Ok);

    // Exactly one error has to quote the typed text: the user learns which entry was refused, and
    // is told once.
    EXPECT_EQ(log.lines(QtCriticalMsg).filter(c.typed).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(stored(c.key), before);
    // The field goes back to the stored value, where Cancel would have left the typed text in it.
    EXPECT_EQ(edit(c.field)->text(), before);
    // All three values are checked in every case, so a bad entry in one field must not disturb the
    // other two.
    EXPECT_EQ(window->cliPort(), 2300);
    EXPECT_EQ(window->udpPort(), 10001);
    EXPECT_EQ(window->forwardDestination(), QHostAddress("192.0.2.10"));
}

// 65536 is one above the largest port. "10001x" begins with a valid port, so the whole text has to
// be a number, not just its start. "10.1" is refused here as a short address form.
INSTANTIATE_TEST_SUITE_P(
    Entries, OptionsBadEntryTest,
    ::testing::Values(BadEntryCase{"CliPortTooLarge", "leCliServerPort", "SetCliTcpListenPort", "70000"},
                      BadEntryCase{"CliPortNoNumber", "leCliServerPort", "SetCliTcpListenPort", "telnet"},
                      BadEntryCase{"UdpPortNegative", "leDbgUdpServerPort", "SetDbgUdpListenPort", "-5"},
                      BadEntryCase{"UdpPortTooLarge", "leDbgUdpServerPort", "SetDbgUdpListenPort", "65536"},
                      BadEntryCase{"UdpPortWithText", "leDbgUdpServerPort", "SetDbgUdpListenPort", "10001x"},
                      BadEntryCase{"DestinationHostName", "leDbgTcpForwardDest", "SetDbgTcpForwardDestination",
                                   "terminal.example"},
                      BadEntryCase{"DestinationShortForm", "leDbgTcpForwardDest", "SetDbgTcpForwardDestination",
                                   "10.1"}),
    [](const ::testing::TestParamInfo<BadEntryCase> &info) { return std::string(info.param.name); });

TEST_F(OptionsTest, AnEmptyPortTurnsTheEndpointOff)
{
    QSettings().setValue(SetCliTcpListenPort, "2300");
    window = makeWindow();
    edit("leCliServerPort")->clear();
    press(QDialogButtonBox::Ok);
    // An empty port is not a bad entry: the window gets 0, while the store keeps the empty text
    // and not "0".
    EXPECT_EQ(window->cliPort(), 0);
    EXPECT_EQ(stored(SetCliTcpListenPort), "");
}

TEST_F(OptionsTest, ADialogWithoutTheWindowStillStoresItsKeys)
{
    // Declared before the dialog so that it is destroyed after it. In the other order the parent
    // would delete a child that lives on the stack.
    QWidget other;
    tarntest::LogCapture log;
    Options dialog(std::make_unique<FakeNetAdapterProvider>(), &other);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "invalid main!"));
    dialog.findChild<QLineEdit *>("leCliServerPort")->setText("2300");
    // The slot is called directly, without a click. The missing main window was reported during
    // construction and must not stop the port from being stored.
    dialog.on_buttonBox_accepted();
    EXPECT_EQ(stored(SetCliTcpListenPort), "2300");
}

TEST_F(OptionsTest, UnreadableAdaptersAreReported)
{
    auto fake = std::make_unique<FakeNetAdapterProvider>();
    // Has to be set before the provider is moved into the window, since the adapters are read
    // during construction and fake is null after the move.
    fake->failReads = true;
    tarntest::LogCapture log;
    window = std::make_unique<VlkKlDbgSrvMwnd>(QStringList{"VlkKlDebugServer"}, std::move(fake));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! error="));
    EXPECT_EQ(adapterList()->count(), 0);
    // OK with an empty list has no adapter to store, so the key reads as empty and ipAddress()
    // gives an empty string, not 0.0.0.0.
    press(QDialogButtonBox::Ok);
    EXPECT_EQ(stored(SetDbgUdpListenAdapterIntf), "");
    EXPECT_EQ(options()->ipAddress(), QString());
}

TEST_F(OptionsTest, TheOptionsActionShowsTheSameDialog)
{
    window = makeWindow();
    Options *dialog = options();
    window->on_actionOptions_triggered();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    dialog->hide();
    // The second trigger has to show the existing dialog again: the pointer stays the same and the
    // window still has one Options child, so unsaved edits are not lost to a new dialog.
    window->on_actionOptions_triggered();
    EXPECT_EQ(options(), dialog);
    EXPECT_EQ(window->findChildren<Options *>().size(), 1);
}

} // namespace
