// The handler lists things raise when they change: order, removal while raising, stray ids.
#include "platform/base/signal.h"

#include <gtest/gtest.h>

#include <string>

// Subscribes handlers that append to one string, so that a single comparison shows who was called,
// in what order and with which value, even when a handler changes the list it is being called
// from.
TEST(SignalTest, HandlersHearInOrderAndChangesDuringARaiseCountFromTheNext) {
    Signal<int> signal;
    std::string heard;
    // Declared first and captured by reference, because the id is known only after Subscribe
    // returns, while the handler reads it later, during the raise.
    int second = 0;
    signal.Subscribe([&](int v) { heard += "a" + std::to_string(v); });
    second = signal.Subscribe([&](int v) {
        heard += "b" + std::to_string(v);
        signal.Unsubscribe(second);  // removes itself
        signal.Subscribe([&](int w) { heard += "c" + std::to_string(w); });
    });
    signal.Raise(1);
    EXPECT_EQ(heard, "a1b1");
    heard.clear();
    signal.Raise(2);
    EXPECT_EQ(heard, "a2c2");
}

TEST(SignalTest, UnknownAndRepeatedIdsChangeNothing) {
    Signal<> signal;
    int calls = 0;
    const int id = signal.Subscribe([&] { ++calls; });
    // Ids are above 0, which leaves 0 as an id no handler holds.
    EXPECT_GT(id, 0);
    signal.Unsubscribe(0);
    signal.Unsubscribe(id + 100);
    signal.Raise();
    EXPECT_EQ(calls, 1);
    signal.Unsubscribe(id);
    signal.Unsubscribe(id);
    signal.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(signal.Empty());
}
