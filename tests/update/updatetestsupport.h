#pragma once
// Waiting in the update tests, and the stand-ins for the desktop and the installer start.
#include "tests/update/recordingversioncheck.h"

#include "frame/tarnconfig.h"
#include "update/qvlkdownloadfile.h"
#include "update/signaturecheck.h"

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
        if (timer.elapsed() > timeoutMs) {
            // The last sleep may have outlasted the time: what came meanwhile counts.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            return condition();
        }
        QTest::qWait(5);
    }
    return true;
}

// The timer scale of the download tests: a download's 30 s idle time-out becomes 1.5 s,
// which a busy machine keeps, and its 10 min deadline 30 s.
constexpr double downloadTimerScale = 0.05;

// As long as the program lets a chain of downloads take: each download ends by its scaled
// deadline at the latest, and each signature check within gpgv's limit.
inline int downloadsBoundMs(int downloads, int signatureChecks = 0)
{
    return downloads * TarnConfig::scaledMs(QVlkDownloadFile::defaultDeadlineMs)
           + signatureChecks * GpgvSignatureCheck::gpgvTimeoutMs;
}

} // namespace tarntest
