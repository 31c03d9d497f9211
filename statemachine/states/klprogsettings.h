#pragma once
#include <optional>
// Programs a complete set of settings into the selected unit: the factory defaults of its
// settings version when entered for factory settings, else the store's settings as they
// are. Every settings group goes out as a PUT frame, one frame at a time, then
// CMD_PROG_SETTINGS (for settings versions above 2 framed by CMD_START_SETTINGS and
// CMD_STOP_SETTINGS), through the programming engine: once the unit has taken every frame in
// one clean pass it is told to restart (compared again first when a wait ended the permit)
// and, 2 s later, ProgramDone takes the machine back to the unit list (in production mode the
// program ends instead). A programming that fails (refused, a unit that does not answer, or
// a restart that cannot go) says why on the status line, and the unit is given up. Each pass opens with the unit's fixed settings: a unit that is not the one read
// (or made by the fixed settings this programming writes) is written nothing, and the
// session ends. Fixed settings handed on by the editing session go out right behind them.
#include "protocol/klcppacket.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/programming/unitrestart.h"
#include "statemachine/requests/unitask.h"
#include "statemachine/tarnstate.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

#include "session/programmingstate.h"

class DiscoverKLNs;
class KlnBp;

class KL_ProgSettings : public TarnState, public ProgrammingState
{
    Q_OBJECT

public:
    explicit KL_ProgSettings(QState *parent);
    ~KL_ProgSettings() override;

    // While active: a failure, or the unit's restart, leaves the state.
    bool programmingUnderWay() const override { return true; }
    QString heldIfBrokenOff() const override
    {
        return _restart.running() ? _restart.heldIfBrokenOff() : _engine.heldIfBrokenOff();
    }
    // The unit took the programming and was told to restart.
    bool programmed() const { return _programmed; }

    // The delay before ProgramDone, before scaling, in ms.
    static constexpr int programDoneMs = 2000;

signals:
    void sigKlDisconnected();

public slots:
    void requestFromClient();
    void responseFromDeviceRcvd(uint8_t *data);
    void dataFromDeviceRcvd(uint8_t *data);
    void programDoneTimeout();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    DiscoverKLNs *discover() const;
    // Installs the schema table of the unit's settings version; false when there is none.
    bool installSchemaTable();
    void giveUp();
    // A production run whose unit was not programmed ends as a failed one, saying why.
    void endFailedProductionRun(const QString &why);
    void queueProgramming();
    // The unit took every frame: it is told to restart.
    void programmingTaken();
    void restartSent();
    // A production run ends as failed without it.
    void restartNotSent(const QString &why);
    // The answer to the counters asked before a factory reset of a session's unit.
    void countersAnswered(const uint8_t *reply);
    // A pass's read of the login flag, before its first write.
    void flagAnswered(const uint8_t *systemReply);
    // A pass found the login flag set, with no login of this Tarn's: another tool's.
    void otherUserHoldsUnit();
    void programmingFailed(const QString &why);
    void showFrame(const QByteArray &plain);
    void endConfigSession();
    void showStatus(const QString &text);
    void frameAnswered(const QByteArray &frame, const uint8_t *reply);

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    quint16 _packetLen = 0;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    int _klcpType = 0;
    ProgrammingEngine _engine;
    UnitRestart _restart;
    bool _countersGiven = true;
    // The unit's counters as the programming last read them before its closing command.
    std::optional<UnitCounters> _lastCounters;
    QTimer _programDoneTimer;
    bool _factoryEntry = false;
    bool _programmed = false;
    bool _restartMissed = false; // programmed, and its restart did not come
    // The unit as read, and as the fixed settings this programming writes make it (empty
    // when it writes none); whether the unit answered as neither.
    unitidentity::Identity _unitRead;
    unitidentity::Identity _unitWithFixed;
    QByteArray _fixedFrame;
    bool _unitChanged = false;
};
