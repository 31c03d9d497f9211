#pragma once
// The texts and choice lists of the web application, in the interface language: the
// documents of the GET routes under "/text/" and the language switch. The server has none
// until the interface-language objects exist, and the text routes then answer 503.
#include <QByteArray>
#include <QMap>
#include <QString>

class Translations;
class WebViewTranslations;

class WebTexts
{
public:
    // The integer-keyed choice lists.
    enum class List { IoTypes, ContactTypes, TempUnitTypes, SystemInputs, SystemInputsHelp, Baudrates, Parameters,
                      ConnectionTypes, PulseModes };

    virtual ~WebTexts() = default;

    virtual QByteArray translationsJson() const = 0;
    virtual QByteArray languageIdsJson() const = 0;
    virtual QByteArray currentLanguageJson() const = 0;
    virtual QByteArray textListJson(List list) const = 0;
    // The I/O kinds that the channel (0 to 7) may take on the hardware type.
    virtual QByteArray ioTypesForChannelJson(int channel, const QString &hwtype) const = 0;
    // The temperature-unit symbols by the codes of the temperature-unit setting.
    virtual QMap<int, QString> tempUnitTypes() const = 0;
    // Makes the language current, stores the choice and rebuilds the texts. False, with
    // nothing changed, when the code names no language the program has. notStored receives
    // why the choice could not be kept for later runs (the language applies all the same),
    // else it is emptied.
    virtual bool setLanguage(const QString &code, QString *notStored = nullptr)
    {
        Q_UNUSED(code)
        Q_UNUSED(notStored)
        return false;
    }
};

// The symbols of the temperature units, which no language translates: 1 "°C", 2 "K", 3 "°F".
QMap<int, QString> fixedTempUnitTypes();

// The texts of the running program: the language documents come from Translations, the
// text table and the lists from WebViewTranslations. Both must outlive this object.
class InterfaceTexts : public WebTexts
{
public:
    InterfaceTexts(Translations &translations, WebViewTranslations &webViewTranslations);

    QByteArray translationsJson() const override;
    QByteArray languageIdsJson() const override;
    QByteArray currentLanguageJson() const override;
    QByteArray textListJson(List list) const override;
    QByteArray ioTypesForChannelJson(int channel, const QString &hwtype) const override;
    QMap<int, QString> tempUnitTypes() const override;
    bool setLanguage(const QString &code, QString *notStored = nullptr) override;

private:
    Translations &translations;
    WebViewTranslations &webViewTranslations;
};
