/*
 * Resolves the rows of the static text tables into maps of finished strings and writes those maps
 * out as JSON objects. The constructor and every language change run the same fill, and the JSON
 * methods only read what it left. A request therefore never translates anything, and sees a new
 * language only after the next fill.
 */
#include "web/webviewtranslations.h"

#include "frame/tarnconstants.h"
#include "settings/hwcapabilities.h"
#include "web/webtexttable.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using WebTextTable::ListRow;
using WebTextTable::Rows;

QByteArray document(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

WebViewTranslations::WebViewTranslations(QObject *parent)
    : QObject(parent)
{
    initTranslations();
}

WebViewTranslations::~WebViewTranslations() = default;

QString WebViewTranslations::text(const WebTextTable::Message &message) const
{
    // The class name is the translation context, so renaming the class cuts its texts off from
    // catalogues written for the old name. Qt returns the source text, here the id, when it finds
    // no translation, which is what the comparison below relies on.
    const QString translated = QCoreApplication::translate(metaObject()->className(), message.id, message.english);
    // A missing or unreadable catalogue is logged once where it is loaded; its texts are the
    // built-in ones rather than bare ids.
    if (translated == QLatin1String(message.id))
        return QString::fromUtf8(message.english);
    return translated;
}

void WebViewTranslations::initTranslations()
{
    // Overwrites key by key without clearing; no stale entry remains because the rows are the same
    // at every fill.
    const auto fill = [this](QMap<int, QString> &map, const Rows<ListRow> &rows) {
        for (const ListRow &row : rows)
            map[row.key] = text(row.message);
    };
    fill(ioTypes, WebTextTable::ioTypes);
    fill(contactTypes, WebTextTable::contactTypes);
    tempUnitTypes = fixedTempUnitTypes();
    fill(systemInputs, WebTextTable::systemInputs);
    fill(systemInputsHelp, WebTextTable::systemInputsHelp);
    fill(baudrates, WebTextTable::baudrates);
    fill(parameters, WebTextTable::parameters);
    fill(connectionTypes, WebTextTable::connectionTypes);

    for (const WebTextTable::TableEntry &entry : WebTextTable::translated)
        textTable[QLatin1String(entry.key ? entry.key : entry.message.id)] = text(entry.message);
    // Copies read the table as filled so far, so the translated entries must come first. A source
    // not yet present yields an empty string, which checkTextTable reports.
    for (const WebTextTable::CopiedEntry &entry : WebTextTable::copied)
        textTable[QLatin1String(entry.key)] = textTable.value(QLatin1String(entry.source));
    // Needs systemInputsHelp already filled above; otherwise the copies would be empty or in the
    // previous language.
    for (const WebTextTable::HelpCopy &entry : WebTextTable::helpCopies)
        textTable[QLatin1String(entry.key)] = systemInputsHelp.value(entry.systemInput);
    checkTextTable();

    fill(pulseModes, WebTextTable::pulseModes);
}

void WebViewTranslations::checkTextTable() const
{
    // Spares the walk through the table when its messages would be dropped anyway.
    if (!app_d().isCriticalEnabled())
        return;
    const QString prefix = QStringLiteral("%1::%2():").arg(objectName(), QStringLiteral("initTranslations"));
    for (auto it = textTable.cbegin(); it != textTable.cend(); ++it) {
        if (it.value().isEmpty() || it.value() == it.key())
            qCCritical(app_d) << prefix << "Error! key=" << it.key() << "value=\"" << it.value() << "\"";
    }
}

QByteArray WebViewTranslations::translationsJson() const
{
    QJsonObject object;
    for (auto it = textTable.cbegin(); it != textTable.cend(); ++it)
        object.insert(it.key(), it.value());
    return document(object);
}

QByteArray WebViewTranslations::textListJson(WebTexts::List list) const
{
    using L = WebTexts::List;
    const QMap<int, QString> *map = nullptr;
    QString nameForm = QStringLiteral("%1");
    switch (list) {
    case L::IoTypes:
        map = &ioTypes;
        break;
    case L::ContactTypes:
        map = &contactTypes;
        break;
    case L::TempUnitTypes:
        map = &tempUnitTypes;
        break;
    case L::SystemInputs:
        map = &systemInputs;
        break;
    case L::SystemInputsHelp:
        map = &systemInputsHelp;
        break;
    case L::Baudrates:
        map = &baudrates;
        break;
    case L::Parameters:
        map = &parameters;
        // A fixed leading zero, not padding to a width: key 5 becomes "05" and key 12 becomes
        // "012".
        nameForm = QStringLiteral("0%1");
        break;
    case L::ConnectionTypes:
        map = &connectionTypes;
        break;
    case L::PulseModes:
        map = &pulseModes;
        nameForm = QStringLiteral("0%1");
        break;
    }
    QJsonObject object;
    // A list value outside the enum leaves map null and gives an empty object.
    if (map) {
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            object.insert(nameForm.arg(it.key()), it.value());
    }
    return document(object);
}

QByteArray WebViewTranslations::ioTypesForChannelJson(int channel, const QString &hwtype) const
{
    QJsonObject object;
    // A kind without a row in ioTypes still appears, with an empty text; a kind offered twice
    // appears once, as insert replaces the earlier entry.
    for (const int kind : offeredChannelKinds(allowedChannelKinds(hwtype, channel)))
        object.insert(QString::number(kind), ioTypes.value(kind));
    return document(object);
}
