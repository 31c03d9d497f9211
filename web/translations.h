#pragma once
// The interface language of Tarn. It owns the application's translator and installs the
// catalogue of the chosen language (en, nl or de; built into the program), makes that
// language the default locale, chooses the language at start (system locale, stored
// choice, "-lng" on the command line) and follows the window's locale and language
// changes. A code that names no language of the program is refused: it never becomes
// part of a file name.
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>

class QAction;
class QActionGroup;
class QEvent;
class QMainWindow;

class Translations : public QObject
{
    Q_OBJECT

public:
    // What the language needs of the main window besides its menus.
    struct WindowHooks
    {
        std::function<void()> retranslateUi;  // sets the form's texts again
        std::function<void()> productionQuit; // ends the program shortly after
    };

    // arguments: the whole command line, the program path first. Chooses and applies the
    // start language before it returns.
    Translations(QMainWindow *mainWindow, WindowHooks hooks, const QStringList &arguments,
                 QObject *parent = nullptr);
    ~Translations() override;

    static bool isKnownLanguage(const QString &code);

    // False, and nothing changes, for a code that is not a language of the program.
    bool applyLanguage(const QString &code);
    // Replaces the installed catalogue by the file; false when it cannot be loaded or
    // installed, the texts are then the built-in ones.
    bool installTranslatorFile(const QString &fileName);
    // Every change event of the main window, before the window's own handling.
    void handleLanguageEvent(QEvent *event);

    QByteArray currentLanguageJson() const;
    QByteArray languageIdsJson() const;

    QString currentLanguage() const { return _currLang; }
    // "-testrun" was given: the program ends once the language is applied.
    bool isTestRun() const { return testRun; }
    // The language actions, null without a "Language" entry in the Configuration menu.
    QActionGroup *languageActions() const { return actionGroup; }

public slots:
    void slotLanguageChanged(QAction *action);

private:
    void buildLanguageMenu(const QStringList &arguments);
    // The system locale's language code: its name cut at the last "_".
    static QString systemCode();
    // The name of the language id in the current language, English without a catalogue.
    QString languageName(const QString &id) const;

    QMainWindow *mainWindow;
    WindowHooks hooks;
    QTranslator translator;
    QString _currLang;
    QString languagesDir;
    QString filePrefix;
    QMap<QString, QString> languageIdNames;
    QActionGroup *actionGroup = nullptr;
    bool testRun = false;
};
