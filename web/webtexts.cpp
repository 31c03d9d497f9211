/*
 * Answers the web application's text requests by passing each on to one of two borrowed objects,
 * and keeps no texts here; only the language switch has an order of steps to hold.
 */
#include "web/webtexts.h"

#include "frame/storedchoice.h"
#include "frame/tarnconstants.h"
#include "web/translations.h"
#include "web/webviewtranslations.h"


QMap<int, QString> fixedTempUnitTypes()
{
    return {{1, QStringLiteral("\u00b0C")}, {2, QStringLiteral("K")}, {3, QStringLiteral("\u00b0F")}};
}

InterfaceTexts::InterfaceTexts(Translations &languages, WebViewTranslations &webTexts)
    : translations(languages)
    , webViewTranslations(webTexts)
{
}

QByteArray InterfaceTexts::translationsJson() const
{
    return webViewTranslations.translationsJson();
}

QByteArray InterfaceTexts::languageIdsJson() const
{
    return translations.languageIdsJson();
}

QByteArray InterfaceTexts::currentLanguageJson() const
{
    return translations.currentLanguageJson();
}

QByteArray InterfaceTexts::textListJson(List list) const
{
    return webViewTranslations.textListJson(list);
}

QByteArray InterfaceTexts::ioTypesForChannelJson(int channel, const QString &hwtype) const
{
    return webViewTranslations.ioTypesForChannelJson(channel, hwtype);
}

QMap<int, QString> InterfaceTexts::tempUnitTypes() const
{
    return webViewTranslations.tempUnitTypes;
}

bool InterfaceTexts::setLanguage(const QString &code, QString *notStored)
{
    // A refused code leaves before the store and the refill, so notStored keeps whatever the
    // caller had in it.
    if (!translations.applyLanguage(code))
        return false;
    const QString why = StoredChoice::store(SelectLanguage, code);
    if (notStored)
        *notStored = why;
    // The maps hold finished strings, not ids, so they stay in the old language until refilled;
    // this has to follow applyLanguage, whatever the store reported.
    webViewTranslations.initTranslations();
    return true;
}
