#pragma once
// GET routes of the web application's texts and choice lists. Without the texts (they
// come with the interface language) they answer 503.
#include "web/webtexts.h"

class KlResponder;

namespace TextRoutes {

void translations(KlResponder &r);
void languageIds(KlResponder &r);
void currentLanguage(KlResponder &r);
void listOf(KlResponder &r, WebTexts::List list);
template <WebTexts::List which>
void list(KlResponder &r)
{
    listOf(r, which);
}
// With a channel in the query (0 to 7, else 416) the kinds that channel may take on the
// unit's hardware; without a query the whole list.
void ioTypes(KlResponder &r);
// POST: the language code is the query's last part after "_" ("_txt_id_lng_nl" gives nl).
// Without a query 200 and nothing changes; a code that names no language of the program
// 400.
void setLanguage(KlResponder &r);

} // namespace TextRoutes
