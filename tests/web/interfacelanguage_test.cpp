// The interface language and the web texts: the catalogues built into the program, the
// documents of every "/text/" route in each language, the language switch through the
// server and its reach into the main window, and the refusal of codes that name no
// language of the program.
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconstants.h"
#include "settings/hwcapabilities.h"
#include "store/keyaccess.h"
#include "tests/support/logcapture.h"
#include "tests/web/texttableids.h"
#include "tests/web/webtestsupport.h"
#include "ui_tarnmainwindow.h"
#include "web/translations.h"
#include "web/webtexttable.h"
#include "web/webviewtranslations.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryFile>
#include <QTranslator>

#include <iterator>
#include <memory>

namespace webtest {
namespace {

using L = WebTexts::List;
using tarntest::LogCapture;

// English has to stay first: EveryDocumentHasTheMembersOfItsTableInEachLanguage stores the English
// documents in its first round and compares the other languages with them.
const QStringList languages = {QStringLiteral("en"), QStringLiteral("nl"), QStringLiteral("de")};

// The member names of a document, in document order.
QStringList memberNames(const QByteArray &json)
{
    // QJsonObject keeps its keys sorted, so the names come out in text order whatever order the
    // document was written in. Text that is not a JSON object gives an empty list, which then
    // fails the comparison with the expected names.
    QStringList names;
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        names << it.key();
    return names;
}

// Text that does not parse gives an empty object, and a missing member reads as an empty string,
// so a broken document shows up as a wrong value in the comparison.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

struct ListCase
{
    const char *route;
    L list;
    // Must be listed in text order, because memberNames returns it that way and the lists are
    // compared as they stand.
    QStringList members;
};

// Text order puts "90" behind "110", since '9' sorts after '1'. The help list has no "90", unlike
// the system inputs themselves, and the parameters and pulse modes carry a leading zero that
// belongs to the key.
const QList<ListCase> listCases = {
    {"/text/ioTypes", L::IoTypes, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"/text/contactTypes", L::ContactTypes, {"0", "1", "2", "3"}},
    {"/text/tempUnitTypes", L::TempUnitTypes, {"1", "2", "3"}},
    {"/text/systemInputs",
     L::SystemInputs,
     {"100", "101", "102", "103", "104", "105", "106", "107", "108", "109", "110", "90"}},
    {"/text/systemInputsHelp",
     L::SystemInputsHelp,
     {"100", "101", "102", "103", "104", "105", "106", "107", "108", "109", "110"}},
    {"/text/baudrates", L::Baudrates, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"/text/parameters", L::Parameters, {"00", "01", "02", "03"}},
    {"/text/connectionTypes", L::ConnectionTypes, {"0", "1", "2"}},
    {"/text/pulseModes", L::PulseModes, {"01", "02", "03"}},
};

QStringList expectedTableIds()
{
    // The ids are taken over unsorted, so textTableIds has to be in the text order that
    // memberNames produces.
    QStringList ids;
    for (const char *id : textTableIds)
        ids << QLatin1String(id);
    return ids;
}

// A window with the menu the language actions hang under, and counters for the hooks.
class LanguageTest : public ProgramTest
{
protected:
    void TearDown() override
    {
        // The texts were built on references to the other two objects, so they go first, and all
        // three go before the base class takes down its part.
        texts.reset();
        webView.reset();
        translations.reset();
        ProgramTest::TearDown();
    }

    // Can be called again within a test to imitate another program start. The new Translations is
    // built before the old one is destroyed, and until the last line has run, texts still refers
    // to the objects of the previous start. The counters are not put back.
    void start(const QStringList &arguments = {QStringLiteral("Tarn")})
    {
        translations = std::make_unique<Translations>(
            &window, Translations::WindowHooks{[this] { ++retranslations; }, [this] { ++quits; }}, arguments);
        webView = std::make_unique<WebViewTranslations>();
        texts = std::make_unique<InterfaceTexts>(*translations, *webView);
    }

    // Declared before the objects that are given its address, so it is destroyed after them.
    QMainWindow window;
    // Raised by the first window hook, which is called when the window has to renew its texts.
    int retranslations = 0;
    // Raised by the second window hook, so a start with "-testrun" can be seen without the test
    // program ending.
    int quits = 0;
    std::unique_ptr<Translations> translations;
    std::unique_ptr<WebViewTranslations> webView;
    std::unique_ptr<InterfaceTexts> texts;
};

TEST_F(LanguageTest, EveryCatalogueHoldsEveryMessageOfTheWebTexts)
{
    using namespace WebTextTable;
    for (const QString &code : languages) {
        SCOPED_TRACE(code.toStdString());
        QTranslator catalogue;
        // The catalogue is only loaded, not installed, so the lookups below ask this one file and
        // cannot be answered by another translator.
        ASSERT_TRUE(catalogue.load(QStringLiteral(":/languages/Translations_%1.qm").arg(code)));
        int missing = 0;
        const auto check = [&](const Message &message) {
            // The English text goes along as the disambiguation, because one id may stand for two
            // different texts. A message the catalogue lacks comes back empty; one that merely
            // repeats its id counts as missing too.
            const QString text = catalogue.translate("WebViewTranslations", message.id, message.english);
            if (text.isEmpty() || text == QLatin1String(message.id)) {
                ++missing;
                // Each missing message is reported by itself and the loop goes on, so one run
                // lists all the gaps of a language.
                ADD_FAILURE() << message.id << " / " << message.english;
            }
        };
        for (const TableEntry &entry : translated)
            check(entry.message);
        for (const Rows<ListRow> *rows : {&ioTypes, &contactTypes, &systemInputs, &systemInputsHelp, &baudrates,
                                          &parameters, &connectionTypes, &pulseModes}) {
            for (const ListRow &row : *rows)
                check(row.message);
        }
        EXPECT_EQ(missing, 0);
        // The language names live in another context, "Translations", and are looked up without a
        // disambiguation.
        for (const char *id : {"_txt_id_lng_en", "_txt_id_lng_nl", "_txt_id_lng_de"})
            EXPECT_FALSE(catalogue.translate("Translations", id).isEmpty()) << id;
    }
    // The English catalogue carries the English texts themselves.
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/languages/Translations_en.qm")));
    for (const TableEntry &entry : translated)
        EXPECT_EQ(english.translate("WebViewTranslations", entry.message.id, entry.message.english),
                  QString::fromUtf8(entry.message.english));
}

TEST_F(LanguageTest, EveryDocumentHasTheMembersOfItsTableInEachLanguage)
{
    start();
    const QStringList tableIds = expectedTableIds();
    // Guards the expectation itself: if the id list loses or gains an entry, the test stops here
    // instead of reporting a difference for each language.
    ASSERT_EQ(tableIds.size(), 650);
    // Filled in the English round and read in the later ones, with the route as the key.
    QMap<QString, QByteArray> englishDocuments;
    for (const QString &code : languages) {
        SCOPED_TRACE(code.toStdString());
        LogCapture log;
        ASSERT_TRUE(texts->setLanguage(code));
        EXPECT_EQ(translations->currentLanguage(), code);
        // The capture starts before the switch, so a key that fails while the texts are being
        // renewed is seen here, and the failure prints the whole log.
        EXPECT_FALSE(log.contains(QtCriticalMsg, QStringLiteral("Error! key="))) << log.lines().join('\n').toStdString();

        EXPECT_EQ(memberNames(texts->translationsJson()), tableIds);
        for (const ListCase &c : listCases) {
            SCOPED_TRACE(c.route);
            const QByteArray document = texts->textListJson(c.list);
            EXPECT_EQ(memberNames(document), c.members);
            for (const QJsonValue value : objectOf(document))
                EXPECT_FALSE(value.toString().isEmpty());
            // The temperature units must be the same in each language, the baud rates are not
            // compared, and the other lists must differ from English. The comparison is of whole
            // documents, so a single text that happens to be equal does no harm.
            if (code == QLatin1String("en")) {
                englishDocuments[c.route] = document;
            } else if (c.list == L::TempUnitTypes) {
                EXPECT_EQ(document, englishDocuments[c.route]);
            } else if (c.list != L::Baudrates) {
                EXPECT_NE(document, englishDocuments[c.route]);
            }
        }
        const QJsonObject ids = objectOf(texts->languageIdsJson());
        QStringList listed;
        for (const QJsonValue entry : ids.value("langIdNames").toArray())
            listed << entry.toObject().value("id").toString();
        // The entries come in the order of their ids, not of the translated names, so the order
        // does not change with the language. TheTextsFollowTheLanguage relies on it when it takes
        // entry 2 for Dutch.
        EXPECT_EQ(listed, QStringList({"_txt_id_lng_de", "_txt_id_lng_en", "_txt_id_lng_nl"}));
        // This document carries the code, such as "nl", while the member of the same name in the
        // language id document carries the translated name.
        EXPECT_EQ(objectOf(texts->currentLanguageJson()).value("currentLanguage").toString(), code);
    }
}

TEST_F(LanguageTest, TheTextsFollowTheLanguage)
{
    start({"Tarn", "-lng", "en"});
    struct Expected
    {
        const char *code;
        const char *systemSubtitle;
        const char *ethComm;
        const char *currentName;
        // The name of Dutch in the language being tested, which shows that the whole list of names
        // is translated and not just the current one.
        const char *dutchName;
    };
    // Ends with English after two other languages, so going back to the starting language is
    // tested as well.
    for (const Expected &e : {Expected{"nl", "Systeeminstellingen", "Communicatie", "Nederlands", "Nederlands"},
                              Expected{"de", "Systemeinstellungen", "Kommunikation", "Deutsch", "Niederländisch"},
                              Expected{"en", "System settings", "Communication", "English", "Dutch"}}) {
        SCOPED_TRACE(e.code);
        ASSERT_TRUE(texts->setLanguage(QString::fromLatin1(e.code)));
        // The switch must also store the choice, since the next start reads it from there.
        EXPECT_EQ(QSettings().value(SelectLanguage).toString(), e.code);
        const QJsonObject table = objectOf(texts->translationsJson());
        // One text id, two English texts, two texts.
        EXPECT_EQ(table.value("_txt_id_system_subtitle").toString(), QString::fromUtf8(e.systemSubtitle));
        EXPECT_EQ(table.value("_txt_id_sysset_eth_comm").toString(), QString::fromUtf8(e.ethComm));
        // Copies carry their source's text in the new language.
        EXPECT_EQ(table.value("_txt_id_sysset_eth_ip_ph"), table.value("_txt_id_connset_srvm_whl_ipadr_ph"));
        EXPECT_EQ(table.value("_txt_id_sysset_gprs_sw_on"), table.value("_txt_id_ioset_input_thr_sw_on"));
        // The help text for the SIM error is not a message of its own but that of system input
        // 102. The loop below checks the same rule for each row of the copy table.
        EXPECT_EQ(table.value("_txt_id_stat_err_help_sim").toString(), webView->systemInputsHelp.value(102));
        for (const WebTextTable::HelpCopy &copy : WebTextTable::helpCopies)
            EXPECT_EQ(table.value(copy.key).toString(), webView->systemInputsHelp.value(copy.systemInput));
        const QJsonObject ids = objectOf(texts->languageIdsJson());
        EXPECT_EQ(ids.value("currentLanguage").toString(), QString::fromUtf8(e.currentName));
        EXPECT_EQ(ids.value("langIdNames").toArray().at(2).toObject().value("name").toString(),
                  QString::fromUtf8(e.dutchName));
    }
    // Filling the tables a second time must replace their entries. If it added them instead, the
    // sum of the sizes would grow with each language switch.
    const int sizes = webView->textTable.size() + webView->ioTypes.size() + webView->pulseModes.size();
    webView->initTranslations();
    EXPECT_EQ(webView->textTable.size() + webView->ioTypes.size() + webView->pulseModes.size(), sizes);
}

TEST_F(LanguageTest, ACodeThatNamesNoLanguageIsRefusedAndNeverLoaded)
{
    start({"Tarn", "-lng", "nl"});
    const QByteArray before = texts->translationsJson();
    // Codes must match exactly: other capitals, a trailing line break, a file ending, a path
    // around a valid code or a whole text id are all refused, as is the empty code.
    for (const char *code : {"fr", "", "EN", "../../etc/passwd", "nl/../de", "..\\nl", "nl.qm", "_txt_id_lng_nl",
                             "C", "nl\n"}) {
        SCOPED_TRACE(code);
        LogCapture log;
        // Both ways in are tried, the direct one and the one the web server uses, so neither can
        // rely on the other to do the check.
        EXPECT_FALSE(translations->applyLanguage(QString::fromLatin1(code)));
        EXPECT_FALSE(texts->setLanguage(QString::fromLatin1(code)));
        // No file name may be logged, which shows that the code was turned down before a catalogue
        // was looked for.
        EXPECT_FALSE(log.contains(QStringLiteral("filename=")));
        EXPECT_EQ(translations->currentLanguage(), "nl");
        EXPECT_EQ(QSettings().value(SelectLanguage).toString(), "nl");
        // Current language, stored choice and texts all have to stay as they were; a refusal that
        // had already changed one of them would leave them out of step.
        EXPECT_EQ(texts->translationsJson(), before);
    }
}

TEST_F(LanguageTest, TheStartLanguageComesFromTheCommandLineTheStoredChoiceOrEnglish)
{
    QSettings().setValue(SelectLanguage, "de");
    // Without "-lng" the stored choice decides.
    start({"Tarn"});
    EXPECT_EQ(translations->currentLanguage(), "de");
    EXPECT_EQ(quits, 0);

    QSettings().setValue(SelectLanguage, "nl");
    start({"Tarn", "-lng"}); // "-lng" last: the stored choice stays and is stored again
    EXPECT_EQ(translations->currentLanguage(), "nl");
    EXPECT_EQ(QSettings().value(SelectLanguage).toString(), "nl");

    // The command line wins over the stored "nl" and is stored in its place.
    start({"Tarn", "-lng", "de", "-testrun"});
    EXPECT_EQ(translations->currentLanguage(), "de");
    EXPECT_EQ(QSettings().value(SelectLanguage).toString(), "de");
    // The counter runs on over all starts in this test, so 1 means that this start asked to quit
    // once and the one before it did not.
    EXPECT_EQ(quits, 1);

    QSettings().setValue(SelectLanguage, "../secret");
    // Created before the start, because the language is chosen while Translations is being built
    // and its log lines would otherwise be missed.
    LogCapture log;
    start({"Tarn"});
    // A stored value is held to the same check as a requested one: it names no language, so
    // English is used and no file is looked for under that name.
    EXPECT_EQ(translations->currentLanguage(), "en");
    EXPECT_FALSE(log.contains(QStringLiteral("secret.qm")));
    EXPECT_EQ(objectOf(texts->translationsJson()).value("_txt_id_system_subtitle").toString(), "System settings");
}

TEST_F(LanguageTest, AMissingOrBrokenCatalogueLeavesTheBuiltInTextsWithOneLine)
{
    start({"Tarn", "-lng", "nl"});
    QTemporaryFile broken;
    ASSERT_TRUE(broken.open());
    // 64 equal bytes are no catalogue, so the file can be opened but not loaded. Closing it writes
    // the bytes out, and the file remains until the object is destroyed.
    broken.write(QByteArray(64, '\x3c'));
    broken.close();
    for (const QString &file : {QStringLiteral(":/languages/Translations_xx.qm"), broken.fileName()}) {
        SCOPED_TRACE(file.toStdString());
        LogCapture log;
        EXPECT_FALSE(translations->installTranslatorFile(file));
        // The texts are read again after the failed load; with no catalogue in place they fall
        // back on the English built into the tables.
        webView->initTranslations();
        // Compares the whole list of critical lines, so a second message fails the test just as a
        // missing one does.
        EXPECT_EQ(log.lines(QtCriticalMsg), QStringList({"app_d Translations::installTranslatorFile(): File not loaded, "
                                                         + file}));
        const QJsonObject table = objectOf(texts->translationsJson());
        EXPECT_EQ(table.value("_txt_id_system_subtitle").toString(), "System settings");
        EXPECT_EQ(table.value("_txt_id_sysset_eth_comm").toString(), "Communication");
        // The language is still nl, only its name is now the built-in English one: "Dutch",
        // neither "Nederlands" nor "English".
        EXPECT_EQ(objectOf(texts->languageIdsJson()).value("currentLanguage").toString(), "Dutch");
    }
    // The next switch installs a catalogue again.
    ASSERT_TRUE(texts->setLanguage("de"));
    EXPECT_EQ(objectOf(texts->translationsJson()).value("_txt_id_system_subtitle").toString(), "Systemeinstellungen");
}

TEST_F(LanguageTest, ChangeEventsApplyTheSystemLanguageOrRetranslateTheWindow)
{
    start({"Tarn", "-lng", "nl"});
    // A null event and an event of another kind must both pass without effect.
    translations->handleLanguageEvent(nullptr);
    QEvent fontChange(QEvent::FontChange);
    translations->handleLanguageEvent(&fontChange);
    EXPECT_EQ(retranslations, 0);
    QEvent languageChange(QEvent::LanguageChange);
    translations->handleLanguageEvent(&languageChange);
    EXPECT_EQ(retranslations, 1);

    // The system's code replaces the choice when it is a language of the program.
    const QString name = QLocale::system().name();
    // Cuts the country off: "de_DE" gives "de". A name without an underscore, such as "C", has no
    // position to cut at (-1), so qMax makes the length 0 and the code empty, which is no known
    // language.
    const QString systemCode = name.left(qMax(0, name.lastIndexOf('_')));
    QEvent localeChange(QEvent::LocaleChange);
    translations->handleLanguageEvent(&localeChange);
    // The result depends on the machine the test runs on, so the expectation does too: the
    // system's code if the program has it, else the "nl" from the start.
    EXPECT_EQ(translations->currentLanguage(), Translations::isKnownLanguage(systemCode) ? systemCode : "nl");
}

TEST_F(LanguageTest, TheLanguageEntryOfTheConfigurationMenuGetsOneActionPerCatalogue)
{
    // The menu and its entry have to exist before start, because the language actions are attached
    // to them.
    QMenu *configuration = window.menuBar()->addMenu(QStringLiteral("Configuration"));
    configuration->addAction(QStringLiteral("Language"));
    start({"Tarn", "-lng", "en"});
    ASSERT_NE(translations->languageActions(), nullptr);
    QStringList codes;
    for (QAction *action : translations->languageActions()->actions())
        codes << action->data().toString();
    // Sorted because the order of the actions in the menu is not what is tested, only that there
    // is one for each code.
    codes.sort();
    EXPECT_EQ(codes, QStringList({"de", "en", "nl"}));
    for (QAction *action : translations->languageActions()->actions()) {
        // Triggered as a click would do it, which tests the connection from the action to the
        // switch and not just its data.
        if (action->data() == "de")
            action->trigger();
    }
    EXPECT_EQ(translations->currentLanguage(), "de");
}

// The whole path: the server's routes, the switch by POST and the main window's texts.
class LanguageRoutesTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        window = std::make_unique<TarnMainWindow>(CommandLineOptions(), session.get());
        TarnMainWindow *w = window.get();
        // The window is passed as the parent, here and for the web view texts, so it deletes both;
        // the fixture keeps plain pointers to them.
        translations = new Translations(w, {[w] { w->retranslateUi(); }, [w] { w->productionQuit(); }},
                                        {"Tarn", "-lng", "en"}, w);
        w->translations = translations;
        w->languageEventHandler = [this](QEvent *event) { translations->handleLanguageEvent(event); };
        webView = new WebViewTranslations(w);
        interfaceTexts = std::make_unique<InterfaceTexts>(*translations, *webView);
        // The server gets a plain pointer while the fixture owns the object, which is why TearDown
        // takes it back first.
        server->setWebTexts(interfaceTexts.get());
        enter({"editing", "KL_EditSettings", true}); // "/text/ioTypes" needs the editing session
    }
    void TearDown() override
    {
        server->setWebTexts(nullptr);
        interfaceTexts.reset();
        // The handler reaches into translations, a child of the window, so it is removed before
        // the window's destruction can send it an event. The window itself was built on the
        // session and therefore goes before the base class cleans up.
        window->languageEventHandler = nullptr;
        window.reset();
        WebServerTest::TearDown();
    }

    static QString hardwareType()
    {
        // Zeroed, and measured with qstrnlen below, so the text ends at the first zero byte or at
        // the end of the buffer if the value fills it completely.
        char buffer[21] = {};
        getKeyValue(KEY_HWTYPE, buffer, sizeof(buffer));
        return QString::fromUtf8(buffer, int(qstrnlen(buffer, sizeof(buffer))));
    }

    HttpAnswer post(const QByteArray &target)
    {
        // The language travels in the query, so the body is empty and the length says so.
        return send("POST " + target + " HTTP/1.1\r\nHost: " + ownHost() + "\r\nContent-Length: 0\r\n\r\n");
    }

    std::unique_ptr<TarnMainWindow> window;
    Translations *translations = nullptr;
    WebViewTranslations *webView = nullptr;
    std::unique_ptr<InterfaceTexts> interfaceTexts;
};

TEST_F(LanguageRoutesTest, EveryTextRouteServesItsMembersInEachLanguage)
{
    const QStringList tableIds = expectedTableIds();
    for (const QString &code : languages) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_EQ(post("/setLanguage?_txt_id_lng_" + code.toLatin1()).status, 200);
        EXPECT_EQ(memberNames(get("/text/translations").body), tableIds);
        for (const ListCase &c : listCases) {
            SCOPED_TRACE(c.route);
            EXPECT_EQ(memberNames(get(c.route).body), c.members);
        }
        // A channel offers the PT100 3-wire pair once, as kind 6, when its third wire (7) is allowed.
        for (int channel = 0; channel < 8; ++channel) {
            // The kinds are asked for the same hardware type the server has in its key store, so
            // the expectation follows the unit instead of a fixed table.
            const QByteArray kinds = allowedChannelKinds(hardwareType(), channel);
            const QJsonObject offered = objectOf(get("/text/ioTypes?ch=" + QByteArray::number(channel)).body);
            EXPECT_FALSE(offered.contains("7"));
            // The kinds are bytes with the number as their value, so the search is for char(7),
            // not for the digit '7'. A channel that allows 7 must offer "6" and one that does not
            // must not.
            EXPECT_EQ(offered.contains("6"), kinds.contains(char(7))) << channel;
            if (offered.contains("6")) {
                EXPECT_EQ(offered.value("6").toString(), webView->ioTypes.value(6));
            }
        }
        EXPECT_EQ(objectOf(get("/text/currentLanguage").body).value("currentLanguage").toString(), code);
        EXPECT_EQ(memberNames(get("/text/languageIds").body), QStringList({"currentLanguage", "langIdNames"}));
    }
}

TEST_F(LanguageRoutesTest, ASwitchChangesTheWebTextsAndTheWindowWithoutRestart)
{
    EXPECT_EQ(window->ui->menuConfiguration->title(), "Configuration");
    EXPECT_EQ(objectOf(get("/text/contactTypes").body).value("0").toString(), "Normal closed (NC)");

    // The text before the code is not fixed: "lang_nl" selects nl just as "_txt_id_lng_nl" does in
    // the other tests.
    ASSERT_EQ(post("/setLanguage?lang_nl").status, 200);
    QCoreApplication::sendPostedEvents(); // the language change reaches the widgets posted
    EXPECT_EQ(objectOf(get("/text/contactTypes").body).value("0").toString(), "Normaal gesloten (NC)");
    EXPECT_EQ(window->ui->menuConfiguration->title(), "Configuratie");
    EXPECT_EQ(window->windowTitle(), "Tarn-hulpprogramma");
    EXPECT_EQ(QSettings().value(SelectLanguage).toString(), "nl");

    ASSERT_EQ(post("/setLanguage?_txt_id_lng_de").status, 200);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->ui->menuConfiguration->title(), "Konfiguration");
    EXPECT_EQ(objectOf(get("/text/translations").body).value("_txt_id_main_cancel").toString(), "Abbrechen");
}

TEST_F(LanguageRoutesTest, AnUnknownLanguageIsRefusedAndAMissingQueryChangesNothing)
{
    ASSERT_EQ(post("/setLanguage?_txt_id_lng_nl").status, 200);
    // Kept for the comparison at the end, which shows that neither the refusals nor the request
    // without a query touched the texts.
    const QByteArray dutch = get("/text/translations").body;
    // Covers an unknown code, an encoded path, an empty code and a valid code followed by an
    // encoded backslash.
    for (const QByteArray &target : QList<QByteArray>{"/setLanguage?_txt_id_lng_fr", "/setLanguage?x_..%2F..%2Fetc",
                                                      "/setLanguage?_txt_id_lng_", "/setLanguage?nl%5C"}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(post(target).status, 350); // 400, sent 50 lower
        EXPECT_EQ(translations->currentLanguage(), "nl");
    }
    // A missing query is not an error, unlike an unknown code: the answer is 200 and the language
    // stays.
    EXPECT_EQ(post("/setLanguage").status, 200);
    EXPECT_EQ(translations->currentLanguage(), "nl");
    EXPECT_EQ(get("/text/translations").body, dutch);
    EXPECT_EQ(QSettings().value(SelectLanguage).toString(), "nl");
}

} // namespace
} // namespace webtest
