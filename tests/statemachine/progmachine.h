#pragma once
// The programming states behind WaitSelectKLN, in front of simulated units on loopback:
// DiscoverKLNs (schema library, endpoint on the loopback adapter) with WaitSelectKLN,
// KL_ProgInit and KL_ProgSettings, wired as the real tree wires them, and what the tests of
// these states compare: the tool's image of the unit against what the unit holds.
#include "frame/commandlineoptions.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/klproginit.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/waitselectkln.h"
#include "statemachine/tarnevent.h"
#include "tests/statemachine/editmachine.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

namespace tarntest {

class ProgUi : public LoginUi
{
public:
    int quits = 0;      // production runs ended as programmed
    int failedRuns = 0; // production runs ended as failed
    int warnings = 0;
    QStringList errors;
    void productionQuit() override { ++quits; }
    void productionFailed() override { ++failedRuns; }
    void showWarning(const QString &, const QString &) override { ++warnings; }
    void statusMessage(const QString &text, bool error, bool log) override
    {
        if (error)
            errors << text;
        LoginUi::statusMessage(text, error, log);
    }
};


// DiscoverKLNs (schema library, endpoint on the loopback adapter) with WaitSelectKLN and the
// two programming states, wired as the real tree wires them.
class ProgMachine
{
public:
    ProgMachine()
        : session(std::make_unique<UnitSession>(CommandLineOptions()))
    {
        machine = recordingMachineOn(*session, adapter, progUi, events);
        discover = new DiscoverKLNs(machine.get());
        machine->setInitialState(discover);
        waitSelect = new WaitSelectKLN(discover);
        discover->setInitialState(waitSelect);
        progInit = new KL_ProgInit(discover);
        progSettings = new KL_ProgSettings(discover);
        addTrans(waitSelect, progInit, FixedSettingsEmpty);
        addTrans(waitSelect, progInit, SettingsEmpty);
        addTrans(progInit, progSettings, ProgramFactorySettings);
        addTrans(progInit, waitSelect, StartNewDiscover);
        addTrans(progSettings, waitSelect, StartNewDiscover);
        addTrans(progSettings, waitSelect, ProgramDone);
        for (QAbstractState *state : machine->findChildren<QAbstractState *>())
            QObject::connect(state, &QAbstractState::entered, [this, state] { entered << state->objectName(); });
    }

    ~ProgMachine()
    {
        session->setEventPoster(nullptr);
        session->stateMachine = nullptr;
        machine->stop();
        QCoreApplication::processEvents();
        machine.reset();
    }

    bool start()
    {
        machine->start();
        return reach(QStringLiteral("WaitSelectKLN"));
    }
    bool reach(const QString &stateName, int timeoutMs = 5000)
    {
        return waitFor([&] { return active() == stateName; }, timeoutMs);
    }
    QString active() const { return session->activeState ? session->activeState->objectName() : QString(); }
    QStringList eventNames() const { return eventNamesOf(events); }

    // Lists the unit with its DbStatus and selects it.
    void selectEmpty(const LoginUnit &unit, quint8 dbStatus)
    {
        QString loc = QStringLiteral("Unit %1").arg(unit.host), type = QStringLiteral("KLQ8"), serial = unit.serial,
                ip = loopbackAddress(unit.host), mac = unit.mac, port = QStringLiteral("80");
        session->dialerDiscovered(loc, type, serial, ip, mac, port, false, dbStatus);
        session->macAddressSelected(mac);
    }

    // Back in WaitSelectKLN after having been through KL_ProgSettings.
    bool programmedAndBack(int timeoutMs = 8000)
    {
        return waitFor([this] { return entered.contains("KL_ProgSettings") && active() == "WaitSelectKLN"; },
                       timeoutMs);
    }

    ProgUi progUi;
    FakeAdapter adapter;
    std::unique_ptr<UnitSession> session;
    QList<MachineEvent> events;
    std::unique_ptr<TarnStateMachine> machine;
    QStringList entered;
    DiscoverKLNs *discover = nullptr;
    WaitSelectKLN *waitSelect = nullptr;
    KL_ProgInit *progInit = nullptr;
    KL_ProgSettings *progSettings = nullptr;
};

extern const QString prodMac;

// A unit of this settings version on this host whose fixed settings or settings (empty:
// "fixed" or "settings") are empty.
LoginUnit emptyUnit(int version, int host, const char *empty);

// Production mode with the production parameters of the tests.
void setProduction(UnitSession &session);

// A frame's type and subtype as the simulated unit's commands take them ("5 20").
QString frameAt(int type, int subtype);

// Text fields compare up to their NUL: the bytes behind it carry no meaning.
QString significant(quint16 key, const QString &hex);

// The tool's image of the unit under the table of `version`, as the unit dumps its own. The
// unit list closes the image; it is opened again for reading.
QMap<quint16, QString> toolImage(const QString &file, int version);

// After a complete programming: "<key>: tool <hex> unit <hex>" for every setting the unit
// holds otherwise than the tool's image of it (`unitKeys`: how many keys the unit holds).
QStringList toolImageDifferences(SimUnitProcess &unit, const UnitSession &session, int version, int *unitKeys);

} // namespace tarntest
