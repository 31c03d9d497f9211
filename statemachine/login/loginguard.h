#pragma once
// Bounds the guessing of a login secret (the unit's password, the temporary code). Per
// unit, the first few wrong tries are compared at once; after them every further try is
// compared only once a pause has passed since the last wrong one, a pause that doubles
// with each wrong try up to a minute. Tries within the pause are refused unseen. A right
// try forgets that unit's count, and only its. The count outlives the visit of the login
// state, so selecting the unit again starts no fresh series; it is kept by the unit's MAC
// address, which stays when DHCP gives the unit another IP address.
//
// The table of counts is bounded. When it is full, the count of the unit that was tried
// least recently gives way to a new one, but never the count of a unit with a wrong try
// within the longest pause: a unit being guessed keeps its count however many other units
// are tried. Should every count be such, a unit without one is not compared until one of
// them has rested that long.
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// What became of a login try.
enum class LoginTry {
    Accepted, // the secret matched
    Refused,  // it did not, or there was nothing to compare with
    TooEarly, // not compared: the pause after the last wrong try has not passed
    NotYet,   // not compared: the unit's secret is still being read; the same try may
              // match in a moment, and it is no guess
    Checking, // compared once the unit's secret has been read again for it
};

class LoginGuard
{
public:
    static constexpr int freeTries = 3;
    static constexpr int firstPauseMs = 1000;
    static constexpr int longestPauseMs = 60000;
    // Units with a count at most.
    static constexpr int unitsTracked = 256;

    // `secret` names what is guessed in the log ("password"); `logPrefix` starts each line.
    LoginGuard(const QString &secret, const QString &logPrefix);

    // The name of a unit's count: its MAC address (in capitals), or its IP address for a
    // unit whose MAC address is not known.
    static QString unitKey(const QString &mac, const QString &ip);

    // Compares through `matches` unless the unit's pause is still running (or the unit has
    // no count and none can give way); counts a mismatch and logs it with the unit and the
    // count, never with the tried text.
    LoginTry attempt(const QString &unit, const std::function<bool()> &matches);
    // True when a try for the unit now would be refused unseen (TooEarly), logged as
    // attempt logs it; nothing is counted.
    bool refusesUnseen(const QString &unit);

    // The unit's wrong tries since its last right one.
    int wrongTries(const QString &unit) const;
    // The pause (before the timer scale) that follows the given number of wrong tries.
    static int pauseAfterMs(int wrongTries);

private:
    struct Record
    {
        QString unit;
        int wrong = 0;
        QElapsedTimer sinceWrong;
        quint64 lastTry = 0;      // the order of the tries over all units
        bool earlyLogged = false; // one log line per pause for the tries refused unseen
    };
    qint64 waitLeftMs(const Record &record) const;
    // With the table full: the unit whose count gives way to a new one; none when none may.
    std::optional<QString> countToGiveWay() const;

    QString secret;
    QString prefix;
    QHash<QString, Record> records;
    quint64 tries = 0;
    bool fullLogged = false; // one log line while no count can give way
};
