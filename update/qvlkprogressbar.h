#pragma once
// The start-up progress object. It shows nothing: the start-up and the states step it,
// and the main window removes it once discovery is under way.
#include <QObject>
#include <QString>

class QVlkProgressBar : public QObject
{
    Q_OBJECT
public:
    QVlkProgressBar(int max, QString text, int steps, QObject *parent = nullptr);

    // Kept for the window that is never created; nothing reads them.
    int steps = 0;
    QObject *progressWindow = nullptr;

signals:
    // Never emitted: the owner removes the object itself.
    void progBarFinished();

public slots:
    void progressStep(int value, int step);
};
