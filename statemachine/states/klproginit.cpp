#include "statemachine/states/klproginit.h"

#include "frame/tarnconstants.h"

KL_ProgInit::KL_ProgInit(QState *parent)
    : TarnState(QStringLiteral("KL_ProgInit"), parent)
{
}

void KL_ProgInit::onEntry(QEvent *)
{
    enterCommon(prini_d());
}

void KL_ProgInit::onExit(QEvent *)
{
    exitCommon(prini_d());
}
