#pragma once
// The editing state behind the login states, in front of simulated units on loopback: the
// login machine with KL_EditSettings beside the other children of DiscoverKLNs, entered on
// NoSwUpdate from CheckSwUpdate and left on StartNewDiscover and Logout, as in the real
// tree. Helpers read the settings of the tool's image and of a unit key by key.
#include "tests/statemachine/loginmachine.h"

#include <QMap>
#include <QSignalSpy>

class KL_EditSettings;

namespace tarntest {

class EditMachine : public LoginMachine
{
public:
    EditMachine();

    // Waits until the settings read is complete (the state registered with the session).
    bool readComplete(int timeoutMs = 10000);
    // Waits until no request waits or is in flight.
    bool queueIdle(int timeoutMs = 5000);

    KL_EditSettings *edit = nullptr;
    std::unique_ptr<QSignalSpy> disconnected; // sigKlDisconnected
};

// Every key of the installed table that the open image holds, as the hex of the schema size
// of bytes the store gives: the same form as the unit's "dump".
QMap<quint16, QString> imageSettings();
// The unit's settings by its "dump".
QMap<quint16, QString> unitSettings(SimUnitProcess &unit);
// "<key>: tool <hex> unit <hex>" for each key whose values differ, or that the tool lacks
// while the unit holds it. A key the unit lacks counts as zeros: its answers carry zeros.
QStringList settingsDifferences(const QMap<quint16, QString> &tool, const QMap<quint16, QString> &unit);
// The settings without those that every login or change sets anew on one side only.
QMap<quint16, QString> comparableSettings(QMap<quint16, QString> values);

// The settings frames the unit received after the login (its GET_FIXED and GET_SYSTEM) as
// "GET_SYSTEM", "GET_IO_CHANNEL 3", "GET_CALLLISTS 1 4-7", in order of arrival.
QStringList settingsRequests(SimUnitProcess &unit);
// The unit wrote this line (one it reports beside its frames, as "rebooted").
bool unitReported(SimUnitProcess &unit, const QString &line);
// The numbers n of the unit's "status <kind> <n>" reports of one kind, in order.
QList<int> statusAnswers(SimUnitProcess &unit, int kind);

class EditStateTest : public LoginStateTest
{
protected:
    void TearDown() override;

    // Starts the unit (then runs unitCommands on it), logs in and waits for the settings
    // read; false (with the reason) when the read did not complete.
    bool startEditing(SimUnitProcess &unit, EditMachine &m, const LoginUnit &setup,
                      const QStringList &unitCommands = {});
    // Stages a GSM and a modem change, the two groups the programming tables program.
    static bool stageGsmAndModem(EditMachine &m);
    // After a programming that said true: the unit restarts with what it stored (told to
    // for versions above 2, which restart by themselves; on the tool's CMD_REBOOT for 1 and
    // 2) and then holds the tool's settings.
    static void expectRestartedUnitHolds(SimUnitProcess &unit, int version, const QMap<quint16, QString> &tool);
};

} // namespace tarntest
