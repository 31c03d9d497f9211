/*
 * Entering and leaving run just the common state steps, with app_d as their log category.
 */
#include "statemachine/states/klfailed.h"

#include "frame/tarnconstants.h"

KL_Failed::KL_Failed(QState *parent)
    : TarnState(QStringLiteral("KL_Failed"), parent)
{
    qCDebug(app_d).noquote() << logPrefix("KL_Failed");
}

KL_Failed::~KL_Failed()
{
    qCDebug(app_d).noquote() << logPrefix("~KL_Failed");
}

// The event is ignored, so entry is alike whichever transition led here.
void KL_Failed::onEntry(QEvent *)
{
    enterCommon(app_d());
}

void KL_Failed::onExit(QEvent *)
{
    exitCommon(app_d());
}
