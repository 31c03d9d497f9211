#pragma once
// The texts and choice lists of the web application in the interface language: the text
// table that the web application looks up by text id and nine integer-keyed lists. The
// maps are filled from the installed catalogue and refilled after every language change;
// the key sets never change.
#include "web/webtexts.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

namespace WebTextTable {
struct Message;
}

class WebViewTranslations : public QObject
{
    Q_OBJECT

public:
    explicit WebViewTranslations(QObject *parent = nullptr);
    ~WebViewTranslations() override;

    // Fills or refills every map from the catalogue installed now, then checks the table.
    void initTranslations();

    QByteArray translationsJson() const;
    QByteArray textListJson(WebTexts::List list) const;
    // The kinds the channel may take on the hardware type; kind 7 is offered as 6.
    QByteArray ioTypesForChannelJson(int channel, const QString &hwtype) const;

    QMap<QString, QString> textTable;
    QMap<int, QString> ioTypes;
    QMap<int, QString> contactTypes;
    QMap<int, QString> tempUnitTypes;
    QMap<int, QString> systemInputs;
    QMap<int, QString> systemInputsHelp;
    QMap<int, QString> baudrates;
    QMap<int, QString> parameters;
    QMap<int, QString> connectionTypes;
    QMap<int, QString> pulseModes;

private:
    // The catalogue's text of the message; the built-in English text when no catalogue holds it.
    QString text(const WebTextTable::Message &message) const;
    void checkTextTable() const;
};
