/*
 * Keeps the step count it is given and does nothing when a step is reported.
 */
#include "update/qvlkprogressbar.h"

QVlkProgressBar::QVlkProgressBar(int max, QString text, int stepCount, QObject *parent)
    : QObject(parent)
    , steps(stepCount)
{
    Q_UNUSED(max)
    Q_UNUSED(text)
}

void QVlkProgressBar::progressStep(int, int)
{
}
