#pragma once
// The one gate every frame that writes a unit passes: a settings PUT (the identity among
// them), a command (a claim, a release, a restart, a CLI line, an output, a temporary code),
// a firmware request. Two things must hold at the moment the frame leaves:
// - The unit is the one the road works with. A unit can restart as another one, or another
//   unit can come up at its address, while Tarn waits for the user or for an answer: the
//   road holds a permit for the unit at its destination, obtained by comparing the unit's
//   fixed settings with the unit it works with, right before. A wait for the user, a
//   time-out that voids what was sent, or another destination ends the permit.
// - The login is this Tarn's now. The host (the session, which keeps what this Tarn knows of
//   each unit's login) is asked at each frame; a road that claims nothing, or that claims
//   next, instead reads the unit's flag clear right before. What that reading allows ends
//   with the permit, and with a frame that restarts the unit.
// Reading frames (requests, status, the discovery) pass freely.
#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <functional>

class UnitWriteGate
{
public:
    // Whether the frame (at least 9 bytes, unscrambled) writes the unit.
    static bool writes(const uint8_t *plain);
    // Whether it restarts the unit (a restart, the closing command of a framed programming,
    // a cleared flash), which ends any login it holds.
    static bool restarts(const uint8_t *plain);

    // Why a frame may not go to the unit of this MAC address (upper case) now; empty: it may.
    using LoginCheck = std::function<QString(const QString &mac, const uint8_t *plain)>;
    void setLoginCheck(LoginCheck check) { loginCheck = std::move(check); }
    // Told when a command that restarts the unit went (true), or the unit refused it (false).
    using RestartNote = std::function<void(const QString &mac, bool sent)>;
    void setRestartNote(RestartNote note) { restartNote = std::move(note); }

    // The unit answering at this address is the one the road works with; mac: its MAC address
    // as its fixed settings give it.
    void grant(const QHostAddress &unit, const QString &mac);
    // The unit may have changed since: no frame that writes goes out until it is compared again.
    void revoke(const char *why);
    // The road read, right now, that the unit's login flag is another tool's in no way: clear
    // (its own frame that clears it answered counts the same), or set by this Tarn with the
    // unit's counters showing no restart since. Frames that write may go without a login the
    // session holds until the permit ends or one of them restarts the unit.
    void flagAllowsWrites();
    // The unit at this address is the one compared (whatever its login).
    bool admits(const QHostAddress &unit) const;
    bool granted() const { return !permitted.isNull(); }
    // Why a frame that writes may not go to this unit now; empty when it may.
    QString refusal(const QHostAddress &unit, const uint8_t *plain) const;
    // A frame that writes went.
    void sent(const uint8_t *plain);
    // The unit refused the frame that went last (a RESP_NACK): a restart it refused did not
    // use up the reading of the flag.
    void refused();

private:
    QHostAddress permitted;
    QString permittedMac;
    bool flagRead = false; // flagAllowsWrites() since the permit
    bool readingUsedUp = false; // by the frame that went last
    bool restartWentLast = false; // a restart command was the frame that went last
    LoginCheck loginCheck;
    RestartNote restartNote;
};
