#pragma once
// What a window's status line shows: its ordinary text and the notices beside it.
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>

#include <algorithm>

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

// The ordinary text, without the notices.
inline QString statusMessageText(const QStatusBar *bar)
{
    const QLabel *label = bar ? bar->findChild<QLabel *>(QStringLiteral("statusMessage")) : nullptr;
    return label ? label->text() : QString();
}

// The notices, without the ordinary text: what stays until the user acts.
inline QString statusNoticeText(const QStatusBar *bar)
{
    const QLabel *label = bar ? bar->findChild<QLabel *>(QStringLiteral("statusNotice")) : nullptr;
    return label && label->isVisibleTo(bar) ? label->text() : QString();
}

// Whether the label has the room its text asks for.
inline bool showsWhole(const QLabel &label)
{
    if (label.wordWrap())
        return label.height() >= label.heightForWidth(label.width());
    return label.width() >= label.sizeHint().width() && label.height() >= label.sizeHint().height();
}

// Whether the text can be read whole on the status line, as a line of a label that has its
// room within the window, or as the bar's own message, which the bar draws in one line left
// of the widgets it shows.
inline bool shownWhole(const QStatusBar *bar, const QString &text)
{
    if (!bar)
        return false;
    const QWidget *window = bar->window();
    for (const QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->isVisibleTo(window) && label->text().split(QLatin1Char('\n')).contains(text) && showsWhole(*label)
            && label->mapTo(window, QPoint(label->width(), label->height())).x() <= window->width())
            return true;
    }
    if (bar->currentMessage() != text)
        return false;
    int room = bar->width();
    for (const QWidget *widget : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (widget->isVisibleTo(bar))
            room = std::min(room, widget->x());
    return room >= bar->fontMetrics().horizontalAdvance(text);
}

} // namespace tarntest
