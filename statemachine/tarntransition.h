#pragma once
// A transition that fires on the TarnEvent of one name whose selector byte matches. It has
// no meta object of its own; the source state owns it.
#include <QAbstractTransition>
#include <QString>

class TarnTransition : public QAbstractTransition
{
public:
    explicit TarnTransition(const QString &name, quint8 selector = 1, QState *source = nullptr);
    ~TarnTransition() override;

    QString _name;
    quint8 _selector = 1;

protected:
    bool eventTest(QEvent *event) override;
    void onTransition(QEvent *event) override;
};
