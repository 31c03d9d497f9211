#include "bench/support/unitbench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace benchunit {

LoopbackAdapter::LoopbackAdapter(QString toolAddress, QString broadcastAddress)
    : tool(std::move(toolAddress))
    , broadcast(std::move(broadcastAddress))
{
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

SimUnit::~SimUnit()
{
    process.closeWriteChannel();
    if (!process.waitForFinished(3000))
        process.kill();
}

bool SimUnit::start(const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("simunit")), arguments);
    return process.waitForStarted(5000)
        && waitFor([this] { return process.readAllStandardOutput().contains("ready"); }, 10000);
}

} // namespace benchunit
