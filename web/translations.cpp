/*
 * Picks the interface language and keeps the translator, the default locale and the JSON language
 * replies in step with it. The constructor registers the built-in catalogues and fills the table
 * of English names, then buildLanguageMenu creates the menu actions and settles the start
 * language. Later changes from the menu or a locale event go through applyLanguage, which checks
 * the code before using it and has installTranslatorFile swap the catalogue. The shared state is
 * _currLang: it decides whether a switch is needed and which language the JSON replies report.
 */
#include "web/translations.h"

#include "frame/storedchoice.h"
#include "frame/tarnconstants.h"
#include "frame/terminal.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

// The catalogues are built into the program: a static library needs its resources named.
static void initLanguageResources()
{
    // The macro declares a function of its own, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(languages);
}

namespace {

// Must equal the context in the QT_TRANSLATE_NOOP marks, or the lookups find no entry.
const char *const context = "Translations";
const QString idPrefix = QStringLiteral("_txt_id_lng_");
const QString fallbackLanguage = QStringLiteral("en");

// Looked up without a disambiguation when the names are served.
const char *const nameIds[] = {
    QT_TRANSLATE_NOOP("Translations", "_txt_id_lng_en"),
    QT_TRANSLATE_NOOP("Translations", "_txt_id_lng_nl"),
    QT_TRANSLATE_NOOP("Translations", "_txt_id_lng_de"),
};

// "nl_NL" gives "nl". A name without "_", such as "C", gives an empty string, which is no known
// language and so leads to English at start.
QString codeOfLocaleName(const QString &name)
{
    return name.left(qMax(0, name.lastIndexOf(QLatin1Char('_'))));
}

QString prefix(const char *method)
{
    return QStringLiteral("Translations::%1():").arg(QLatin1String(method));
}

} // namespace

Translations::Translations(QMainWindow *window, WindowHooks windowHooks, const QStringList &arguments,
                           QObject *parent)
    : QObject(parent)
    , mainWindow(window)
    , hooks(std::move(windowHooks))
    , languagesDir(QStringLiteral(":/languages"))
    , filePrefix(QStringLiteral("Translations"))
{
    // Has to come before buildLanguageMenu, which lists and loads files under ":/languages".
    initLanguageResources();
    // Each macro expands to a pair of id and English name. The names are kept for the time when no
    // catalogue translates the id.
    static const struct
    {
        const char *id;
        const char *english;
    } ids[] = {
        QT_TRANSLATE_NOOP3("Translations", "_txt_id_lng_en", "English"),
        QT_TRANSLATE_NOOP3("Translations", "_txt_id_lng_nl", "Dutch"),
        QT_TRANSLATE_NOOP3("Translations", "_txt_id_lng_de", "German"),
    };
    for (const auto &id : ids)
        languageIdNames.insert(QLatin1String(id.id), QString::fromUtf8(id.english));
    buildLanguageMenu(arguments);
}

Translations::~Translations()
{
    // While this object is whole: the removal tells the widgets, which may call back.
    QCoreApplication::removeTranslator(&translator);
}

// Exact, case-sensitive match against nameIds, so "NL", "nl_NL" and an empty code are all refused.
// A new language needs an entry there as well as a catalogue file.
bool Translations::isKnownLanguage(const QString &code)
{
    for (const char *id : nameIds) {
        if (idPrefix + code == QLatin1String(id))
            return true;
    }
    return false;
}

QString Translations::systemCode()
{
    return codeOfLocaleName(QLocale::system().name());
}

void Translations::buildLanguageMenu(const QStringList &arguments)
{
    // Without a window there is no action group and no language action, but the start language is
    // still chosen and applied below.
    const auto menus = mainWindow ? mainWindow->findChildren<QMenu *>() : QList<QMenu *>();
    for (QMenu *menu : menus) {
        // The menu and its entry are found by their English texts, so this search has to run
        // before applyLanguage installs a catalogue.
        if (menu->title() != QLatin1String("Configuration"))
            continue;
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Language") && !actionGroup)
                actionGroup = new QActionGroup(action);
        }
    }
    if (actionGroup) {
        actionGroup->setExclusive(true);
        // The signal is triggered, not toggled: setChecked() on an action below does not emit it
        // and so does not switch the language.
        connect(actionGroup, &QActionGroup::triggered, this, &Translations::slotLanguageChanged);
    }

    QString code = systemCode();
    const QStringList fileNames = QDir(languagesDir).entryList({QStringLiteral("*.qm")}, QDir::Files, QDir::NoSort);
    qCDebug(app_d).noquote() << prefix("buildLanguageMenu") << "langPath=" << languagesDir << "fileNames"
                             << QLatin1Char('(') + fileNames.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (const QString &fileName : fileNames) {
        // "Translations_nl.qm" loses its suffix, then everything up to the first "_", which leaves
        // "nl". The same code names the flag picture and is stored in the action for
        // slotLanguageChanged.
        QString fileCode = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
        fileCode = fileCode.mid(fileCode.indexOf(QLatin1Char('_')) + 1);
        if (fileCode.contains(QLatin1String("fr")) || fileCode.contains(QLatin1String("ko")))
            continue;
        const QLocale locale(fileCode);
        const QString text = QLocale::languageToString(locale.language());
        const QString png = QStringLiteral("%1/%2.png").arg(languagesDir, fileCode);
        qCDebug(app_d).noquote() << prefix("buildLanguageMenu") << "png file:" << png;
        if (!actionGroup)
            continue;
        auto *action = new QAction(QIcon(png), text, this);
        action->setCheckable(true);
        action->setData(fileCode);
        actionGroup->addAction(action);
        action->setChecked(fileCode == code);
    }

    // Each later source overrides the one before: with system locale de_DE, stored "nl" and "-lng
    // en", the code goes from "de" to "nl" to "en", and "en" becomes the stored choice.
    QSettings settings;
    const QString stored = settings.value(SelectLanguage).toString();
    if (!stored.isEmpty())
        code = stored;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-lng")) {
            if (i + 1 < arguments.size())
                code = arguments.at(++i);
            const QString why = StoredChoice::store(SelectLanguage, code);
            // A non-empty reason means the choice could not be stored. The language still applies
            // to this run, so the user is told and the start goes on.
            if (!why.isEmpty()) {
                const QString text = StoredChoice::notKeptText(tr("The language %1").arg(code), why);
                qCWarning(app_d).noquote() << prefix("buildLanguageMenu") << text;
                sayOnTerminal(text);
                if (mainWindow)
                    mainWindow->statusBar()->showMessage(text);
            }
        }
        if (arguments.at(i) == QLatin1String("-testrun"))
            testRun = true;
    }

    if (!applyLanguage(code)) {
        qCWarning(app_d).noquote() << prefix("buildLanguageMenu") << "no such language, English is used";
        // Cannot be refused in turn, since "en" is in nameIds.
        applyLanguage(fallbackLanguage);
    }
    if (testRun && hooks.productionQuit)
        hooks.productionQuit();
}

bool Translations::applyLanguage(const QString &code)
{
    // A refused code may come from a request: it is logged percent-encoded and cut short.
    const QString shown = isKnownLanguage(code) ? code : QString::fromLatin1(QUrl::toPercentEncoding(code.left(32)));
    qCDebug(app_d).noquote() << prefix("applyLanguage") << "language=" << shown << "_currLang=" << _currLang;
    if (!isKnownLanguage(code)) {
        // Neither part of a file name nor a locale: the code may come from a request.
        qCWarning(app_d).noquote() << prefix("applyLanguage") << "unknown language refused";
        return false;
    }
    // Picking the current language again neither reloads the catalogue nor retranslates the
    // window.
    if (code == _currLang)
        return true;
    _currLang = code;
    QLocale::setDefault(QLocale(code));
    installTranslatorFile(QStringLiteral("%1/%2_%3.qm").arg(languagesDir, filePrefix, code));
    // True means the code was accepted. A catalogue that fails to load is logged by
    // installTranslatorFile and does not change this result.
    return true;
}

bool Translations::installTranslatorFile(const QString &fileName)
{
    qCDebug(app_d).noquote() << prefix("installTranslatorFile") << "filename=" << fileName;
    // One translator object serves all languages, so it is taken out of the application before
    // load() replaces its contents and then installed afresh.
    QCoreApplication::removeTranslator(&translator);
    if (!translator.load(fileName)) {
        qCCritical(app_d).noquote() << prefix("installTranslatorFile") << "File not loaded, " + fileName;
        return false;
    }
    if (!QCoreApplication::installTranslator(&translator)) {
        qCCritical(app_d).noquote() << prefix("installTranslatorFile") << "Translator not installed";
        return false;
    }
    qCDebug(app_d).noquote() << prefix("installTranslatorFile") << "Ok translator, " + fileName << "installed";
    return true;
}

void Translations::handleLanguageEvent(QEvent *event)
{
    if (!event)
        return;
    // Qt sends LanguageChange when a translator is installed or removed, so applyLanguage does not
    // call retranslateUi itself; the window's texts are renewed when that event arrives here.
    if (event->type() == QEvent::LocaleChange)
        applyLanguage(systemCode());
    else if (event->type() == QEvent::LanguageChange && hooks.retranslateUi)
        hooks.retranslateUi();
}

void Translations::slotLanguageChanged(QAction *action)
{
    if (action)
        applyLanguage(action->data().toString());
}

QString Translations::languageName(const QString &id) const
{
    const QByteArray source = id.toUtf8();
    const QString name = QCoreApplication::translate(context, source.constData());
    // translate() returns its source text when it finds no entry, so an unchanged id means no
    // translation: "_txt_id_lng_nl" then gives "Dutch", and an id missing from the table gives
    // itself.
    if (name == id)
        return languageIdNames.value(id, id);
    return name;
}

QByteArray Translations::currentLanguageJson() const
{
    const QByteArray source = _currLang.toUtf8();
    QJsonObject object;
    // The bare code is the lookup key here, not the prefixed id, so without a catalogue entry for
    // it the reply holds the code, such as "nl".
    object.insert(QStringLiteral("currentLanguage"), QCoreApplication::translate(context, source.constData()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray Translations::languageIdsJson() const
{
    QJsonArray names;
    // QMap iterates in key order, so the list runs de, en, nl whatever the current language is.
    for (auto it = languageIdNames.cbegin(); it != languageIdNames.cend(); ++it)
        names.append(QJsonObject{{QStringLiteral("id"), it.key()}, {QStringLiteral("name"), languageName(it.key())}});
    QJsonObject object;
    object.insert(QStringLiteral("currentLanguage"), languageName(idPrefix + _currLang));
    object.insert(QStringLiteral("langIdNames"), names);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
