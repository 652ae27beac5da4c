#include "Kits/SystemShell/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using plat::Notification;
using plat::NotificationCenter;
using plat::ObserverToken;

TEST(NotificationCenter, NameAndObjectFilters)
{
    int senderA = 0;
    int senderB = 0;
    const struct
    {
        const char* name;
        const char* observedName; // "" = every name
        const void* observedObject;
        const char* postedName;
        const void* postedObject;
        bool called;
    } cases[] = {
        {"name and object match", "Ping", &senderA, "Ping", &senderA, true},
        {"other sender", "Ping", &senderA, "Ping", &senderB, false},
        {"no sender posted", "Ping", &senderA, "Ping", nullptr, false},
        {"any sender", "Ping", nullptr, "Ping", &senderB, true},
        {"other name", "Ping", nullptr, "Pong", nullptr, false},
        {"any name, filtered sender", "", &senderB, "Pong", &senderB, true},
        {"any name, other sender", "", &senderB, "Pong", &senderA, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NotificationCenter center;
        bool called = false;
        center.addObserver(this, c.observedName, c.observedObject, [&](const Notification& note) {
            called = true;
            EXPECT_EQ(note.name, c.postedName);
            EXPECT_EQ(note.object, c.postedObject);
        });
        center.post(c.postedName, c.postedObject);
        EXPECT_EQ(called, c.called);
    }
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalledAfterwards)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    int second = 0;
    center.addObserver(this, "Event", nullptr, [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(&second);
    });
    center.addObserver(&second, "Event", nullptr, [&](const Notification&) { calls.push_back("second"); });
    center.post("Event", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(NotificationCenter, ObserverAddedDuringAPostWaitsForTheNextPost)
{
    NotificationCenter center;
    int added = 0;
    bool addedOnce = false;
    center.addObserver(this, "Event", nullptr, [&](const Notification&) {
        if (!addedOnce)
            center.addObserverForName("Event", nullptr, [&](const Notification&) { ++added; });
        addedOnce = true;
    });
    center.post("Event", nullptr);
    EXPECT_EQ(added, 0);
    center.post("Event", nullptr);
    EXPECT_EQ(added, 1);
}

TEST(NotificationCenter, ObserversMayPost)
{
    NotificationCenter center;
    std::vector<std::string> order;
    center.addObserver(this, "Outer", nullptr, [&](const Notification&) {
        order.push_back("outer begins");
        center.post("Inner", nullptr, plat::Value::dictionary({{"depth", plat::Value::numberWithInt(2)}}));
        order.push_back("outer ends");
    });
    center.addObserver(this, "Inner", nullptr, [&](const Notification& note) {
        order.push_back("inner " + note.userInfo.objectForKey("depth")->description());
    });
    center.post("Outer", nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "inner 2", "outer ends"}));
}

TEST(NotificationCenter, RemovalByTokenObserverNameAndObject)
{
    NotificationCenter center;
    int sender = 0;
    int calls = 0;
    auto count = [&](const Notification&) { ++calls; };
    ObserverToken token = center.addObserverForName("A", nullptr, count);
    center.addObserver(this, "A", &sender, count);
    center.addObserver(this, "B", nullptr, count);
    EXPECT_EQ(center.observerCount(), 3u);
    center.removeObserver(token);
    center.removeObserver(this, "A", &sender);
    EXPECT_EQ(center.observerCount(), 1u);
    center.post("A", &sender);
    EXPECT_EQ(calls, 0);
    center.removeObserver(this);
    center.post("B", nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center.observerCount(), 0u);
}
