/*
 * Checks the network adapter dialog against a fake adapter source whose list, link states and read
 * failures the tests change while the dialog runs. The fixture empties the settings and shortens
 * the refresh timer, then create() hands the fake to the dialog and keeps a plain pointer to steer
 * it. A saved choice has to be stored before create(), because the dialog resolves it while it is
 * built. Tests then work the combo box and buttons or call the refresh methods, and read the
 * outcome from the getters, the two signals, the stored settings and the fake's read count. The
 * last test passes no provider and expects the machine's loopback adapter.
 */
#include "desktop/selectnetworkdlg.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "platform/net/fakenetadapterprovider.h"
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "tests/support/unwritablestore.h"
#include "tests/desktop/desktoptestsupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The 5000 ms watch runs every 50 ms here.
constexpr double timerScale = 0.01;
// Has to follow timerScale: 5000 * 0.01 = 50. The fixed waits below are multiples of it, so a
// larger scale alone would make them too short to prove anything.
constexpr int watchMs = 50;

// Returns at once if the condition already holds, otherwise polls it until the time is up. The
// default of 2000 ms spans 40 periods of the shortened watch.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            // The last sleep may have outlasted the time: what came meanwhile counts.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            return condition();
        }
        // qWait runs the event loop while it waits. A plain sleep would keep the dialog's timer
        // from firing, and the condition could not come true.
        QTest::qWait(5);
    }
    return true;
}

class SelectNetworkDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QSettings without arguments finds its store by these two names, so they are set before
        // the first use.
        QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
        QCoreApplication::setApplicationName(QStringLiteral("Tarn"));
        QSettings().clear();
        // Set before create(), since the dialog starts its watch while it is being built.
        TarnConfig::setTimerScale(timerScale);
    }

    void TearDown() override
    {
        // The dialog goes before the settings are cleared, so that none of its refreshes can write
        // a choice back for the next test. It takes the fake and the widgets with it, which leaves
        // the plain pointers below invalid.
        dialog.reset();
        QSettings().clear();
        TarnConfig::resetOverrides();
    }

    // The order matters: the first entry is the fallback when no saved choice fits, and the second
    // is what pickNext() reaches from there. eth1 is the one with DHCP enabled.
    static QVector<NetAdapter> threeAdapters()
    {
        NetAdapter lo = FakeNetAdapterProvider::makeAdapter("lo", "lo", "127.0.0.1");
        lo.type = QNetworkInterface::Loopback;
        return {FakeNetAdapterProvider::makeAdapter("eth0", "eth0 (02:00:00:00:00:01)", "127.0.10.5"),
                FakeNetAdapterProvider::makeAdapter("eth1", "USB Ethernet", "127.0.20.6", true), lo};
    }

    static void saveChoice(const QString &description, const QString &name)
    {
        QSettings settings;
        settings.setValue(SelectedNetworkAdapterDescription, description);
        settings.setValue(SelectedNetworkAdapterName, name);
    }

    // A key that was not stored reads as an empty string, just like a stored empty value. Tests
    // that need the difference ask contains().
    static QString saved(const QString &key) { return QSettings().value(key).toString(); }

    void create(const QVector<NetAdapter> &adapters = threeAdapters(), bool failReads = false)
    {
        auto provider = std::make_unique<FakeNetAdapterProvider>();
        provider->adapters = adapters;
        provider->failReads = failReads;
        // Taken before the provider is moved into the dialog, which owns it from then on. The list
        // and the failure flag are set earlier still, because the dialog's first read happens in
        // its constructor.
        fake = provider.get();
        dialog = std::make_unique<SelectNetworkDlg>(std::move(provider));
        combo = dialog->findChild<QComboBox *>("cmbNetworkIntf");
        buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(buttons, nullptr);
    }

    void clickOk() { buttons->button(QDialogButtonBox::Ok)->click(); }
    void clickCancel() { buttons->button(QDialogButtonBox::Cancel)->click(); }
    // Picks the next entry the way the user does, which emits activated().
    void pickNext() { QTest::keyClick(combo, Qt::Key_Down); }

    std::unique_ptr<SelectNetworkDlg> dialog;
    FakeNetAdapterProvider *fake = nullptr;
    QComboBox *combo = nullptr;
    QDialogButtonBox *buttons = nullptr;
};

TEST_F(SelectNetworkDlgTest, FormAndWatchTimer)
{
    // Replaces the scale from SetUp so that the real interval of 5000 ms can be seen. It has to
    // come before create().
    TarnConfig::setTimerScale(1.0);
    create();
    EXPECT_EQ(dialog->objectName(), "SelectNetworkDlg");
    EXPECT_EQ(dialog->windowTitle(), "Select Network interface");
    EXPECT_EQ(dialog->size(), QSize(390, 106));
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "USB Ethernet");
    EXPECT_EQ(combo->itemData(1).toString(), "eth1");
    const QTimer *watch = dialog->findChild<QTimer *>();
    ASSERT_NE(watch, nullptr);
    // A single-shot timer must be started again after it fires. The lost link test below relies on
    // that when it waits for repeated reports.
    EXPECT_TRUE(watch->isSingleShot());
    EXPECT_TRUE(watch->isActive());
    EXPECT_EQ(watch->interval(), 5000);
    EXPECT_EQ(watch->timerType(), Qt::PreciseTimer);
}

TEST_F(SelectNetworkDlgTest, FirstStartWithoutSavedChoice)
{
    create();
    // The box shows entry 0, but showing it is not choosing it: until OK is pressed the dialog has
    // no adapter and stores nothing.
    EXPECT_TRUE(dialog->nwIntf.isEmpty());
    EXPECT_TRUE(dialog->nwIntfName.isEmpty());
    EXPECT_EQ(combo->currentIndex(), 0);
    // Nothing is resolved: the getters answer their defaults, and no lost link is reported.
    EXPECT_TRUE(dialog->ipAddress().isEmpty());
    EXPECT_FALSE(dialog->isDhcpEnabled());
    EXPECT_TRUE(dialog->isCableConnected());
    EXPECT_FALSE(QSettings().contains(SelectedNetworkAdapterDescription));

    QSignalSpy changed(dialog.get(), &SelectNetworkDlg::selNwInterfaceChanged);
    QSignalSpy lost(dialog.get(), &SelectNetworkDlg::selNwCableDisconnected);
    dialog->show();
    clickOk();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog->nwIntf, "eth0 (02:00:00:00:00:01)");
    EXPECT_EQ(dialog->nwIntfName, "eth0");
    EXPECT_EQ(saved(SelectedNetworkAdapterDescription), dialog->nwIntf);
    EXPECT_EQ(saved(SelectedNetworkAdapterName), "eth0");
    EXPECT_EQ(dialog->ipAddress(), "127.0.10.5");
    EXPECT_EQ(dialog->gatewayAddress(), "127.0.10.1");
    EXPECT_EQ(dialog->broadcastAddr, "127.0.10.255");
    EXPECT_EQ(dialog->netShName, "eth0");
    EXPECT_FALSE(dialog->isDhcpEnabled());
    EXPECT_TRUE(dialog->isCableConnected());
    EXPECT_EQ(lost.count(), 0);
}

struct SavedChoiceCase
{
    const char *what;
    QString savedDescription;
    QString savedName;
    QString expectedDescription;
    QString expectedName;
    QString expectedIp;
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const SavedChoiceCase &c, std::ostream *os)
{
    *os << c.what;
}

class SavedChoice : public SelectNetworkDlgTest, public ::testing::WithParamInterface<SavedChoiceCase>
{
};

TEST_P(SavedChoice, ResolvedAtStartAndWrittenBack)
{
    const SavedChoiceCase &c = GetParam();
    saveChoice(c.savedDescription, c.savedName);
    create();
    EXPECT_EQ(dialog->nwIntf, c.expectedDescription) << c.what;
    EXPECT_EQ(dialog->nwIntfName, c.expectedName) << c.what;
    EXPECT_EQ(combo->currentText(), c.expectedDescription) << c.what;
    EXPECT_EQ(dialog->ipAddress(), c.expectedIp) << c.what;
    // The store is compared too, since the resolved adapter replaces a stale choice. In the absent
    // case Docking station and eth7 become eth0 with its description; in the renamed case the
    // description matches and enx0 becomes eth1.
    EXPECT_EQ(saved(SelectedNetworkAdapterDescription), c.expectedDescription) << c.what;
    EXPECT_EQ(saved(SelectedNetworkAdapterName), c.expectedName) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedChoice,
    ::testing::Values(
        SavedChoiceCase{"present", "USB Ethernet", "eth1", "USB Ethernet", "eth1", "127.0.20.6"},
        SavedChoiceCase{"absent: the first listed adapter takes its place", "Docking station", "eth7",
                        "eth0 (02:00:00:00:00:01)", "eth0", "127.0.10.5"},
        SavedChoiceCase{"renamed: the listed name is taken", "USB Ethernet", "enx0", "USB Ethernet", "eth1",
                        "127.0.20.6"}));

TEST_F(SelectNetworkDlgTest, LostLinkIsReportedOnEveryRefreshWhileDown)
{
    saveChoice("eth0 (02:00:00:00:00:01)", "eth0");
    create();
    QSignalSpy lost(dialog.get(), &SelectNetworkDlg::selNwCableDisconnected);

    fake->setOperStatus("eth0", NetOperStatus::Down);
    dialog->refreshIfIdle(true);
    // Exactly one report can be expected here because no event loop has run since the link went
    // down, so the watch cannot have added its own.
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(dialog->isCableConnected());
    // The watch goes on refreshing and reporting while the link stays down.
    EXPECT_TRUE(waitFor([&] { return lost.count() >= 4; }));

    fake->setOperStatus("eth0", NetOperStatus::Up);
    const int reads = fake->readCount;
    QTest::qWait(watchMs * 2); // let a refresh that saw the down link finish
    // The count is taken after the wait. A refresh that began with the link still down may have
    // reported once more in between.
    const int reported = lost.count();
    // The growing read count shows that refreshes went on. Without it, a watch that had stopped
    // would also pass as silent.
    EXPECT_TRUE(waitFor([&] { return fake->readCount >= reads + 6; }));
    EXPECT_EQ(lost.count(), reported);
    EXPECT_TRUE(dialog->isCableConnected());

    // A link that only the other adapter loses is no concern of the dialog.
    fake->setOperStatus("eth1", NetOperStatus::Down);
    dialog->refreshIfIdle(false);
    EXPECT_EQ(lost.count(), reported);
}

struct LinkCase
{
    NetOperStatus status;
    bool connected;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << operStatusText(c.status).toStdString();
}

class LinkStateOfChoice : public SelectNetworkDlgTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(LinkStateOfChoice, LostLinkOnlyWhenDown)
{
    saveChoice("eth0 (02:00:00:00:00:01)", "eth0");
    create();
    QSignalSpy lost(dialog.get(), &SelectNetworkDlg::selNwCableDisconnected);
    fake->setOperStatus("eth0", GetParam().status);
    dialog->refreshIfIdle(false);
    EXPECT_EQ(dialog->isCableConnected(), GetParam().connected);
    // One direct refresh without an event loop gives at most one report, so the count can be
    // exact.
    EXPECT_EQ(lost.count(), GetParam().connected ? 0 : 1);
}

// Down and LowerLayerDown count as a lost link. The states that say nothing definite, Dormant,
// Unknown and NotPresent, count as connected, so they raise no false alarm.
INSTANTIATE_TEST_SUITE_P(Cases, LinkStateOfChoice,
                         ::testing::Values(LinkCase{NetOperStatus::Up, true}, LinkCase{NetOperStatus::Down, false},
                                           LinkCase{NetOperStatus::LowerLayerDown, false},
                                           LinkCase{NetOperStatus::Dormant, true},
                                           LinkCase{NetOperStatus::Unknown, true},
                                           LinkCase{NetOperStatus::NotPresent, true}));

TEST_F(SelectNetworkDlgTest, ChoosingSuppressesRefreshes)
{
    saveChoice("eth0 (02:00:00:00:00:01)", "eth0");
    create();
    QSignalSpy lost(dialog.get(), &SelectNetworkDlg::selNwCableDisconnected);
    dialog->show();
    // The key press makes the combo box emit activated(), which puts the dialog into choosing.
    // Setting the index from code would not emit it.
    pickNext();
    EXPECT_EQ(combo->currentText(), "USB Ethernet");

    fake->setOperStatus("eth0", NetOperStatus::Down);
    const int reads = fake->readCount;
    dialog->refreshIfIdle(true);
    QTest::qWait(watchMs * 4);
    // Neither the forced refresh nor four watch periods, 200 ms, caused a read. A refresh now
    // would put the old choice back under the user's hand.
    EXPECT_EQ(fake->readCount, reads);
    EXPECT_EQ(lost.count(), 0);

    // Escape or the close button rejects without the button box: still choosing.
    dialog->reject();
    QTest::qWait(watchMs * 4);
    EXPECT_EQ(fake->readCount, reads);

    dialog->show();
    clickCancel();
    EXPECT_EQ(dialog->nwIntf, "eth0 (02:00:00:00:00:01)") << "cancel keeps the choice";
    // Cancel through the button box ends the choosing and the watch goes on. The link lost in the
    // meantime is then reported.
    EXPECT_TRUE(waitFor([&] { return lost.count() >= 1; }));
    EXPECT_EQ(combo->currentText(), dialog->nwIntf) << "the refresh selects the choice again";
}

TEST_F(SelectNetworkDlgTest, AcceptingSignalsOnlyANewAdapter)
{
    saveChoice("eth0 (02:00:00:00:00:01)", "eth0");
    create();
    QSignalSpy changed(dialog.get(), &SelectNetworkDlg::selNwInterfaceChanged);

    dialog->show();
    clickOk();
    EXPECT_EQ(changed.count(), 0) << "the same adapter again";

    dialog->show();
    pickNext();
    clickOk();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog->nwIntf, "USB Ethernet");
    EXPECT_EQ(saved(SelectedNetworkAdapterName), "eth1");
    EXPECT_EQ(dialog->ipAddress(), "127.0.20.6");
    EXPECT_EQ(dialog->broadcastAddr, "127.0.20.255");
    EXPECT_TRUE(dialog->isDhcpEnabled());

    // Accepting resumes the watch.
    const int reads = fake->readCount;
    EXPECT_TRUE(waitFor([&] { return fake->readCount > reads; }));
}

// An adapter chosen while the settings store cannot be written (a read-only or full config
// folder) is said in the window and the log, and is used for the run all the same.
TEST_F(SelectNetworkDlgTest, AChoiceTheStoreDidNotTakeIsSaidAndAppliesForTheRun)
{
    create();
    QSignalSpy changed(dialog.get(), &SelectNetworkDlg::selNwInterfaceChanged);
    // Made unwritable after create(), so the dialog is built with a working store and just the
    // choice that follows meets the failure.
    tarntest::UnwritableStore unwritable;
    BoxRecorder boxes;
    tarntest::LogCapture log;
    dialog->show();
    pickNext();
    clickOk();
    EXPECT_EQ(changed.count(), 1);
    // The value is read back through QSettings in the same process, which still answers with the
    // new choice although the store did not take it.
    EXPECT_EQ(saved(SelectedNetworkAdapterName), "eth1") << "the choice does not apply for the run";
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_TRUE(boxes.requests.first().text.contains("applies to this run only"))
        << boxes.requests.first().text.toStdString();
    EXPECT_TRUE(log.contains("applies to this run only"));
}

TEST_F(SelectNetworkDlgTest, ChosenEntriesFollowEveryRead)
{
    saveChoice("eth0 (02:00:00:00:00:01)", "eth0");
    create();
    QSignalSpy lost(dialog.get(), &SelectNetworkDlg::selNwCableDisconnected);

    // A re-read without a new resolution still describes the chosen adapter, by name.
    QVector<NetAdapter> changed = threeAdapters();
    // eth0 moves from place 0 to place 2. A dialog that remembered the place would now answer with
    // the loopback address instead of 127.0.10.9.
    std::swap(changed[0], changed[2]);
    changed[2].ipAddress = "127.0.10.9";
    changed[2].operStatus = NetOperStatus::Down;
    fake->adapters = changed;
    dialog->refreshAdapters(false);
    EXPECT_EQ(dialog->ipAddress(), "127.0.10.9");
    EXPECT_FALSE(dialog->isCableConnected());
    EXPECT_EQ(lost.count(), 1);

    // The adapter vanishes: until the next resolution the last copy answers.
    fake->adapters.removeAt(2);
    dialog->refreshAdapters(false);
    EXPECT_EQ(dialog->ipAddress(), "127.0.10.9");

    // Resolved again without it: nothing chosen, no lost link reported, the
    // broadcast address and friendly name keep their last values.
    const int reported = lost.count();
    dialog->refreshAdapters(true);
    EXPECT_TRUE(dialog->ipAddress().isEmpty());
    EXPECT_TRUE(dialog->isCableConnected());
    EXPECT_EQ(lost.count(), reported);
    EXPECT_EQ(dialog->broadcastAddr, "127.0.10.255");
    EXPECT_EQ(dialog->netShName, "eth0");
    EXPECT_EQ(dialog->nwIntf, "eth0 (02:00:00:00:00:01)");

    // Plugged in again: the next forced refresh finds it, from one read for both lists.
    fake->adapters = threeAdapters();
    const int reads = fake->readCount;
    dialog->refreshAdapters(true);
    EXPECT_EQ(fake->readCount, reads + 1);
    EXPECT_EQ(dialog->ipAddress(), "127.0.10.5");
    EXPECT_TRUE(dialog->isCableConnected());
}

TEST_F(SelectNetworkDlgTest, FailingReadKeepsTheListBox)
{
    saveChoice("USB Ethernet", "eth1");
    create();
    ASSERT_EQ(combo->count(), 3);
    fake->failReads = true;
    dialog->refreshIfIdle(true);
    EXPECT_EQ(combo->count(), 3);
    // The forced refresh resolves the choice again and finds no adapter, so the getters fall back
    // to their defaults. The entries in the box stay from the last good read.
    EXPECT_TRUE(dialog->ipAddress().isEmpty());
    EXPECT_TRUE(dialog->isCableConnected());
}

TEST_F(SelectNetworkDlgTest, NoAdapterAtAll)
{
    create({}, true);
    EXPECT_EQ(combo->count(), 0);
    QSignalSpy changed(dialog.get(), &SelectNetworkDlg::selNwInterfaceChanged);
    clickOk();
    EXPECT_EQ(changed.count(), 0);
    // contains() is needed since saved() gives an empty string for an absent key too. The keys
    // exist, with empty values.
    EXPECT_TRUE(QSettings().contains(SelectedNetworkAdapterDescription));
    EXPECT_TRUE(saved(SelectedNetworkAdapterDescription).isEmpty());
    EXPECT_TRUE(saved(SelectedNetworkAdapterName).isEmpty());
}

TEST_F(SelectNetworkDlgTest, DebugDumpRereadsWithoutResolving)
{
    saveChoice("eth0 (02:00:00:00:00:01)", "eth0");
    create();
    fake->adapters[0].ipAddress = "127.0.10.77";
    fake->adapters.append(FakeNetAdapterProvider::makeAdapter("eth2", "Second card", "127.0.30.7"));
    const int reads = fake->readCount;

    QStringList lines;
    QLoggingCategory::setFilterRules(QStringLiteral("app_d.debug=true"));
    {
        // The lines are copied out before the capture ends, and the logging rules are put back
        // after it, so later tests do not get the debug output.
        tarntest::LogCapture capture;
        dialog->printNwIntf();
        lines = capture.lines();
    }
    QLoggingCategory::setFilterRules(QString());

    // The dump costs two reads, where a forced refresh makes do with one. The new entry in the box
    // shows that its list was filled from the fresh data.
    EXPECT_EQ(fake->readCount, reads + 2);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText(), dialog->nwIntf);
    const QString log = lines.join('\n');
    EXPECT_TRUE(log.contains(">>>>>>>>>>"));
    EXPECT_TRUE(log.contains("<<<<<<<<<<<<"));
    EXPECT_TRUE(log.contains("Adapter Desc: \tSecond card"));
    EXPECT_TRUE(log.contains("DHCP Enabled: Yes"));
    // The text is spelled as the dump prints it, so a change to either has to be made in both.
    EXPECT_TRUE(log.contains("Lookback"));
    EXPECT_TRUE(log.contains("OperStatus: Up"));
}

using RealAdapterDialog = NetworkIsolatedTest;

TEST_F(RealAdapterDialog, LoopbackCanBeChosen)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));
    QSettings().clear();
    SelectNetworkDlg dialog;
    auto *combo = dialog.findChild<QComboBox *>("cmbNetworkIntf");
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->findText("lo"), 0);
    // Setting the index from code does not emit activated(), so the dialog is not told that a
    // choice is under way. OK still takes the entry that the box shows.
    combo->setCurrentIndex(combo->findText("lo"));
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();

    EXPECT_EQ(dialog.nwIntfName, "lo");
    EXPECT_EQ(dialog.ipAddress(), "127.0.0.1");
    EXPECT_EQ(dialog.broadcastAddr, "127.255.255.255");
    EXPECT_FALSE(dialog.isDhcpEnabled());
    EXPECT_TRUE(dialog.isCableConnected());
    EXPECT_EQ(dialog.networkInterface.name(), "lo");

    // The choice survives a restart.
    SelectNetworkDlg again;
    EXPECT_EQ(again.nwIntf, "lo");
    EXPECT_EQ(again.ipAddress(), "127.0.0.1");
    // The fixture of this test is not the one above that empties the store, so the test clears it
    // before and after itself.
    QSettings().clear();
}

} // namespace
