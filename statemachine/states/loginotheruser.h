#pragma once
// Waits while another tool holds the unit's login flag: every 3 s it reads the unit's
// system settings, and once the flag is free the login starts again in CheckLogin.
#include "protocol/klcppacket.h"
#include "statemachine/tarnstate.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>

class KlnBp;

class LoginOtherUser : public TarnState
{
    Q_OBJECT

public:
    explicit LoginOtherUser(QState *parent);
    ~LoginOtherUser() override;

    // The poll period, before scaling.
    static constexpr int pollMs = 3000;
    // Polls of every visit since the program started; the status line shows the count.
    static int otherUserPollCount;

public slots:
    void systemSettingsFromDeviceRcvd(uint8_t *data);
    void loginStatusTimeout();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    QPointer<KlnBp> _klnBp;
    uint8_t _packet[KLCP_MAX_PACKET_SIZE] = {};
    QTimer _pollTimer;
    bool _released = false;
};
