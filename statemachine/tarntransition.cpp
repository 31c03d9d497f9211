#include "statemachine/tarntransition.h"

#include "statemachine/tarnevent.h"

TarnTransition::TarnTransition(const QString &name, quint8 selector, QState *source)
    : QAbstractTransition(source)
    , _name(name)
    , _selector(selector)
{
}

TarnTransition::~TarnTransition() = default;

bool TarnTransition::eventTest(QEvent *event)
{
    // The machine also offers its own internal events; only type 1000 is a TarnEvent.
    if (!event || event->type() != TarnEvent::eventType)
        return false;
    const auto *tarnEvent = static_cast<const TarnEvent *>(event);
    return tarnEvent->_value == _selector && tarnEvent->_name == _name;
}

void TarnTransition::onTransition(QEvent *)
{
}
