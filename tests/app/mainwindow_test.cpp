// The main window: construction from the command line, the shared services the states
// and the web interface use, the form and its menus, and the application-data folder.
#include "app/tarnapp.h"
#include "debug/debugsockets.h"
#include "desktop/aboutdialog.h"
#include "frame/accesscode.h"
#include "desktop/messagedialog.h"
#include "desktop/selectnetworkdlg.h"
#include "desktop/tarnmainwindow.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/forgedname.h"
#include "tests/support/logcapture.h"
#include "tests/support/statusline.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "ui_aboutdialog.h"
#include "ui_messagedialog.h"
#include "ui_tarnmainwindow.h"
#include "web/tarnhttpsrv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebView>

#include <functional>
#include <ostream>
#include <string>

namespace {

// The soonest a timer of the program fires: a coarse timer may come 5 % early.
int coarseTimerEarliestMs(int intervalMs)
{
    // Multiplying before dividing keeps short intervals from being rounded away: 50 ms gives 47,
    // where dividing first would give 0. The two periods tested below, 300 and 1000 ms, give 285
    // and 950. The product has to fit an int, which holds up to some 22 million ms.
    return intervalMs * 95 / 100;
}

using tarntest::LogCapture;

// Stands in for the editing state: it only needs the signal the window listens to.
class FakeEditState : public QObject
{
    Q_OBJECT
signals:
    // The signal's body is written by moc, and since the class sits in a .cpp file it arrives
    // through the mainwindow_test.moc include at the very end. Dropping that include breaks the
    // build.
    void sigKlDisconnected();
};

// Lists the texts in menu order, so comparing with a whole list checks the order and the absence
// of further entries too. Separators are actions as well and have to be left out. The visible flag
// belongs to the action, so the menu need not be open.
QStringList visibleTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            texts << action->text();
    }
    return texts;
}

class MainWindowTest : public DesktopTest
{
protected:
    // Runs once the test body has returned, when its local TarnApp is already destroyed, so the
    // base class tidies up with no window or session left.
    void TearDown() override
    {
        DesktopTest::TearDown();
    }
};

// The body turns no event loop between construction and the checks. What start-up leaves to the
// event loop is waited for in the StartupActions tests instead.
TEST_F(MainWindowTest, ConstructsWithItsFormAndDefaults)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    EXPECT_EQ(window.objectName(), "TarnMain");
    EXPECT_EQ(window.windowTitle(), "Tarn tool");
    // Both constants are pinned to one number, so changing either alone fails here.
    EXPECT_EQ(klSwVersionLimit, 10200);
    EXPECT_EQ(swVersion120, 10200);
    EXPECT_EQ(responseTimeout(), 10000);
    EXPECT_TRUE(window.isVisible());
    // Visibility relative to the window reads whether the widget or a parent below the window is
    // hidden, whatever the state of the window itself on the screen.
    EXPECT_FALSE(window.ui->listDialers->isVisibleTo(&window));
    EXPECT_FALSE(window.ui->grpbInfo->isVisibleTo(&window));
    EXPECT_FALSE(window.ui->grpbCommands->isVisibleTo(&window));
    EXPECT_FALSE(window.ui->grpBxDbgButtons->isVisibleTo(&window));
    EXPECT_FALSE(window.ui->grpBxMultipleUpdate->isVisibleTo(&window));
    EXPECT_TRUE(window.ui->webView->isVisibleTo(&window));
    EXPECT_NE(window.aboutDialog, nullptr);
    EXPECT_FALSE(session.applDataDir.isEmpty());
    EXPECT_TRUE(QDir(session.applDataDir).exists());
    EXPECT_TRUE(session.locationValid);
    EXPECT_TRUE(session.ioStatusPolling);
    EXPECT_TRUE(session.internetAvailable);
    EXPECT_FALSE(session.allowEditFixedSettings);

    // Menus: File offers only Exit; Help four entries; the language action is in no menu.
    QList<QAction *> menus = window.ui->menuBar->actions();
    // Ends the test on a wrong count, because the next lines index the list up to 2 and would run
    // past a shorter one.
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "File");
    EXPECT_EQ(menus[1]->text(), "Configuration");
    EXPECT_EQ(menus[2]->text(), "Help");
    EXPECT_EQ(visibleTexts(window.ui->menuFile), QStringList({"Exit"}));
    EXPECT_EQ(visibleTexts(window.ui->menuConfiguration), QStringList({"Network interface"}));
    EXPECT_EQ(visibleTexts(window.ui->menuHelp),
              QStringList({"Check for new online versions", "Open log file", "Data dir", "About Tarn"}));
}

// Two starts, two cases. In the first the port is already stored and must survive while the
// missing key is added; in the second the store is empty and the port must get its default, 10001.
TEST_F(MainWindowTest, PersistentDefaultsAreWrittenOnlyWhenMissing)
{
    QSettings().setValue(SetDbgUdpListenPort, 4000);
    {
        TarnApp app({"Tarn"});
    }
    QSettings settings;
    EXPECT_EQ(settings.value(SetDbgUdpListenPort).toInt(), 4000);
    // A missing key reads as false as well, so the value check on the next line would pass with
    // nothing written. This one proves that the key is there.
    ASSERT_TRUE(settings.contains(SetDbgUdpSrvStarted));
    EXPECT_FALSE(settings.value(SetDbgUdpSrvStarted).toBool());

    // Removes the stored 4000 along with the rest. Otherwise the second start would find the port
    // present and the default would never be written.
    settings.clear();
    {
        TarnApp app({"Tarn"});
    }
    QSettings fresh;
    EXPECT_EQ(fresh.value(SetDbgUdpListenPort).toInt(), 10001);
}

TEST_F(MainWindowTest, OptionsReachTheWindow)
{
    TarnApp app({"Tarn", "-debug", "-sim_crash", "-no_iostat", "-force_update", "-udp_dbg_port", "70000",
                           "-sw_dnld_url", "http://127.0.0.1:9/klx", "-mac_to_select", "aa:bb"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    EXPECT_TRUE(window.debugMode);
    EXPECT_TRUE(window.simCrash);
    EXPECT_FALSE(session.ioStatusPolling);
    EXPECT_TRUE(session.forceUpdate);
    // The port is kept in 16 bits: 70000 - 65536 = 4464. A number that is too large wraps round
    // and is not refused.
    EXPECT_EQ(session.udpDbgPort, 4464);
    EXPECT_TRUE(app.options.swDnldUrlGiven);
    EXPECT_EQ(app.options.swDnldUrl, "http://127.0.0.1:9/klx");
    EXPECT_EQ(session.macToSelect, "aa:bb");
    EXPECT_FALSE(session.productionMode);
    // A braced list in a range-based for needs one element type, and these are buttons and group
    // boxes, hence the cast of each to QWidget.
    for (QWidget *w : {static_cast<QWidget *>(window.ui->grpBxDbgButtons), static_cast<QWidget *>(window.ui->btOpenUrl),
                       static_cast<QWidget *>(window.ui->btStartBcst),
                       static_cast<QWidget *>(window.ui->btPrintNwInterfaces),
                       static_cast<QWidget *>(window.ui->btStopBcst), static_cast<QWidget *>(window.ui->btGenBatFiles),
                       static_cast<QWidget *>(window.ui->grpBxMultipleUpdate)})
        EXPECT_TRUE(w->isVisibleTo(&window)) << w->objectName().toStdString();
    // Debug mode does not open this group: it stays hidden here just as after a plain start.
    EXPECT_FALSE(window.ui->grpbCommands->isVisibleTo(&window));
    EXPECT_EQ(visibleTexts(window.ui->menuFile), QStringList({"Simulate crash", "Exit"}));
    window.ui->actionSimulate_crash->trigger(); // does nothing
}

// The switch is read through a free function, so it is state of the codec and not of one app. The
// plain start is checked first, to show that the option makes the difference.
TEST_F(MainWindowTest, EncryptSwitchesPacketScramblingOn)
{
    {
        TarnApp app({"Tarn"});
        EXPECT_EQ(klcpGetEncrypt(), 0);
    }
    TarnApp app({"Tarn", "-encrypt"});
    EXPECT_NE(klcpGetEncrypt(), 0);
}

TEST_F(MainWindowTest, DeploymentSeedReachesTheCodec)
{
    // Has to be set before the app is built, since the seed is checked straight after
    // construction. The text carries a 0x prefix and is read as hexadecimal, which makes it 4660
    // in decimal.
    qputenv("TARN_SCRAMBLE_SEED", "0x1234");
    {
        TarnApp app({"Tarn"});
        EXPECT_EQ(klcpGetScrambleSeed(), 0x1234);
    }
    // With the variable gone the second start must fall back to the default, not keep the seed of
    // the first. It also keeps the value from reaching later tests of this process.
    qunsetenv("TARN_SCRAMBLE_SEED");
    TarnApp app({"Tarn"});
    EXPECT_EQ(klcpGetScrambleSeed(), KLCP_DEFAULT_SCRAMBLE_SEED);
}

// A plain start writes defaults into the settings store, as the test of the persistent defaults
// shows. With -eps neither the key stored beforehand nor such a default may be left.
TEST_F(MainWindowTest, EpsClearsEveryKey)
{
    QSettings().setValue(GenBatDestDir, "/tmp/x");
    TarnApp app({"Tarn", "-eps"});
    QSettings settings;
    EXPECT_TRUE(settings.allKeys().isEmpty());
}

TEST_F(MainWindowTest, AccessCodeIsNeverLogged)
{
    static const auto scrambler = [](char *dst, const char *src, int len) {
        for (int i = 0; i < len; ++i)
            dst[i] = char(src[i] + 1);
    };
    setAccessCodeScrambler(scrambler);
    const QString code = "-secretcode-";
    // The accepted codes are kept in scrambled form, so the argument can match only if this entry
    // was made with the scrambler set above. Both must be in place before the app reads its
    // command line.
    TarnConfig::setAccessCodes({QString::fromLatin1(scrambledAccessCode(code, scrambler))});
    // Begins before the app is built, because the arguments are logged during construction.
    LogCapture log;
    TarnApp app({"Tarn", code});
    EXPECT_TRUE(app.session->allowEditFixedSettings);
    EXPECT_TRUE(log.contains("allowEditFixedSettings=true"));
    // The ten characters between the dashes turn into ten stars; the dashes and the other
    // arguments stay readable.
    EXPECT_TRUE(log.contains("args=(Tarn, -**********-)"));
    // Goes through the whole log, not just the line with the arguments: neither the plain nor the
    // scrambled code may turn up anywhere in it.
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains("secretcode")) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(scrambledAccessCode(code, scrambler))));
    }
}

TEST_F(MainWindowTest, StatusLineShowsEveryMessageInItsColour)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    QStatusBar *bar = window.ui->statusBar;
    LogCapture log;

    // The second argument marks an error, the third asks for a log line. The calls below go
    // through the combinations.
    window.statusMessage("Searching ...", false, false);
    EXPECT_EQ(tarntest::statusMessageText(bar), "Searching ...");
    // A palette keeps a colour for each group, and a window without the focus draws with the
    // inactive one. Setting only the active colour would let the text change colour when the focus
    // moves.
    EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(bar->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::black));
    EXPECT_FALSE(log.contains("Searching ...")) << "log=false writes no line";

    window.statusMessage("Logged normal", false, true);
    EXPECT_TRUE(log.lines(QtDebugMsg).contains("main_d TarnMain::statusMessage(): Logged normal"));

    window.statusMessage("Unit lost", true, false);
    EXPECT_EQ(tarntest::statusMessageText(bar), "Unit lost");
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(bar->palette().color(group, QPalette::WindowText), QColor(Qt::red));
        // The text itself, under the window's style sheet.
        EXPECT_EQ(window.messageLabel->palette().color(group, QPalette::WindowText), QColor(Qt::red));
    }
    // An error is logged as critical although the call passed false for logging. That argument
    // silences normal messages only.
    EXPECT_TRUE(log.lines(QtCriticalMsg).contains("main_d Unit lost"));
    EXPECT_TRUE(window.errorShown);

    // A later message replaces the error, and a later error the message.
    window.statusMessage("Later normal", false, true);
    EXPECT_EQ(tarntest::statusMessageText(bar), "Later normal");
    EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(window.messageLabel->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    // The flag follows the latest message: raised by an error, lowered by the next normal text.
    EXPECT_FALSE(window.errorShown);
    window.statusMessage("Later error", true, true);
    EXPECT_EQ(tarntest::statusMessageText(bar), "Later error");
    EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(log.contains("Later normal"));
    EXPECT_TRUE(log.contains("Later error"));
}

// The notices of a screen of 1280 pixels: a unit given up and a port held at once, with
// the texts the session gives them.
const QString givenUpNotice = QStringLiteral(
    "The dialer 02:AB:00:00:00:5C is given up (reading the settings: no answer to 3 requests). Search and select "
    "it again once it answers; should it stay silent, restart it.");
const QString portHeldNotice = QStringLiteral(
    "Another program holds the unit port 57986 (process 4242 (someprogram) of user nobody): this Tarn hears no "
    "unit there until it is free, and tries again every 2 seconds.");

// Lays the window out as on a screen of 1280 pixels.
void layOut(TarnMainWindow &window)
{
    // A maximised window may keep the size the screen gives it, so that state is cleared before
    // the resize.
    window.setWindowState(Qt::WindowNoState);
    window.resize(1280, 800);
    // Changed texts only post a request to lay out again. Delivering those first and then running
    // the remaining events makes the sizes read afterwards the final ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

TEST_F(MainWindowTest, TwoNoticesAtOnceFitTheScreenEachShownWhole)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    // The first argument is the topic a notice is kept under. Two different topics stand side by
    // side, and the message comes on top of both as a third text.
    window.statusNotice(unitSilentNotice, givenUpNotice);
    window.statusNotice(QStringLiteral("unit ports"), portHeldNotice);
    window.statusMessage(QStringLiteral("Searching ..."), false, false);
    layOut(window);

    // A window cannot be made narrower than its layout's minimum, so a notice that did not wrap
    // would widen it in spite of the resize to 1280. The hint shows that cause, the width below
    // the effect.
    EXPECT_LE(window.minimumSizeHint().width(), 1280) << "the notices widen the window past the screen";
    EXPECT_LE(window.width(), 1280);
    QStatusBar *bar = window.ui->statusBar;
    const QString shown = tarntest::statusLineText(bar);
    for (const QString &notice : {givenUpNotice, portHeldNotice})
        EXPECT_TRUE(shown.contains(notice)) << shown.toStdString();
    for (const QLabel *label : bar->findChildren<QLabel *>()) {
        // The search also finds labels that are hidden at the moment; their geometry says nothing
        // about what the user sees.
        if (!label->isVisibleTo(&window))
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(tarntest::showsWhole(*label)) << "shown in " << label->width() << "x" << label->height();
        // Maps the label's right edge into the window, and the next line its lower edge into the
        // bar. A label can have room for its whole text and still be cut off by what contains it.
        EXPECT_LE(label->mapTo(&window, QPoint(label->width(), label->height())).x(), window.width());
        EXPECT_LE(label->mapTo(bar, QPoint(0, label->height())).y(), bar->height());
    }

    // One notice gone, the other stays whole.
    window.statusNotice(unitSilentNotice, QString());
    // An empty text takes away the notice of its topic and leaves the other topics alone.
    EXPECT_FALSE(tarntest::statusLineText(bar).contains(givenUpNotice));
    EXPECT_TRUE(tarntest::statusLineText(bar).contains(portHeldNotice));
}

// Outside text (a holder's process name, what a unit answered) is shown on the status line
// as the log writes it: escaped, in its own line, and as plain text.
TEST_F(MainWindowTest, OutsideTextOnTheStatusLineStaysInItsLine)
{
    // The forged name goes through both ways onto the bar, a notice and a passing message, and
    // must come out escaped from each. The second part tries characters that matter to a label
    // rather than to a log line.
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    QStatusBar *bar = window.ui->statusBar;
    const QString holder = QStringLiteral("the unit port 57986 (process 4242 (%1) of user nobody)")
                               .arg(QString::fromUtf8(tarntest::forgedProcessName));
    const QString escaped = QString::fromUtf8(tarntest::forgedNameEscaped);
    window.statusNotice(QStringLiteral("unit ports"), QStringLiteral("Another program holds ") + holder);
    window.statusNotice(unitSilentNotice, givenUpNotice);
    window.statusMessage(QStringLiteral("Free again: ") + holder, false, false);

    EXPECT_TRUE(tarntest::statusMessageText(bar).contains(escaped)) << tarntest::statusMessageText(bar).toStdString();
    const QString shown = tarntest::statusLineText(bar);
    // Two because the holder's name was given twice, once in the notice and once in the message. A
    // lower count means that one of the ways shows the name in another form.
    EXPECT_EQ(shown.count(escaped), 2) << shown.toStdString();
    const QStringList begun = tarntest::linesBegunByForgedName(shown.toUtf8());
    EXPECT_TRUE(begun.isEmpty()) << begun.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.contains(givenUpNotice)) << "a notice without outside text is shown as it is";
    // Line and paragraph separators, which a label breaks lines at, and markup, which it
    // would take for rich text.
    window.statusNotice(QStringLiteral("unit ports"),
                        QStringLiteral("held by (<b>a</b>%1b%2c)").arg(QChar(0x2028)).arg(QChar(0x2029)));
    // Counts the labels that were really checked. If none held the text the loop would pass
    // without testing anything, so the end demands exactly one.
    int showing = 0;
    for (const QLabel *label : bar->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(bar) || !label->text().contains(QStringLiteral("held by")))
            continue;
        ++showing;
        EXPECT_TRUE(label->text().contains(QStringLiteral("held by (<b>a</b>\\u2028b\\u2029c)")))
            << label->text().toStdString();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(showing, 1) << tarntest::statusLineText(bar).toStdString();
}

// A notice can stand the whole run (a port another program holds): the texts that come and
// go are read beside it all the same, short or long, and so is a text shown on the bar
// itself, as the language's refusal at start is.
TEST_F(MainWindowTest, MessagesShowWholeBesideTheNotices)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    QStatusBar *bar = window.ui->statusBar;
    window.statusNotice(QStringLiteral("unit ports"), portHeldNotice);
    window.statusNotice(unitSilentNotice, givenUpNotice);
    // Twelve file names make a message far longer than the others. Both places in the pattern take
    // the port, so the first is Update_KL000008081_port_8081.bat and the last ends in 8092.
    QStringList batchFiles;
    for (int port = 8081; port < 8093; ++port)
        batchFiles << QStringLiteral("Update_KL00000%1_port_%1.bat").arg(port);
    // Tells by which way a text reaches the bar: statusMessage as a normal text or as an error, or
    // the status bar's own showMessage, which bypasses the window.
    enum class Shown { Message, Error, OnTheBar };
    const struct
    {
        QString text;
        Shown how;
    } messages[] = {
        {QStringLiteral("Program settings in flash ..."), Shown::Message},
        {QStringLiteral("Program image block 2048 written"), Shown::Message},
        {QStringLiteral("The dialer is restarting ..."), Shown::Message},
        {QStringLiteral("Batch files not written (the log says why): ") + batchFiles.join(QStringLiteral(", ")),
         Shown::Error},
        {QStringLiteral("The language nl is not kept: the settings store is not writable."), Shown::OnTheBar},
    };
    // The messages follow one another in the same window, so each must also fit after the one
    // before it, such as the short language text after the long list of files.
    for (const auto &message : messages) {
        SCOPED_TRACE(message.text.toStdString());
        if (message.how == Shown::OnTheBar)
            bar->showMessage(message.text);
        else
            window.statusMessage(message.text, message.how == Shown::Error, false);
        // Needed after each message, because a longer text may take more lines and so change the
        // room left for the notices.
        layOut(window);
        EXPECT_TRUE(tarntest::shownWhole(bar, message.text)) << tarntest::statusLineText(bar).toStdString();
        for (const QString &notice : {portHeldNotice, givenUpNotice})
            EXPECT_TRUE(tarntest::shownWhole(bar, notice)) << notice.toStdString();
    }
}

struct SessionNotice
{
    const char *name;
    // Held by reference, so it must name an object that outlives the tests. A temporary string
    // made in the parameter list would be gone when a test reads it.
    const QString &topic;
    // Brings the session to put up its notice. The text is then taken from the window, so no case
    // has to repeat the wording.
    std::function<void(UnitSession &)> give;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the same
// namespace as the struct. A failing case is then reported by name and not as raw bytes.
void PrintTo(const SessionNotice &c, std::ostream *out)
{
    *out << c.name;
}

// Adds only the parameter to the fixture. TestWithParam would bring in a second test base class
// beside the one inherited from the desktop fixture.
class SessionNoticeTest : public MainWindowTest, public ::testing::WithParamInterface<SessionNotice>
{
};

// A notice the session keeps until the user acts shows whole while it stands, and once the
// user searches nothing of it is left on the status line.
TEST_P(SessionNoticeTest, GoesWholeWhenTheUserSearches)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    QStatusBar *bar = window.ui->statusBar;
    GetParam().give(*app.session);
    // A copy, taken before the search: the search takes the notice away, and the text is still
    // needed afterwards to look for what may be left of it.
    const QString notice = window.notices.value(GetParam().topic);
    ASSERT_FALSE(notice.isEmpty());
    layOut(window);
    EXPECT_TRUE(tarntest::shownWhole(bar, notice)) << tarntest::statusLineText(bar).toStdString();

    window.on_actionStartSearch_triggered();
    layOut(window);
    const QString after = tarntest::statusLineText(bar);
    // Looks for the first 40 characters only, so a notice that was shortened but not removed is
    // found too.
    EXPECT_FALSE(after.contains(notice.left(40))) << after.toStdString();
}

// One case for each notice that a search has to clear. The lambda at the end makes the case name
// part of the test name, so the names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Notices, SessionNoticeTest,
    ::testing::Values(
        SessionNotice{"OwnLoginMayRemain", ownLoginNotice,
                      [](UnitSession &session) {
                          session.ownLoginMayRemain(QStringLiteral("02:AB:00:00:00:5C"),
                                                    QStringLiteral("it was not let go at 14:05:12: it does not answer"));
                      }},
        SessionNotice{"UnitGivenUp", unitSilentNotice,
                      [](UnitSession &session) {
                          session.unitGivenUp(QStringLiteral("the settings read"),
                                              QStringLiteral("it does not answer"));
                      }},
        SessionNotice{"LoginRefused", loginRefusedNotice,
                      [](UnitSession &session) {
                          session.loginRefused(QStringLiteral("MAC 02:AB:00:00:00:5D, serial KL0000093"));
                      }}),
    [](const ::testing::TestParamInfo<SessionNotice> &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, SessionActionsFollowTheEditingState)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    window.setSessionActionsVisible(true);
    EXPECT_EQ(visibleTexts(window.ui->menuFile), QStringList({"Export Settings", "Import Settings", "Exit"}));
    EXPECT_TRUE(window.ui->actionStart_debug_server->isVisible());
    window.setSessionActionsVisible(false);
    EXPECT_EQ(visibleTexts(window.ui->menuFile), QStringList({"Exit"}));
    EXPECT_FALSE(window.ui->actionStart_debug_server->isVisible());
    // Simulate crash does not follow this switch: it is missing from the longer list above as
    // well, since the app was started without the debug options.
    EXPECT_FALSE(window.ui->actionSimulate_crash->isVisible());
}

TEST_F(MainWindowTest, MessageBoxesGoThroughTheSeam)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    {
        // Answers in place of a real box and notes each request. A real one would block the call
        // until somebody pressed a button.
        BoxRecorder boxes(QMessageBox::No);
        EXPECT_EQ(window.showInfoBox("Update", "New version.\nInstall?"), QMessageBox::No);
        // The answer may change between calls while the requests add up, so the list below holds
        // both questions.
        boxes.answer = QMessageBox::Yes;
        EXPECT_EQ(window.showInfoBox("Update", "again"), QMessageBox::Yes);
        ASSERT_EQ(boxes.requests.size(), 2);
        EXPECT_EQ(boxes.requests[0].kind, TarnMessageBox::Kind::Information);
        EXPECT_EQ(boxes.requests[0].parent, &window);
        EXPECT_EQ(boxes.requests[0].text, "New version.\nInstall?");
        EXPECT_EQ(boxes.requests[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
    {
        BoxRecorder boxes(QMessageBox::Ok);
        EXPECT_EQ(window.showWarningBox("Warning", "plain <b>text</b>"), QMessageBox::Ok);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, TarnMessageBox::Kind::Warning);
        EXPECT_EQ(boxes.requests[0].text, "plain <b>text</b>");
        // The request holds a set of buttons, so the single Ok is turned into a set for the
        // comparison.
        EXPECT_EQ(boxes.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

TEST_F(MainWindowTest, RealBoxShowsPlainTextAndReturnsThePressedButton)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    QString seenText;
    // Starts at a value other than the expected one, so the check below fails if the lambda never
    // got as far as reading the box.
    Qt::TextFormat seenFormat = Qt::AutoText;
    // Queued before the box opens, because showInfoBox does not return until a button is pressed.
    // The box runs its own event loop, where this timer fires and clicks No, and that click lets
    // the call return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenFormat = box->textFormat();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(window.showInfoBox("Question", "line 1\n<b>line 2</b>"), QMessageBox::No);
    EXPECT_EQ(seenText, "line 1\n<b>line 2</b>");
    EXPECT_EQ(seenFormat, Qt::PlainText);

    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(window.showWarningBox("Warning", "text"), QMessageBox::Ok);
}

TEST_F(MainWindowTest, MessageTextAndWebViewFollowTheInformationDialog)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    QString text = "cli output";
    // Takes the text by reference and may change it. With no information dialog there is nothing
    // to append to, and the text comes back untouched.
    window.appendMessageText(text);
    EXPECT_EQ(text, "cli output");

    window.hideWebView();
    EXPECT_FALSE(window.ui->webView->isVisibleTo(&window));
    window.showWebView();
    EXPECT_TRUE(window.ui->webView->isVisibleTo(&window));

    window.messageDialog = new MessageDialog("KL selected", &window);
    window.hideWebView();
    // Asking for the web view is not enough while a dialog exists. The same call showed it a few
    // lines above, when there was none.
    window.showWebView();
    EXPECT_FALSE(window.ui->webView->isVisibleTo(&window)) << "the dialog keeps the web view hidden";

    window.appendMessageText(text);
    // With a dialog the caller's text gets the date and time put in front, and the dialog shows
    // the same stamped text.
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: cli output$").match(text).hasMatch())
        << text.toStdString();
    EXPECT_EQ(window.messageDialog->text(), text);
    EXPECT_TRUE(window.messageDialog->isVisible());

    // Closed, the dialog no longer holds the web view back, unless a state hid it meanwhile
    // (a firmware update's question): then it waits for that state to show it.
    const struct {
        bool hiddenWhileOpen;
        bool visibleAfterClose;
    } cases[] = {{false, true}, {true, false}};
    for (const auto &c : cases) {
        window.openMessageDialog("KL selected");
        // Has no visible effect while the dialog is open, but makes "shown" the latest wish before
        // it closes. In the second case hideWebView then overrides it, so closing leaves the view
        // hidden.
        window.showWebView();
        if (c.hiddenWhileOpen)
            window.hideWebView();
        window.messageDialog->close();
        EXPECT_EQ(window.ui->webView->isVisibleTo(&window), c.visibleAfterClose) << c.hiddenWhileOpen;
        // Brings the web view back in either case, which also gives the next round the same
        // starting point.
        window.showWebView();
        EXPECT_TRUE(window.ui->webView->isVisibleTo(&window));
    }
}

TEST_F(MainWindowTest, EditingStateRegistration)
{
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    FakeEditState state;
    auto *asEditState = reinterpret_cast<KL_EditSettings *>(&state);
    // Both fields are filled so that their clearing can be seen: this one goes when the state
    // registers, the settings file when the unit disconnects.
    session.rediscoverMac = "02:00:11:FF:D0:0A";
    session.settingsFile = "KL1.kls";

    session.registerEditSettingsState(asEditState, &state);
    EXPECT_EQ(session.editSettingsState, asEditState);
    EXPECT_TRUE(session.rediscoverMac.isEmpty());

    // Watches only from here on, so the count of one belongs to the disconnect and not to the
    // registration.
    QSignalSpy discovery(&session, &UnitSession::startDiscoveryBroadcast);
    emit state.sigKlDisconnected();
    EXPECT_EQ(discovery.count(), 1);
    EXPECT_TRUE(session.settingsFile.isEmpty());

    // Clearing the state must also cut its signal off. The object itself lives on, so emitting
    // once more shows whether a connection was left.
    session.setEditSettingsState(nullptr);
    EXPECT_EQ(session.editSettingsState, nullptr);
    emit state.sigKlDisconnected();
    EXPECT_EQ(discovery.count(), 1) << "an unregistered state no longer reaches the window";
}

TEST_F(MainWindowTest, UnitListServices)
{
    TarnConfig::setTimerScale(0.001);
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    session.dialerList.append(new DialerInfo("Loc", "KL", "S1", "127.0.0.2", "AA", "80", true, 0));
    session.dialerList.append(new DialerInfo("Loc2", "KL", "S2", "127.0.0.3", "BB", "80", false, 2));
    // The MAC address is the key of the list. A second entry with AA is refused even though its
    // name, serial and address differ.
    EXPECT_FALSE(session.dialerList.append(new DialerInfo("Dup", "KL", "S3", "127.0.0.4", "AA", "80", false, 0)));
    EXPECT_TRUE(session.isPasswdNeeded("AA"));
    EXPECT_FALSE(session.isPasswdNeeded("BB"));
    // The lookup minds upper and lower case: "aa" does not find the entry "AA", which would have
    // answered true.
    EXPECT_FALSE(session.isPasswdNeeded("aa"));
    EXPECT_EQ(session.dialerList.getLocName("AA"), "Loc");
    EXPECT_EQ(session.dialerList.getDbStatus("BB"), 2);
    // An unknown MAC gives an empty text, not an error.
    EXPECT_EQ(session.dialerList.getIp("CC"), "");

    session.setMacFilter("AA", 15); // 15 ms with the scaled timers
    EXPECT_EQ(session.dialerList.macFilter, "AA");
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.dialerList.macFilter.isEmpty(); }, 2000));

    // A later filter runs its own full time, whatever an earlier one had left.
    session.setMacFilter("AA", 100);
    QTest::qWait(50);
    QElapsedTimer later;
    // Started before the filter is set, so the measured time can only be longer than the timer's
    // own and never falls short by mistake.
    later.start();
    // The first filter has about 50 ms left at this point. If its timer went on, it would clear BB
    // after those 50 ms, far below the 950 ms demanded below.
    session.setMacFilter("BB", 1000);
    EXPECT_EQ(session.dialerList.macFilter, "BB");
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.dialerList.macFilter.isEmpty(); }, 3000));
    EXPECT_GE(later.elapsed(), coarseTimerEarliestMs(1000));

    // A change of the interface empties the list, since units found over the old one may not be
    // reachable over the new.
    session.networkInterfaceChanged();
    EXPECT_EQ(session.dialerList.count(), 0);
}

TEST_F(MainWindowTest, ExpectedUnitIsSoughtByOneChainOfDiscoveries)
{
    TarnConfig::setTimerScale(0.1); // a discovery every 300 ms
    const int periodMs = TarnConfig::scaledMs(3000);
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    QSignalSpy discovery(&session, &UnitSession::startDiscoveryBroadcast);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> at; // when each discovery came
    // Notes the time of each discovery beside the spy's count. Entries 0 and 1 are the two
    // searches started by hand, and the chain's turns follow from entry 2.
    QObject::connect(&session, &UnitSession::startDiscoveryBroadcast, [&] { at.append(clock.elapsed()); });
    session.rediscoverMac = "02:00:11:FF:D0:0A";
    // A search started from elsewhere while one is already under way.
    session.startNewDiscovery();
    window.on_actionStartSearch_triggered();
    // Each start sends a discovery at once, before any timer has run.
    EXPECT_EQ(discovery.count(), 2);

    // Two chains side by side would each bring a discovery a period after their start, one
    // right after the other; one chain brings one a period. That spacing is what is checked,
    // not how soon a turn comes: the window's thread does its own work between the turns
    // (the start-up's servers and state machine, the web view laying out and painting its
    // page, repaints after each search), some 100 ms of CPU time that a loaded machine
    // stretches past a period, and a turn that falls due meanwhile comes once that work is
    // done. So a turn is waited for as long as the chain's timer runs; the bound only ends a
    // hang.
    constexpr int hangMs = 60000;
    QTimer *chain = nullptr;
    // The chain is known by its period alone: an active timer directly under the session with an
    // interval of 300 ms. Timers that are stopped or belong to deeper objects are passed over.
    for (QTimer *timer : session.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && timer->interval() == periodMs)
            chain = timer;
    }
    ASSERT_NE(chain, nullptr) << "no timer brings the next discovery";
    for (int turns = 1; turns <= 2; ++turns) {
        // Also stops waiting when the chain's timer stops, so a broken chain is reported at once
        // by the next line and not after the full minute.
        ASSERT_TRUE(QTest::qWaitFor([&] { return discovery.count() >= 2 + turns || !chain->isActive(); }, hangMs));
        ASSERT_GE(discovery.count(), 2 + turns) << "the chain ended";
    }
    // Begins at 2 because the two searches by hand may lie close together. With starts at 5 and 8
    // ms, two chains would fire at 305 and 308: the gap of 3 ms is below the 285 allowed. A single
    // chain keeps about 300 between turns.
    for (int i = 2; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], coarseTimerEarliestMs(periodMs)) << "discovery " << i << " came too soon";

    // The next turn of the chain finds nothing to seek and ends it.
    ASSERT_TRUE(chain->isActive()) << "no timer brings the next discovery";
    // Counts the timer's turns separately from the discoveries. Only then can the test tell a turn
    // that found nothing to seek from one that has not come yet.
    QSignalSpy turn(chain, &QTimer::timeout);
    session.rediscoverMac.clear();
    const int seen = discovery.count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return turn.count() > 0; }, hangMs));
    EXPECT_EQ(discovery.count(), seen);
    QCoreApplication::processEvents();
    EXPECT_FALSE(chain->isActive());
}

// The event loop has not been run since construction, so the parts that start-up creates later do
// not exist yet. Reaching the end without a crash is most of what is tested.
TEST_F(MainWindowTest, EventsBeforeTheirReceiversExistAreHarmless)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    UnitSession &session = *app.session;
    session.networkCableDisonnected(); // no state machine yet: nothing is posted
    session.forwardEthernetSettings(); // no debug relay yet
    window.initProgBarFinished();
    EXPECT_EQ(session.initProgBar, nullptr);
    for (QEvent::Type type : {QEvent::LanguageChange, QEvent::LocaleChange, QEvent::FontChange}) {
        QEvent event(type);
        // Delivered directly and handled before the call returns, so an event on the stack will
        // do. A posted one would have to live on the heap.
        QCoreApplication::sendEvent(&window, &event); // no translations object yet
    }
    session.adapterSetup.stopDhcpServer();
    SUCCEED();
}

TEST_F(MainWindowTest, StartupActionsRenewFirewallAndCreateTheAdapterDialog)
{
    QSettings().setValue(GenBatDestDir, "/tmp/batches");
    TarnApp app({"/opt/tarn/Tarn"});
    TarnMainWindow &window = *app.window;
    // The start-up actions run from the event loop and not in the constructor, so the test waits
    // for the dialog they create before it reads their results.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.selectNetworkDlg != nullptr; }, 3000));
    EXPECT_EQ(netsh.calls.size(), 6);
    // The firewall rule names the program with backslashes: the path given as the first argument,
    // /opt/tarn/Tarn, becomes \opt\tarn\Tarn.
    EXPECT_EQ(netsh.calls[2].arguments.last(), "program=\\opt\\tarn\\Tarn");
    EXPECT_EQ(window.genBatDestDir, "/tmp/batches");
    EXPECT_FALSE(window.ui->btStopBcst->isEnabled());
    EXPECT_EQ(QSettings().value(HttpSrvFirewallSet).toString(), "Yes");
}

TEST_F(MainWindowTest, StartupActionsStartTheVersionCheckAndTheDebugRelay)
{
    // A download server on loopback that only notes what it is asked for.
    QTcpServer downloadServer;
    // Port 0 lets the system pick a free one, so runs side by side do not collide. The real number
    // is read back below for the download host.
    ASSERT_TRUE(downloadServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QByteArray requests;
    QObject::connect(&downloadServer, &QTcpServer::newConnection, [&] {
        QTcpSocket *client = downloadServer.nextPendingConnection();
        // Appends, since a request may arrive in several pieces and the file name is looked for in
        // all that has come.
        QObject::connect(client, &QTcpSocket::readyRead, [&requests, client] { requests += client->readAll(); });
    });
    // Set before the app exists, because the version check takes its host from here once start-up
    // reaches it.
    TarnConfig::setDownloadHost(QStringLiteral("127.0.0.1:%1").arg(downloadServer.serverPort()));

    TarnApp app({"/opt/tarn/Tarn"});
    TarnMainWindow &window = *app.window;
    // The relay is a product of the start-up actions too, so its existence shows that they have
    // run. The request itself needs more turns of the event loop and is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.debugSockets != nullptr; }, 3000));
    EXPECT_NE(window.versionCheck, nullptr);
    EXPECT_NE(app.session->initProgBar, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.contains("test_download.txt"); }, 5000)) << requests.constData();

    // The web console's trace reads the relay's lines, each once.
    ASSERT_NE(window.httpSrv, nullptr);
    // Puts two lines straight into the relay's list. Taking them hands over both in order and
    // empties the list, so the second call gets nothing.
    window.debugSockets->traceLines = QStringList{"14-12 10:00:00 first\r", "14-12 10:00:01 second\r"};
    EXPECT_EQ(window.httpSrv->takeTraceLines(), QStringList({"14-12 10:00:00 first\r", "14-12 10:00:01 second\r"}));
    EXPECT_TRUE(window.debugSockets->traceLines.isEmpty());
    EXPECT_TRUE(window.httpSrv->takeTraceLines().isEmpty());
}

// A download still waiting for its server when the program ends goes with the program: one
// left behind keeps its network thread running while the application is taken apart.
TEST_F(MainWindowTest, TheEndOfTheProgramEndsTheVersionChecksDownload)
{
    // A download server on loopback that takes the request and never answers.
    QTcpServer downloadServer;
    ASSERT_TRUE(downloadServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QPointer<QTcpSocket> client;
    // The flags and the server live outside the inner block, because the connection's end is
    // noticed only after the app is gone.
    bool asked = false;
    bool closed = false;
    QObject::connect(&downloadServer, &QTcpServer::newConnection, [&] {
        client = downloadServer.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, [&] { asked = client->readAll().contains("test_download.txt"); });
        QObject::connect(client, &QTcpSocket::disconnected, [&] { closed = true; });
    });
    TarnConfig::setDownloadHost(QStringLiteral("127.0.0.1:%1").arg(downloadServer.serverPort()));
    {
        TarnApp app({"/opt/tarn/Tarn"});
        // The request must be under way before the block ends. Otherwise the app would close with
        // no download open and the test would show nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 5000));
    }
    // The download's own time limit is far longer than this wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
}

// The app looks for dhcpsrv.exe in the current directory and copies it to its data folder. Each
// test therefore works in a temporary directory of its own, where the source exists only if the
// test writes it.
class ApplDataDirTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        ASSERT_TRUE(work.isValid());
        // Remembered before the change, so that TearDown can lead the process back out of the
        // temporary directory before that is deleted together with the fixture.
        savedCwd = QDir::currentPath();
        QDir::setCurrent(work.path());
        // A copy that is already there is never replaced, so one left by an earlier test would
        // hide what this one does.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/dhcpsrv.exe");
    }
    void TearDown() override
    {
        QDir::setCurrent(savedCwd);
        DesktopTest::TearDown();
    }
    void writeSource(const QByteArray &content)
    {
        QFile file(work.path() + "/dhcpsrv.exe");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QByteArray copied(const UnitSession &session)
    {
        QFile file(session.applDataDir + "/dhcpsrv.exe");
        // The marker tells a missing copy from an empty one, which would read as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir work;
    QString savedCwd;
};

TEST_F(ApplDataDirTest, DhcpServerIsCopiedOnceAndNeverOverwritten)
{
    writeSource("version 1");
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    EXPECT_EQ(session.applDataDir, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_EQ(session.downloadDir, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    EXPECT_EQ(session.adapterSetup.dhcpSrvExe, session.applDataDir + "/dhcpsrv.exe");
    EXPECT_EQ(copied(session), "version 1");

    // The new source differs in content and in length, and still the first copy has to stay when
    // the folder is set up again.
    writeSource("version 2, newer");
    app.initApplDataDir();
    EXPECT_EQ(copied(session), "version 1");
}

// No source is written, so the current directory is empty. Start-up must go on regardless: one
// error line, no copy, and the data folder created all the same.
TEST_F(ApplDataDirTest, MissingDhcpServerIsOnlyLogged)
{
    LogCapture log;
    TarnApp app({"Tarn"});
    UnitSession &session = *app.session;
    EXPECT_EQ(copied(session), "<none>");
    EXPECT_TRUE(log.contains("Error dhcp server not found:"));
    EXPECT_TRUE(QDir(session.applDataDir).exists());
}

class SmallDialogsTest : public DesktopTest
{
};

TEST_F(SmallDialogsTest, MessageDialogShowsAtOnceAndResizes)
{
    MessageDialog dialog("KL with Mac address AA automatic selected!", nullptr);
    // The constructor shows the dialog itself; no call to show comes before this check.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.objectName(), "MessageDialog");
    EXPECT_EQ(dialog.windowTitle(), "General info message");
    EXPECT_EQ(dialog.text(), "KL with Mac address AA automatic selected!");
    dialog.setDialogSize(600, 200);
    EXPECT_EQ(dialog.size(), QSize(600, 200));
    QLabel *label = dialog.findChild<QLabel *>("lblMessage");
    ASSERT_NE(label, nullptr);
    // The label follows the dialog's size with 20 pixels less each way: 600 x 200 leaves 580 x
    // 180.
    EXPECT_EQ(label->size(), QSize(580, 180));
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->font().italic());
    dialog.hide();
    // New text also brings a hidden dialog back, so the caller need not show it separately.
    dialog.showText("next");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.text(), "next");
}

TEST_F(SmallDialogsTest, AboutDialogLabels)
{
    AboutDialog about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.ui->lblYear->text(), buildDate);
    EXPECT_EQ(about.ui->lblSwVersion->text(), "Tarn Version: " + programVersion);
    // With no version known yet the label holds just its prefix. Setting an empty version further
    // down returns it to exactly this state.
    EXPECT_EQ(about.ui->lblBinSwVersion->text(), "KL-BIN Version: ");
    EXPECT_EQ(about.progVersion, programVersion);
    about.setBinVersion("1.6.3");
    EXPECT_EQ(about.ui->lblBinSwVersion->text(), "KL-BIN Version: 1.6.3");
    about.setBinVersion("");
    EXPECT_EQ(about.ui->lblBinSwVersion->text(), "KL-BIN Version: ");
    EXPECT_EQ(about.binVersion, "");
    // The program version starts as the built-in one but can be replaced, and the label follows at
    // once.
    about.setProgVersion("9.9");
    EXPECT_EQ(about.ui->lblSwVersion->text(), "Tarn Version: 9.9");
    about.setToolName("Tarn Tool");
    EXPECT_EQ(about.ui->lblToolName->text(), "Tarn Tool");
}

TEST_F(SmallDialogsTest, AboutActionFillsAndShowsTheBox)
{
    TarnApp app({"Tarn"});
    TarnMainWindow &window = *app.window;
    // Set after the window and its about box were built, so the version can only get there if the
    // action passes it on when triggered.
    window.binVersion = "1.6.2";
    window.ui->actionAbout->trigger();
    ASSERT_NE(window.aboutDialog, nullptr);
    EXPECT_TRUE(window.aboutDialog->isVisible());
    EXPECT_EQ(window.aboutDialog->binVersion, "1.6.2");
    EXPECT_EQ(window.aboutDialog->ui->lblToolName->text(), "Tarn Tool");
}

} // namespace

#include "mainwindow_test.moc"
