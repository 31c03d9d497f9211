// The debug-server dialog: the listen port it proposes and keeps in the persistent
// settings that the debug server program reads, the unit's debug levels it writes, and
// the ports it refuses rather than cut.
#include "desktop/dlgdebugsrv.h"
#include "frame/tarnconstants.h"
#include "settings/settingtexts.h"
#include "settings/typedsettings.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/json/unitstore.h"
#include "tests/support/unwritablestore.h"
#include "ui_dlgdebugsrv.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The level keys of the eleven boxes.
const quint16 levelKeys[] = {1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026};

class DlgDebugSrvTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        // The base runs first so that the dialog is built on cleared settings. TearDown goes the
        // other way and destroys the dialog before the base resets what it may use.
        DesktopTest::SetUp();
        dialog = std::make_unique<DlgDebugSrv>();
    }
    void TearDown() override
    {
        dialog.reset();
        DesktopTest::TearDown();
    }

    // Reads through a new, synced QSettings, so the tests compare what reached the store and not a
    // value the dialog keeps for itself.
    static QVariant stored(const QString &key)
    {
        QSettings settings;
        settings.sync();
        return settings.value(key);
    }
    void press(QDialogButtonBox::StandardButton which) { dialog->ui->buttonBox->button(which)->click(); }
    QList<QCheckBox *> levelBoxes() const { return dialog->ui->gbDbgLvls->findChildren<QCheckBox *>(); }

    std::unique_ptr<DlgDebugSrv> dialog;
};

TEST_F(DlgDebugSrvTest, ItsFormIsTheOneTheUserKnows)
{
    EXPECT_EQ(dialog->windowTitle().toStdString(), "UDP debug server settings");
    EXPECT_EQ(dialog->ui->cbStartServer->text().toStdString(), "Start (new) server");
    EXPECT_EQ(dialog->ui->cbStopKlDbgClient->text().toStdString(), "Stop debug client on KL");
    EXPECT_EQ(dialog->ui->cbResetKl->text().toStdString(), "Only Reset KL");
    EXPECT_EQ(levelBoxes().size(), 11);
    EXPECT_TRUE(dialog->ui->cbStartServer->toolTip().contains("REBOOT of the KL"));
}

TEST_F(DlgDebugSrvTest, EveryTickProposesAndStoresTheNextPortAlsoWhenCancelled)
{
    QSettings().setValue(SetDbgUdpListenPort, 10001);
    // Ticked beforehand so that the checks below prove showForUnit clears old ticks.
    dialog->setStopKlDbgClientChecked(true);
    dialog->setResetKlChecked(true);
    dialog->showForUnit();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->listenPortText().toStdString(), "10001");
    EXPECT_FALSE(dialog->isStartServerChecked());
    EXPECT_FALSE(dialog->isStopKlDbgClientChecked());
    EXPECT_FALSE(dialog->isResetKlChecked());

    // Each tick adds one to the port and stores it at once: 10001 becomes 10002, and the second
    // tick makes 10003. Cancel does not take this back.
    dialog->setStartServerChecked(true);
    EXPECT_EQ(dialog->listenPort(), 10002);
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10002);
    dialog->setStartServerChecked(false); // unticking proposes nothing
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10002);
    dialog->setStartServerChecked(true);
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10003);

    press(QDialogButtonBox::Cancel);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10003);
    // Opened again, it shows what the settings hold.
    dialog->showForUnit();
    EXPECT_EQ(dialog->listenPort(), 10003);
}

// A port proposed while the settings store cannot be written is said; it stays for the run.
TEST_F(DlgDebugSrvTest, AProposedPortTheStoreDidNotTakeIsSaid)
{
    // Declared first so that the store stays unwritable until the recorder is gone and every check
    // has run.
    tarntest::UnwritableStore unwritable;
    BoxRecorder boxes;
    QSettings().setValue(SetDbgUdpListenPort, 10001);
    dialog->showForUnit();
    dialog->setStartServerChecked(true);
    EXPECT_EQ(dialog->listenPort(), 10002);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_TRUE(boxes.requests.first().text.contains("applies to this run only"))
        << boxes.requests.first().text.toStdString();
    // The failed write is still visible inside this process, because QSettings objects for the
    // same store share their pending values. That is what keeps the port for the run.
    EXPECT_EQ(QSettings().value(SetDbgUdpListenPort).toInt(), 10002);
}

TEST_F(DlgDebugSrvTest, APortThatWouldHaveToBeCutIsNeitherProposedNorStored)
{
    // The successor of 65535 is 65536, which no longer fits 16 bits and would be cut to 0; 70000
    // would be cut to 4464. Each of the three values must leave the stored text as it was and
    // raise one box that names it.
    for (const QString &storedPort : {QStringLiteral("65535"), QStringLiteral("70000"), QStringLiteral("abc")}) {
        // A new recorder for each value keeps the count of one request per round.
        BoxRecorder boxes;
        QSettings().setValue(SetDbgUdpListenPort, storedPort);
        dialog->showForUnit();
        dialog->setStartServerChecked(true);
        EXPECT_EQ(stored(SetDbgUdpListenPort).toString(), storedPort);
        EXPECT_EQ(dialog->listenPortText(), storedPort);
        // 65535 is itself a valid port and is still returned; only its successor is refused.
        EXPECT_EQ(dialog->listenPort(), storedPort == "65535" ? 65535 : 0) << storedPort.toStdString();
        ASSERT_EQ(boxes.requests.size(), 1) << storedPort.toStdString();
        EXPECT_TRUE(boxes.requests.first().text.contains(storedPort));
        press(QDialogButtonBox::Cancel);
    }
}

// The result is 16 bits wide, so text out of range has to become 0 and not wrap: 70000 would
// otherwise read as 4464 and -1 as 65535. Surrounding spaces are accepted.
TEST_F(DlgDebugSrvTest, ListenPortIsAPortOrZero)
{
    const struct
    {
        const char *text;
        quint16 port;
    } cases[] = {{"10001", 10001}, {"1", 1}, {"65535", 65535}, {" 2300 ", 2300}, {"0", 0},
                 {"65536", 0},     {"70000", 0}, {"-1", 0},      {"abc", 0},       {"", 0}};
    for (const auto &c : cases) {
        dialog->ui->lePort->setText(c.text);
        EXPECT_EQ(dialog->listenPort(), c.port) << c.text;
    }
    dialog->setListenPort(10223);
    EXPECT_EQ(dialog->listenPortText().toStdString(), "10223");
}

TEST_F(DlgDebugSrvTest, OkWritesTheLevelsAndThePortAndShowsTheLevelsAgain)
{
    jsontest::UnitStore unit;
    unit.open(5);
    QSettings().setValue(SetDbgUdpListenPort, 10001);
    // The second round runs over the values of the first, so it shows that unticking really writes
    // the lower level and that the port is replaced, not just set once.
    for (const bool ticked : {true, false}) {
        dialog->showForUnit();
        for (QCheckBox *box : levelBoxes())
            box->setChecked(ticked);
        dialog->ui->lePort->setText(ticked ? "12000" : "12001");
        // Hidden by hand so that only the OK can bring the group back.
        dialog->ui->gbDbgLvls->hide();
        press(QDialogButtonBox::Ok);

        EXPECT_FALSE(dialog->isVisible());
        // Uses isHidden because the dialog is closed by now: isVisible would be false for its
        // children whether or not the group was shown again.
        EXPECT_FALSE(dialog->ui->gbDbgLvls->isHidden());
        const quint8 level = dbgLvlFromStr(ticked ? "verbose" : "info");
        for (const quint16 key : levelKeys) {
            // Zero matches neither level, 0x3F nor 0x38, so a read that fills in nothing cannot
            // pass. A negative return means the read failed.
            quint8 committed = 0;
            ASSERT_GE(getKeyValue(key, &committed, 1), 0) << key;
            EXPECT_EQ(committed, level) << key;
        }
        EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), ticked ? 12000 : 12001);
    }
    EXPECT_EQ(dbgLvlFromStr("verbose"), 0x3F);
    EXPECT_EQ(dbgLvlFromStr("info"), 0x38);
    // The boxes keep what the user left.
    dialog->showForUnit();
    for (QCheckBox *box : levelBoxes())
        EXPECT_FALSE(box->isChecked());
}

// The port of an OK goes through the store's confirmed write as every choice does: one the
// store did not take is said; it stays for the run.
TEST_F(DlgDebugSrvTest, AnOkPortTheStoreDidNotTakeIsSaid)
{
    tarntest::UnwritableStore unwritable;
    dialog->showForUnit();
    dialog->ui->lePort->setText("12000");
    // Installed just before the press, so the single request counted below comes from the OK.
    BoxRecorder boxes;
    press(QDialogButtonBox::Ok);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_TRUE(boxes.requests.first().text.contains("The UDP listen port 12000 applies to this run only"))
        << boxes.requests.first().text.toStdString();
    EXPECT_EQ(QSettings().value(SetDbgUdpListenPort).toInt(), 12000);
}

TEST_F(DlgDebugSrvTest, OkWithAPortThatIsNoPortLeavesTheStoredPort)
{
    QSettings().setValue(SetDbgUdpListenPort, 10001);
    // Cutting to 16 bits would turn 80000 into 14464, a port that looks valid. The stored 10001
    // has to survive this as well as zero and plain text, while the dialog is reopened for each
    // entry.
    for (const char *typed : {"0", "65536", "80000", "port"}) {
        dialog->showForUnit();
        dialog->ui->lePort->setText(typed);
        press(QDialogButtonBox::Ok);
        EXPECT_EQ(stored(SetDbgUdpListenPort).toInt(), 10001) << typed;
    }
}

} // namespace
