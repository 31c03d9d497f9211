#pragma once
// Network tests derive from NetworkIsolatedTest: they refuse to run unless the
// process sits in a network namespace whose only interface is loopback, so no
// datagram of a test can ever leave the machine.
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tarntest {

// Names of every interface other than loopback that this process can see.
QStringList nonLoopbackInterfaces();

// True when the only interface is an up loopback interface.
bool isNetworkIsolated(QString *why = nullptr);

} // namespace tarntest

// A loopback address of this test process: 127.<pid high>.<pid low>.<host>, so that test
// programs running side by side never share an address.
QString loopbackAddress(int host);

class NetworkIsolatedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(tarntest::isNetworkIsolated(&why))
            << "network tests must run in the private namespace of the test command: "
            << why.toStdString();
    }
};
