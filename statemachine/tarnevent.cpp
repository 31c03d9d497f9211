/*
 * Carries a state change by name: both constructors end in the longer one, and the shorter
 * supplies app_d as the log category.
 */
#include "statemachine/tarnevent.h"

#include "frame/tarnconstants.h"

TarnEvent::TarnEvent(const QString &name, quint8 value, bool trace, const QLoggingCategory &category)
    : QEvent(eventType)
    , _name(name)
    , _value(value)
{
    if (trace)
        qCDebug(category).noquote() << "evt=" + name;
}

TarnEvent::TarnEvent(const QString &name, quint8 value, bool trace)
    : TarnEvent(name, value, trace, app_d())
{
}

TarnEvent::~TarnEvent() = default;
