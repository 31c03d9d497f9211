#include "statemachine/states/kleditsettings.h"

#include "frame/tarnconstants.h"

KL_EditSettings::KL_EditSettings(QState *parent)
    : TarnState(QStringLiteral("KL_EditSettings"), parent)
{
}

void KL_EditSettings::onEntry(QEvent *)
{
    enterCommon(edset_d());
}

void KL_EditSettings::onExit(QEvent *)
{
    exitCommon(edset_d());
}
