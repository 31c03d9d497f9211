#include "statemachine/states/waitselectkln.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "store/boardflash.h"

#include <QTimer>

namespace {
constexpr int finishProgBarMs = 1000;
}

WaitSelectKLN::WaitSelectKLN(QState *parent)
    : TarnState(QStringLiteral("WaitSelectKLN"), parent)
{
    qCDebug(app_d).noquote() << logPrefix("WaitSelectKLN");
}

WaitSelectKLN::~WaitSelectKLN()
{
    qCDebug(app_d).noquote() << logPrefix("~WaitSelectKLN");
}

void WaitSelectKLN::onEntry(QEvent *)
{
    enterCommon(app_d());
    QTimer::singleShot(TarnConfig::scaledMs(finishProgBarMs), this, &WaitSelectKLN::finishInitProgBar);
    if (_mainWnd)
        _mainWnd->statusMessage(tr("Waiting for select KL ..."), false, true);
    // Back at unit selection: the previously selected unit's image is done with, and so is
    // any login its road held. A road that ended without a release (a programming, a factory
    // reset, an activation: the unit restarts, which clears its flag) leaves nothing of this
    // Tarn's there; a flag the unit holds later may be another tool's.
    Board_Flash_Close();
    if (_session)
        _session->dropLogin();
}

void WaitSelectKLN::onExit(QEvent *)
{
    exitCommon(app_d());
}

void WaitSelectKLN::finishInitProgBar()
{
    qCDebug(app_d).noquote() << logPrefix("finishInitProgBar");
    // Nothing creates the start-up progress object yet; forgetting it is all there is to do.
    if (_session)
        _session->initProgBar = nullptr;
}
