/*
 * Tests the whole name against one anchored pattern, built once and then reused.
 */
#include "update/updatefilenames.h"

#include <QRegularExpression>

bool isDownloadFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._+-]{0,127}$"));
    return pattern.match(name).hasMatch();
}
