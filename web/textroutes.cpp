/*
 * Serves the web application's texts from the WebTexts object and switches its language. The
 * routes get that object through textsOrRefuse, which has already sent the 503 when it returns
 * null, so a caller must then return without a second reply.
 */
#include "web/textroutes.h"

#include "platform/http/qhttprequest.h"
#include "settings/hwcapabilities.h"
#include "store/keyaccess.h"
#include "web/klresponder.h"

namespace TextRoutes {

namespace {

// The texts, or null after answering 503.
WebTexts *textsOrRefuse(KlResponder &r)
{
    WebTexts *texts = r.texts();
    if (!texts)
        r.sendEmpty(503);
    return texts;
}

// The unit's hardware type as its settings image holds it (21 bytes, up to the first zero).
QString hardwareType()
{
    // Zero-filled and read with a bounded length, so a value that fills all 21 bytes without a
    // final zero still ends at the buffer's edge.
    char buffer[21] = {};
    if (getKeyValue(KEY_HWTYPE, buffer, sizeof(buffer)) < 0)
        return QString();
    return QString::fromUtf8(buffer, int(qstrnlen(buffer, sizeof(buffer))));
}

} // namespace

void translations(KlResponder &r)
{
    if (WebTexts *texts = textsOrRefuse(r))
        r.sendJson(texts->translationsJson());
}

void languageIds(KlResponder &r)
{
    if (WebTexts *texts = textsOrRefuse(r))
        r.sendJson(texts->languageIdsJson());
}

void currentLanguage(KlResponder &r)
{
    if (WebTexts *texts = textsOrRefuse(r))
        r.sendJson(texts->currentLanguageJson());
}

void listOf(KlResponder &r, WebTexts::List list)
{
    if (WebTexts *texts = textsOrRefuse(r))
        r.sendJson(texts->textListJson(list));
}

void ioTypes(KlResponder &r)
{
    const KlResponder::QueryValue channel = r.queryValue();
    // Checked before the texts are fetched: channel 8 gives 416 even while there are no texts.
    if (channel.present && (!channel.valid || channel.value > 7)) {
        r.sendEmpty(416);
        return;
    }
    WebTexts *texts = textsOrRefuse(r);
    if (!texts)
        return;
    if (channel.present)
        r.sendJson(texts->ioTypesForChannelJson(channel.value, hardwareType()));
    else
        r.sendJson(texts->textListJson(WebTexts::List::IoTypes));
}

void setLanguage(KlResponder &r)
{
    if (!r.request || !r.request->url().hasQuery()) {
        r.sendEmpty(200);
        return;
    }
    // Without a "_" the whole query is the code, so "nl" works as well. The split gives at least
    // one part, which constLast() needs.
    const QString code = r.request->url().query(QUrl::FullyDecoded).split(QLatin1Char('_')).constLast();
    WebTexts *texts = textsOrRefuse(r);
    if (!texts)
        return;
    // Stays empty when the choice was stored. The return value tells something else, whether the
    // code was accepted, so the 503 below is sent although the new language is already in use.
    QString notStored;
    if (!texts->setLanguage(code, &notStored)) {
        r.trace("handlePostRequest", QStringLiteral("setLanguage: no such language"));
        r.sendEmpty(400);
        return;
    }
    if (!notStored.isEmpty()) {
        r.critical("handlePostRequest",
                   QStringLiteral("setLanguage: the language applies to this run, but the choice is not kept: ")
                       + notStored);
        r.sendEmpty(503);
        return;
    }
    r.sendEmpty(200);
}

} // namespace TextRoutes
