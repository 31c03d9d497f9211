#include "tests/support/networkisolation.h"

#include <QNetworkInterface>

namespace {

using TestNamespace = NetworkIsolatedTest;

// The test command runs the suite in a namespace whose only interface is loopback.
TEST_F(TestNamespace, OnlyLoopbackIsVisibleAndUp)
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all.first().flags() & QNetworkInterface::IsLoopBack);
    EXPECT_TRUE(tarntest::nonLoopbackInterfaces().isEmpty());
}

} // namespace
