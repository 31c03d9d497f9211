#pragma once
// Bounds the guessing of a login secret (the unit's password, the temporary code). Per
// unit, the first few wrong tries are compared at once; after them every further try is
// compared only once a pause has passed since the last wrong one, a pause that doubles
// with each wrong try up to a minute. Tries within the pause are refused unseen. A right
// try forgets the unit's count. The count outlives the visit of the login state, so
// selecting the unit again starts no fresh series.
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <functional>

// What became of a login try.
enum class LoginTry {
    Accepted, // the secret matched
    Refused,  // it did not, or there was nothing to compare with
    TooEarly, // not compared: the pause after the last wrong try has not passed
};

class LoginGuard
{
public:
    static constexpr int freeTries = 3;
    static constexpr int firstPauseMs = 1000;
    static constexpr int longestPauseMs = 60000;
    // Units with a count of their own; any further ones share one count.
    static constexpr int unitsTracked = 256;

    // `secret` names what is guessed in the log ("password"); `logPrefix` starts each line.
    LoginGuard(const QString &secret, const QString &logPrefix);

    // Compares through `matches` unless the unit's pause is still running; counts a
    // mismatch and logs it with the unit and the count, never with the tried text.
    LoginTry attempt(const QString &unit, const std::function<bool()> &matches);

    // The unit's wrong tries since its last right one.
    int wrongTries(const QString &unit) const;
    // The pause (before the timer scale) that follows the given number of wrong tries.
    static int pauseAfterMs(int wrongTries);

private:
    struct Record
    {
        int wrong = 0;
        QElapsedTimer sinceWrong;
        bool earlyLogged = false; // one log line per pause for the tries refused unseen
    };
    QString keyOf(const QString &unit) const;
    qint64 waitLeftMs(const Record &record) const;

    QString secret;
    QString prefix;
    QHash<QString, Record> records;
};
