// The editing session's record of the commands in its queue: each learns, oldest first,
// whether the unit answered it or the session dropped it.
#include "statemachine/requests/queuedcommands.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(QueuedCommands, EachCommandLearnsInTurnWhetherTheUnitAnsweredItOrItWasDropped)
{
    QueuedCommands commands;
    QList<QString> told;
    const auto follow = [&](const QString &name) {
        commands.add();
        commands.follow([&told, name](bool reached) { told << name + (reached ? " reached" : " dropped"); });
    };
    EXPECT_FALSE(commands.waiting());
    follow("first");
    commands.add(); // nobody follows this one
    follow("third");
    follow("fourth");
    EXPECT_TRUE(commands.waiting());

    commands.answered();
    commands.answered();
    EXPECT_EQ(told, QList<QString>{"first reached"});
    commands.dropAll();
    EXPECT_EQ(told, (QList<QString>{"first reached", "third dropped", "fourth dropped"}));
    EXPECT_FALSE(commands.waiting());
    // An answer with nothing waiting, and a follow without a command, change nothing.
    commands.answered();
    commands.follow([&told](bool) { told << "none"; });
    commands.dropAll();
    EXPECT_EQ(told.size(), 3);
}

} // namespace
