#pragma once
// The named event that moves the state machine: type 1000, a name, a selector byte (every
// poster sets 1), the unit's address where the event carries one, and the firmware image
// of "StartSwUpdate".
#include <QByteArray>
#include <QEvent>
#include <QLoggingCategory>
#include <QString>

class TarnEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::Type(QEvent::User); // 1000

    // With trace, logs "evt=<name>" on the category (app_d unless the poster says otherwise).
    TarnEvent(const QString &name, quint8 value, bool trace, const QLoggingCategory &category);
    TarnEvent(const QString &name, quint8 value, bool trace);
    ~TarnEvent() override;

    QString _name;
    quint8 _value = 0;
    QString _ipAddr;
    QByteArray _data;
};
