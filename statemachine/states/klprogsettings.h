#pragma once
// Programs a complete set of settings into the selected unit: the factory defaults of its
// settings version when entered for factory settings, else the store's settings as they
// are. Every settings group goes out as a PUT frame, one frame at a time, then
// CMD_PROG_SETTINGS; once the unit acknowledges it the unit is told to restart and, 2 s
// later, ProgramDone takes the machine back to the unit list (in production mode the
// program ends instead).
#include "protocol/klcppacket.h"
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

    int queuedFrames() const { return dataLst.size(); }
    bool waitingForReply() const { return _waitResponse; }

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
    void endConfigSession();
    void showStatus(const QString &text);

    QPointer<KlnBp> _klnBp;
    QString _unitIp;
    quint16 _packetLen = 0;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    QList<quint16> dataLenLst;
    QList<QByteArray> dataLst;
    QByteArray _lastSent;
    quint8 _nackCount = 0;
    int _klcpType = 0;
    bool _waitResponse = false;
    QTimer _responseTimer;
    QTimer _resendTimer;
    QTimer _programDoneTimer;
    bool _factoryEntry = false;
    bool _programmed = false;
    // The unit acknowledged CMD_PROG_SETTINGS in this visit: the restart and its end run once.
    bool _programAcknowledged = false;
};
