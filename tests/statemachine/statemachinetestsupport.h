#pragma once
// What the state-machine tests share: debug output switched on (the tests read the states'
// entry and exit lines and the events' traces) and the names of the logged lines.
#include "tests/support/logcapture.h"

#include <QLoggingCategory>
#include <QString>
#include <gtest/gtest.h>

namespace statemachinetest {

class DebugLogTest : public ::testing::Test
{
protected:
    void SetUp() override { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false")); }
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

inline QString entryLine(const QString &category, const QString &state)
{
    return category + QLatin1Char(' ') + state + QStringLiteral("::onEntry():");
}

inline QString exitLine(const QString &category, const QString &state)
{
    return category + QLatin1Char(' ') + state + QStringLiteral("::onExit():");
}

} // namespace statemachinetest
