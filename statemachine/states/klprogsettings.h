#pragma once
// Programs a complete set of settings into the selected unit: the factory defaults of its
// settings version when entered for factory settings, else the store's settings as they
// are. Every settings group goes out as a PUT frame, one frame at a time, then
// CMD_PROG_SETTINGS (for settings versions above 2 framed by CMD_START_SETTINGS and
// CMD_STOP_SETTINGS); once the unit has acknowledged it and taken every frame, it is told
// to restart and, 2 s later, ProgramDone takes the machine back to the unit list (in
// production mode the program ends instead). A frame refused or unanswered is sent again
// before any frame behind it; one refused five times in a row ends the programming before
// its closing commands, with the status line naming it, and the unit is given up.
#include "protocol/klcppacket.h"
#include "statemachine/editing/editrequestqueue.h"
#include "statemachine/tarnstate.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

class DiscoverKLNs;
class KlnBp;

class KL_ProgSettings : public TarnState
{
    Q_OBJECT

public:
    explicit KL_ProgSettings(QState *parent);
    ~KL_ProgSettings() override;

    // Delays before scaling, in ms.
    static constexpr int resendDelayMs = 2000;
    static constexpr int programDoneMs = 2000;
    // RESP_NACK answers in a row that are still borne; one more gives the unit up.
    static constexpr int maxNacks = 4;

    // The request queue: with a frame and sendNext false the frame joins the back; with
    // data null and sendNext true the next frame goes out when no reply is awaited.
    void sendMessage(const uint8_t *data, int len, bool sendNext);

    void startResponseTimer();
    void stopResponseTimer();

    int queuedFrames() const { return _queue.size(); }
    bool waitingForReply() const { return _queue.awaiting(); }

signals:
    void sigKlDisconnected();

public slots:
    void requestFromClient();
    void responseFromDeviceRcvd(uint8_t *data);
    void dataFromDeviceRcvd(uint8_t *data);
    void klResponseTimeout();
    void resendAfterInitPclSocket();
    void programDoneTimeout();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    DiscoverKLNs *discover() const;
    // Installs the schema table of the unit's settings version; false when there is none.
    bool installSchemaTable();
    void giveUp();
    void queueProgramming();
    void programmingAcknowledged();
    // The frame in flight has its answer.
    void answerTaken();
    void sendNextFrame();
    // CMD_REBOOT has gone out: the programming is complete.
    void rebootSent();
    // A frame refused at the limit: nothing after it goes out.
    void programmingFailed(const QByteArray &frame);
    void endConfigSession();
    void showStatus(const QString &text);

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    quint16 _packetLen = 0;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    EditRequestQueue _queue;
    quint8 _nackCount = 0;
    int _klcpType = 0;
    QTimer _responseTimer;
    QTimer _resendTimer;
    // The queue's moment of settling after an answer to a frame sent more than once.
    QTimer _settleTimer;
    QTimer _programDoneTimer;
    bool _factoryEntry = false;
    bool _programmed = false;
    // The unit acknowledged CMD_PROG_SETTINGS in this visit: the restart and its end run once.
    bool _programAcknowledged = false;
};
