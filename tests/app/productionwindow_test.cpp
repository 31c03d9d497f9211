// The program started with a production parameter file.
#include "app/tarnapp.h"
#include "frame/productionparams.h"
#include "session/unitsession.h"
#include "desktop/tarnmainwindow.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/statusline.h"
#include "ui_tarnmainwindow.h"

#include <QFile>
#include <QTimer>

#include <cstdlib>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray eightKeys = "prod_mac_address=02:00:11:ff:d0:0a\n"
                             "prod_serial=KL1540002\n"
                             "prod_hwtype=KLR7500Q\n"
                             "prod_vlktype=4200\n"
                             "prod_hwrevision=1\n"
                             "prod_hwmodification=0\n"
                             "prod_special=\n"
                             "prod_custom_settings=custom.kls\n";

class ProductionParamsTest : public DesktopTest
{
protected:
    QString writeFile(const QByteArray &content)
    {
        const QString path = dir.path() + QStringLiteral("/prod%1.ini").arg(++fileCount);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    int fileCount = 0;
};

TEST_F(ProductionParamsTest, WindowWithWrongKeyCountWarnsAndStartsNothing)
{
    for (int extra : {-1, 1}) {
        QByteArray content = eightKeys;
        if (extra < 0)
            content.replace("prod_vlktype=4200\n", "");
        else
            content += "prod_extra=1\n";
        BoxRecorder boxes;
        TarnApp app({"Tarn", "-production_ini", writeFile(content), "-debug"});
        TarnMainWindow &window = *app.window;
        UnitSession &session = *app.session;

        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].kind, TarnMessageBox::Kind::Warning);
        EXPECT_EQ(boxes.requests[0].title, "Tarn productie fout!");
        EXPECT_TRUE(boxes.requests[0].text.contains(QStringLiteral("#found=%1\n").arg(8 + extra)));
        EXPECT_EQ(boxes.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_FALSE(session.productionMode);
        EXPECT_FALSE(window.debugMode) << "arguments after the file are not read";
        EXPECT_EQ(window.aboutDialog, nullptr);
        EXPECT_FALSE(session.applDataDir.isEmpty()) << "the log file still needs its folder";

        QTest::qWait(80); // the start-up actions would have run by now
        EXPECT_TRUE(netsh.calls.isEmpty());
        EXPECT_EQ(window.selectNetworkDlg, nullptr);

        // The menus stay usable on this path.
        window.ui->actionAbout->trigger();
        window.ui->actionNetwork_interface->trigger();
        window.ui->btPrintNwInterfaces->click();
        window.ui->actionSimulate_crash->trigger();
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&window, &languageChange);
        window.statusMessage("still alive", false, false);
        EXPECT_EQ(tarntest::statusMessageText(window.ui->statusBar), "still alive");
    }
}

TEST_F(ProductionParamsTest, WindowEntersProductionModeOnlyWithACompleteFile)
{
    {
        TarnApp app({"Tarn", "-production_ini", writeFile(eightKeys)});
        UnitSession &session = *app.session;
        EXPECT_TRUE(session.productionMode);
        EXPECT_EQ(session.prodSerial, "KL1540002");
        EXPECT_EQ(session.prodCustomSettings, "custom.kls");
    }
    {
        TarnApp app({"Tarn", "-production_mac", "02:00:11:ff:d0:0a"});
        UnitSession &session = *app.session;
        EXPECT_FALSE(session.productionMode);
        EXPECT_EQ(session.macToSelect, "02:00:11:ff:d0:0a");
    }
}

// A production file that programs no unit (missing, keys missing, unusable values) ends the
// program after the warning box with exit code 1: a production line's script reads the code,
// and 0 would pass an unprogrammed unit on.
TEST_F(ProductionParamsTest, AFileThatProgramsNothingEndsTheProgramWithExitCodeOne)
{
    struct Row
    {
        const char *name;
        QByteArray content; // null: no file at all
    };
    QByteArray unusable = eightKeys;
    unusable.replace("02:00:11:ff:d0:0a", "02:00:11:ff:d0");
    const Row rows[] = {{"missing", QByteArray()},
                        {"one key", "prod_serial=KL1540002\n"},
                        {"seven keys", QByteArray(eightKeys).replace("prod_special=\n", "")},
                        {"unusable values", unusable}};
    // Each run ends the program's event loop as the program's own main() runs it, so each
    // runs in a child process of its own; its exit code is what main() returns.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = row.content.isNull() ? dir.filePath("absent.ini") : writeFile(row.content);
        const auto runAsMain = [&path] {
            BoxRecorder boxes;
            TarnApp app({"Tarn", "-production_ini", path});
            // No warning box, or a production run started anyway: not the road under test.
            if (boxes.requests.size() != 1 || boxes.requests[0].kind != TarnMessageBox::Kind::Warning
                || app.session->productionMode)
                std::_Exit(99);
            QTimer::singleShot(10000, [] { QCoreApplication::exit(98); });
            std::_Exit(QCoreApplication::exec());
        };
        EXPECT_EXIT(runAsMain(), ::testing::ExitedWithCode(1), "");
    }
}

} // namespace
