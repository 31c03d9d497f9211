#pragma once
// What a window's status line shows: its ordinary text and the notices beside it.
#include <QLabel>
#include <QStatusBar>
#include <QStringList>

namespace tarntest {

inline QString statusLineText(const QStatusBar *bar)
{
    if (!bar)
        return QString();
    QStringList shown{bar->currentMessage()};
    for (const QLabel *label : bar->findChildren<QLabel *>())
        if (label->isVisibleTo(bar))
            shown << label->text();
    return shown.join(QLatin1Char('\n'));
}

} // namespace tarntest
