#include "statemachine/states/klprogsettings.h"

#include "frame/tarnconstants.h"

KL_ProgSettings::KL_ProgSettings(QState *parent)
    : TarnState(QStringLiteral("KL_ProgSettings"), parent)
{
}

void KL_ProgSettings::onEntry(QEvent *)
{
    enterCommon(prset_d());
}

void KL_ProgSettings::onExit(QEvent *)
{
    exitCommon(prset_d());
}
