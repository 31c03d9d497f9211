// The tests' signing key: gpg's agent runs only while a gpg command does, so that a test
// program that ends in any way, killed too, leaves none running.
#include "tests/support/testsigner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The gpg agents that run for the home folder (its zombies, whose command lines are gone,
// aside).
QStringList agentsOf(const QString &home)
{
    QStringList agents;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLocal8Bit(file.readAll().replace('\0', ' '));
        if (line.contains(QStringLiteral("gpg-agent")) && line.contains(home))
            agents << pid + QStringLiteral(": ") + line;
    }
    return agents;
}

TEST(TestSigner, LeavesNoAgentRunningBetweenItsCommands)
{
    tarntest::TestSigner signer(QStringLiteral("agentless"));
    if (!signer.error().isEmpty())
        GTEST_SKIP() << signer.error().toStdString();
    const QString home = QFileInfo(signer.keyringPath()).path();
    EXPECT_TRUE(QTest::qWaitFor([&] { return agentsOf(home).isEmpty(); }, 5000))
        << "after the key was made: " << agentsOf(home).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(signer.sign("released").isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return agentsOf(home).isEmpty(); }, 5000))
        << "after a signature: " << agentsOf(home).join(QLatin1Char('\n')).toStdString();
}

} // namespace
