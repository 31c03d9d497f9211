// The named event and the transition that accepts it.
#include "statemachinetestsupport.h"

#include "frame/tarnconstants.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstatemachine.h"
#include "statemachine/tarntransition.h"

#include <QState>

#include <functional>
#include <memory>

using namespace statemachinetest;

namespace {

// The log fixture serves the event tests only; the transition tests further down use plain TEST
// and build their events with the trace off.
class TarnEventTest : public DebugLogTest
{
};

TEST_F(TarnEventTest, CarriesNameAndSelectorOnly)
{
    const TarnEvent event(KlSelected, 1, false);
    // 1000 is the value of QEvent::User, the start of the range Qt leaves to applications. The
    // "other user type" row below uses 1001 to miss it by one.
    EXPECT_EQ(int(event.type()), 1000);
    EXPECT_EQ(event._name, KlSelected);
    EXPECT_EQ(event._value, 1);
    // isNull is stricter than isEmpty: an address set to "" would fail here.
    EXPECT_TRUE(event._ipAddr.isNull());
    EXPECT_TRUE(event._data.isEmpty());
}

TEST_F(TarnEventTest, TraceNamesTheEventOnItsCategory)
{
    struct Case
    {
        const char *what;
        // A factory, not a ready event: the trace comes from the constructor, so an event built
        // along with the table would log before the capture in the loop exists.
        std::function<TarnEvent *()> make;
        QStringList expected;
    };
    const Case cases[] = {
        {"default category", [] { return new TarnEvent(LoginOk, 1, true); }, {"app_d evt=LoginOk"}},
        {"poster's category", [] { return new TarnEvent(ProgramDone, 1, true, prset_d()); }, {"prset_d evt=ProgramDone"}},
        {"no trace", [] { return new TarnEvent(NoNetworkCable, 1, false); }, {}},
        {"no trace, category given", [] { return new TarnEvent(NoSwUpdate, 1, false, cswupd_d()); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tarntest::LogCapture capture;
        std::unique_ptr<TarnEvent> event(c.make());
        // Comparing the whole list also catches a surplus line, and the two rows without a trace
        // fail on any line at all.
        EXPECT_EQ(capture.lines(), c.expected);
    }
}

TEST_F(TarnEventTest, TraceFollowsTheCategorysSwitch)
{
    // The rule has to be in force before the event is built. The constructor's true asks for a
    // trace, but the disabled category drops it.
    QLoggingCategory::setFilterRules(QStringLiteral("app_d.debug=false"));
    tarntest::LogCapture capture;
    const TarnEvent event(LoginOk, 1, true);
    EXPECT_TRUE(capture.lines().isEmpty());
}

// eventTest is what the machine calls; the probe makes it reachable.
class ProbeTransition : public TarnTransition
{
public:
    using TarnTransition::TarnTransition;
    using TarnTransition::eventTest;
};

TEST(TarnTransitionTest, AcceptsOnlyItsNameWithSelectorOne)
{
    struct Case
    {
        const char *what;
        std::function<QEvent *()> make;
        bool accepted;
    };
    // The selector is a quint8, which bounds the rows below: 0 and 2 are the neighbours of the
    // accepted 1, and 255 is the largest value.
    const auto named = [](const QString &name, quint8 value) { return new TarnEvent(name, value, false); };
    const Case cases[] = {
        {"match", [&] { return named(SelectNwDone, 1); }, true},
        {"match carrying an address", [&] {
             // Acceptance must not depend on the address an event carries.
             auto *event = named(SelectNwDone, 1);
             event->_ipAddr = QStringLiteral("127.0.0.7");
             return event;
         }, true},
        {"machine's own event", [] { return new QEvent(QEvent::None); }, false},
        {"other user type", [] { return new QEvent(QEvent::Type(QEvent::User + 1)); }, false},
        {"other name", [&] { return named(SettingsEmpty, 1); }, false},
        {"name in other case", [&] { return named(SelectNwDone.toLower(), 1); }, false},
        {"name prefix", [&] { return named(SelectNwDone.left(6), 1); }, false},
        {"selector 0", [&] { return named(SelectNwDone, 0); }, false},
        {"selector 2", [&] { return named(SelectNwDone, 2); }, false},
        {"selector 255", [&] { return named(SelectNwDone, 255); }, false},
    };
    ProbeTransition transition(SelectNwDone);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The event is never posted to a machine, which would take ownership of it, so the row
        // deletes it after the direct call.
        std::unique_ptr<QEvent> event(c.make());
        EXPECT_EQ(transition.eventTest(event.get()), c.accepted);
    }
}

TEST(TarnTransitionTest, AddTransLeavesTheTransitionToItsSource)
{
    // As the QObject parent of both transitions, source deletes them when it goes out of scope;
    // the test frees nothing itself.
    QState source;
    QState target;
    addTrans(&source, &target, Logout);
    addTrans(&source, nullptr, LogoutUser);

    const auto transitions = source.transitions();
    ASSERT_EQ(transitions.size(), 2);
    const auto *withTarget = dynamic_cast<TarnTransition *>(transitions[0]);
    const auto *targetless = dynamic_cast<TarnTransition *>(transitions[1]);
    // dynamic_cast yields null for any other transition class, so stopping here keeps the
    // dereferences below valid.
    ASSERT_TRUE(withTarget && targetless);
    EXPECT_EQ(withTarget->_name, Logout);
    EXPECT_EQ(withTarget->targetState(), &target);
    EXPECT_EQ(targetless->_name, LogoutUser);
    EXPECT_EQ(targetless->targetState(), nullptr);
    for (const TarnTransition *t : {withTarget, targetless}) {
        EXPECT_EQ(t->_selector, 1);
        EXPECT_EQ(t->parent(), &source);
    }
}

} // namespace
