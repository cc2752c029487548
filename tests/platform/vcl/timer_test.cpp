// The timer: it runs only when enabled, with an interval and a handler, whatever order they are set in.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Lets messages run until the condition holds or the time is up.
bool RunUntil(const std::function<bool()> &Done, int Ms = 1000) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

// Lets messages run for a while (to see that nothing fires).
void RunFor(int Ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct OrderCase {
    const char *Name;
    std::vector<char> Steps; // 'i' interval, 'e' enabled, 'h' handler
};

TEST(Timer, StartsOnceEnabledWithIntervalAndHandlerInAnyOrder) {
    const OrderCase cases[] = {
        {"interval, enabled, handler", {'i', 'e', 'h'}},
        {"interval, handler", {'i', 'h'}},
        {"enabled, handler", {'e', 'h'}},
        {"handler, interval", {'h', 'i'}},
        {"handler, enabled, interval", {'h', 'e', 'i'}},
        {"only a handler", {'h'}},
    };
    for (const OrderCase &c : cases) {
        TTimer timer(nullptr);
        int ticks = 0;
        for (char s : c.Steps) {
            if (s == 'i')
                timer.SetInterval(15);
            else if (s == 'e')
                timer.SetEnabled(true);
            else
                timer.SetOnTimer([&ticks](TObject *) { ++ticks; });
        }
        // The default interval is a second: give the "only a handler" row time enough.
        EXPECT_TRUE(RunUntil([&] { return ticks >= 1; }, 2500)) << c.Name;
    }
}

TEST(Timer, DoesNotRunWithoutHandlerOrWhenDisabledOrWithZeroInterval) {
    int ticks = 0;
    TTimer noHandler(nullptr);
    noHandler.SetInterval(10);
    TTimer disabled(nullptr);
    disabled.SetInterval(10);
    disabled.SetEnabled(false);
    disabled.SetOnTimer([&ticks](TObject *) { ++ticks; });
    TTimer zero(nullptr);
    zero.SetOnTimer([&ticks](TObject *) { ++ticks; });
    zero.SetInterval(0);
    // A handler cleared while running stops the timer.
    TTimer cleared(nullptr);
    cleared.SetInterval(10);
    cleared.SetOnTimer([&ticks](TObject *) { ++ticks; });
    cleared.SetOnTimer(TNotifyEvent());
    RunFor(150);
    EXPECT_EQ(ticks, 0);
    // Enabling the disabled one with its handler already there starts it.
    disabled.SetEnabled(true);
    EXPECT_TRUE(RunUntil([&] { return ticks >= 1; }));
}

TEST(Timer, AHandlerThatClearsItselfStopsTheTimerSafely) {
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int ticks = 0;
    // The lambda's captures live in the event: clearing it from inside must not pull them away mid-call.
    auto counter = std::make_shared<int>(0);
    timer.SetOnTimer([&timer, &ticks, counter](TObject *) {
        timer.SetOnTimer(TNotifyEvent());
        ++*counter;
        ++ticks;
    });
    EXPECT_TRUE(RunUntil([&] { return ticks >= 1; }));
    RunFor(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(*counter, 1);
    EXPECT_FALSE(timer.OnTimer().Assigned());
}

TEST(Timer, OnTimerSetThroughItsPropertyStartsTheTimer) {
    // The form reader and the script engine set events through the property, not the field.
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int ticks = 0;
    TNotifyEvent handler([&ticks](TObject *) { ++ticks; });
    SetMethodProp(&timer, QStringLiteral("OnTimer"), handler.Method());
    EXPECT_TRUE(RunUntil([&] { return ticks >= 1; }));
    EXPECT_EQ(GetMethodProp(&timer, QStringLiteral("OnTimer")).Code, handler.Method().Code);
}

} // namespace
