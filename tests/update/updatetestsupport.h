#pragma once
// Waiting in the update tests, and the stand-ins for the desktop and the installer start.
#include "tests/update/recordingversioncheck.h"

#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <functional>
#include <ostream>

// Texts in test messages as text, not as rows of characters.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tarntest {

// Runs the event loop until the condition holds; false when it did not within timeoutMs.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace tarntest
