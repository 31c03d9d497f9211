#include "web/webtexts.h"

QMap<int, QString> fixedTempUnitTypes()
{
    return {{1, QStringLiteral("\u00b0C")}, {2, QStringLiteral("K")}, {3, QStringLiteral("\u00b0F")}};
}
