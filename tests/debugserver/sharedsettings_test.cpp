// The settings store the debug server shares with Tarn: what either program writes stays,
// also when the two write in the same millisecond. Tarn's view of the file is taken through
// a linked folder: Qt keeps one view of a file per path, as each program keeps its own.
#include "debugserver/sharedsettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

class SharedSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName("Velkor");
        QCoreApplication::setApplicationName("Tarn");
        QSettings().clear();
        const QFileInfo store(sharedSettingsPath());
        const QString folder = store.absoluteDir().absolutePath();
        ASSERT_TRUE(QDir().mkpath(folder));
        linkedFolder = folder + "-seen-by-tarn";
        QFile::remove(linkedFolder);
        ASSERT_TRUE(QFile::link(folder, linkedFolder));
        tarnPath = linkedFolder + "/" + store.fileName();
    }
    void TearDown() override
    {
        QFile::remove(linkedFolder);
        QSettings().clear();
    }
    QByteArray storeText() const
    {
        QFile file(sharedSettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString linkedFolder;
    QString tarnPath;
};

TEST_F(SharedSettingsTest, WhatEitherProgramWritesStaysWhenTheyWriteInTheSameMillisecond)
{
    // Every write in the same millisecond: a clock that stands still, an hour ahead. A file
    // that a write left with the clock's time gets the standing time.
    const QDateTime standing = QDateTime::currentDateTime().addSecs(3600);
    const auto sameMillisecond = [&] {
        QFile file(sharedSettingsPath());
        if (QFileInfo(file).lastModified() < standing && file.open(QIODevice::ReadWrite))
            file.setFileTime(standing, QFileDevice::FileModificationTime);
    };
    QSettings tarn(tarnPath, QSettings::IniFormat);
    const auto tarnWrites = [&](const QString &key, const QVariant &value) {
        tarn.setValue(key, value);
        tarn.sync();
        sameMillisecond();
        tarn.sync(); // Tarn's view is of the file as it stands now
    };
    int lost = 0;
    for (int round = 0; round < 20; ++round) {
        // Values of the same length each time, so only the time tells a change.
        const QString number = QString::number(100000 + round);
        tarnWrites("SetDbgUdpKlSerial", "KL" + number);
        ASSERT_TRUE(writeSharedSettings({{"CliCmdsFileLocation", "/cmds/" + number}}));
        sameMillisecond();
        tarnWrites("SetDbgUdpListenPort", 10000 + round);

        const QByteArray text = storeText();
        if (!text.contains(("CliCmdsFileLocation=/cmds/" + number).toUtf8())
            || !text.contains(("SetDbgUdpKlSerial=KL" + number).toUtf8())
            || !text.contains(("SetDbgUdpListenPort=" + QString::number(10000 + round)).toUtf8()))
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "rounds of 20 that lost a value";
}

TEST_F(SharedSettingsTest, OnlyTheKeysGivenChange)
{
    {
        QSettings tarn(tarnPath, QSettings::IniFormat);
        tarn.setValue("SelectedNetworkAdapterName", "eth0");
        tarn.setValue("SetDbgUdpListenPort", 10001);
    }
    ASSERT_TRUE(writeSharedSettings({{"SetDbgUdpSrvStarted", true}, {"SetCliTcpListenPort", 0}}));
    QSettings seen(tarnPath, QSettings::IniFormat);
    EXPECT_EQ(seen.value("SelectedNetworkAdapterName").toString(), "eth0");
    EXPECT_EQ(seen.value("SetDbgUdpListenPort").toInt(), 10001);
    EXPECT_TRUE(seen.value("SetDbgUdpSrvStarted").toBool());
    EXPECT_EQ(seen.value("SetCliTcpListenPort").toInt(), 0);
    EXPECT_TRUE(QSettings().value("SetDbgUdpSrvStarted").toBool()) << "the writer's own view sees it too";
    EXPECT_TRUE(QDir(QFileInfo(sharedSettingsPath()).absolutePath())
                    .entryList({QFileInfo(sharedSettingsPath()).fileName() + ".*"}, QDir::Files)
                    .isEmpty())
        << "no copy is left beside the store";
}

} // namespace
