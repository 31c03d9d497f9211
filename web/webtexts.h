#pragma once
// The texts and choice lists of the web application, in the interface language: the
// documents of the GET routes under "/text/". The interface-language objects provide them;
// the server has none until they exist, and the text routes then answer 503.
#include <QByteArray>
#include <QMap>
#include <QString>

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
};

// The symbols of the temperature units, which no language translates: 1 "°C", 2 "K", 3 "°F".
QMap<int, QString> fixedTempUnitTypes();
