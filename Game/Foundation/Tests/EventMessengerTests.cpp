// The event messenger: order of callbacks, pruning, signature checks, requirement modes and
// callbacks that change the table while a broadcast runs.
#include <gtest/gtest.h>

#include <string>

#include "Game/Foundation/EventMessenger.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "scriptrt/String.h"

using namespace Game;
using FoundationTest::RaisedBy;
using FoundationTest::RaisedClass;

namespace
{
// What the callbacks did, in order.
std::string g_Trace;

Ref<String> Name(const std::string& text)
{
    return String::FromUTF8(text);
}

Ref<MessengerCallback> Tracer(char mark)
{
    struct Closure
    {
        char mark;
        void operator()() const { g_Trace += mark; }
    };
    return scriptrt::Lambda(Closure{mark});
}

class EventMessengerTest : public testing::Test
{
protected:
    void SetUp() override { g_Trace.clear(); }
    bool Listed(const char* name) { return EventMessengerTable::S().table->ContainsKey(Name(name)); }
};
} // namespace

TEST_F(EventMessengerTest, CallbacksRunInAddedOrderAndTheLastRemovalPrunesTheEntry)
{
    Ref<MessengerCallback> a = Tracer('a'), b = Tracer('b');
    EventMessenger::AddListener(Name("Order"), a);
    EventMessenger::AddListener(Name("Order"), b);
    EventMessenger::Broadcast(Name("Order"), ListenerRequirement::Required);
    EXPECT_EQ(g_Trace, "ab");

    EventMessenger::RemoveListener(Name("Order"), a);
    EventMessenger::Broadcast(Name("Order"));
    EXPECT_EQ(g_Trace, "abb");
    EXPECT_TRUE(Listed("Order"));

    EventMessenger::RemoveListener(Name("Order"), b);
    EXPECT_FALSE(Listed("Order"));
    EXPECT_EQ(RaisedClass([] { EventMessenger::Broadcast(Name("Order")); }), "Game.MessengerBroadcastException");
    EXPECT_EQ(RaisedBy([] { EventMessenger::Broadcast(Name("Order"), ListenerRequirement::Optional); }), "");
    EXPECT_EQ(g_Trace, "abb");
}

TEST_F(EventMessengerTest, AWrongSignatureIsRefusedAndTheOldEntryStays)
{
    EventMessenger::AddListener(Name("Signature"), Tracer('x'));
    const std::string raised = RaisedBy([] {
        EventMessenger1<int32_t>::AddListener(Name("Signature"), scriptrt::Lambda([](int32_t) { g_Trace += '!'; }));
    });
    EXPECT_EQ(raised.rfind("Game.MessengerListenerException: ", 0), 0u) << raised;
    // The message names the event and both signatures.
    EXPECT_NE(raised.find("Signature"), std::string::npos);
    EXPECT_NE(raised.find("MessengerCallback`1"), std::string::npos);
    EventMessenger::Broadcast(Name("Signature"));
    EXPECT_EQ(g_Trace, "x");

    // A one-argument broadcast to the no-argument entry, and the other way round.
    EXPECT_EQ(RaisedClass([] { EventMessenger1<Ref<String>>::Broadcast(Name("Signature"), "Harbour"_s); }),
              "Game.MessengerBroadcastException");
    EXPECT_EQ(RaisedClass([] {
                  EventMessenger1<Ref<String>>::RemoveListener(Name("Signature"), scriptrt::Lambda([](Ref<String>) {}));
              }),
              "Game.MessengerListenerException");
}

TEST_F(EventMessengerTest, IntegerAndTextArgumentsShareOneEntryPerName)
{
    EventMessenger1<int32_t>::AddListener(Name("Shared"),
                                          scriptrt::Lambda([](int32_t v) { g_Trace += std::to_string(v); }));
    EXPECT_EQ(RaisedClass([] {
                  EventMessenger1<Ref<String>>::AddListener(
                      Name("Shared"), scriptrt::Lambda([](Ref<String> s) { g_Trace += s->ToUTF8(); }));
              }),
              "Game.MessengerListenerException");
    EventMessenger1<int32_t>::Broadcast(Name("Shared"), 7);
    EXPECT_EQ(RaisedClass([] { EventMessenger1<Ref<String>>::Broadcast(Name("Shared"), "seven"_s); }),
              "Game.MessengerBroadcastException");
    EXPECT_EQ(g_Trace, "7");
}

TEST_F(EventMessengerTest, TwoAndThreeArgumentFormsCarryTheirArguments)
{
    EventMessenger2<int32_t, float>::AddListener(
        Name("Two"), scriptrt::Lambda([](int32_t a, float b) { g_Trace += std::to_string(a + int(b)); }));
    EventMessenger3<Ref<String>, int32_t, bool>::AddListener(
        Name("Three"), scriptrt::Lambda([](Ref<String> s, int32_t n, bool f) {
            g_Trace += s->ToUTF8() + std::to_string(n) + (f ? "T" : "F");
        }));
    EventMessenger2<int32_t, float>::Broadcast(Name("Two"), 2, 3.0f);
    EventMessenger3<Ref<String>, int32_t, bool>::Broadcast(Name("Three"), "s"_s, 4, true,
                                                           ListenerRequirement::Optional);
    EXPECT_EQ(g_Trace, "5s4T");
    // The same argument types in another order are another signature.
    EXPECT_EQ(RaisedClass([] { EventMessenger2<float, int32_t>::Broadcast(Name("Two"), 1.0f, 1); }),
              "Game.MessengerBroadcastException");
}

TEST_F(EventMessengerTest, RemovalsAndFailures)
{
    // (what is done, the exception class it raises)
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    };
    const Case cases[] = {
        {"remove from an unknown name", [] { EventMessenger::RemoveListener(Name("NeverAdded"), Tracer('n')); },
         "Game.MessengerListenerException"},
        {"required broadcast nobody hears", [] { EventMessenger::Broadcast(Name("NeverAdded")); },
         "Game.MessengerBroadcastException"},
        {"optional broadcast nobody hears",
         [] { EventMessenger::Broadcast(Name("NeverAdded"), ListenerRequirement::Optional); }, ""},
        {"null name", [] { EventMessenger::AddListener(nullptr, Tracer('n')); }, "System.ArgumentNullException"},
        {"null name broadcast", [] { EventMessenger::Broadcast(nullptr, ListenerRequirement::Optional); },
         "System.ArgumentNullException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedClass(c.call), c.raised) << c.what;

    // Removing a callback that was never added, with the right signature, changes nothing.
    EventMessenger::AddListener(Name("Keep"), Tracer('k'));
    EXPECT_EQ(RaisedBy([] { EventMessenger::RemoveListener(Name("Keep"), Tracer('z')); }), "");
    EventMessenger::Broadcast(Name("Keep"));
    EXPECT_EQ(g_Trace, "k");

    // A null handler on an existing entry is the null-reference error, and the entry stays.
    EXPECT_EQ(RaisedClass([] { EventMessenger::AddListener(Name("Keep"), nullptr); }), "System.NullReferenceException");
    EventMessenger::Broadcast(Name("Keep"));
    EXPECT_EQ(g_Trace, "kk");
}

TEST_F(EventMessengerTest, AVeryLongNameIsAnOrdinaryKey)
{
    const Ref<String> longName = Name(std::string(100000, 'e'));
    const Ref<String> almost = Name(std::string(99999, 'e') + "f");
    const Ref<MessengerCallback> listener = Tracer('L');
    EventMessenger::AddListener(longName, listener);
    EventMessenger::Broadcast(longName);
    EXPECT_EQ(RaisedClass([&] { EventMessenger::Broadcast(almost); }), "Game.MessengerBroadcastException");
    EventMessenger::RemoveListener(longName, listener);
    EXPECT_FALSE(EventMessengerTable::S().table->ContainsKey(longName));
    EXPECT_EQ(g_Trace, "L");
}

namespace
{
Ref<MessengerCallback> g_SelfRemover;
void RemoveSelf()
{
    g_Trace += 's';
    EventMessenger::RemoveListener("SelfRemoving"_s, g_SelfRemover);
}
} // namespace

TEST_F(EventMessengerTest, ACallbackRemovingItselfDoesNotCutTheBroadcastShort)
{
    g_SelfRemover = scriptrt::Bind<&RemoveSelf>();
    EventMessenger::AddListener(Name("SelfRemoving"), Tracer('1'));
    EventMessenger::AddListener(Name("SelfRemoving"), g_SelfRemover);
    EventMessenger::AddListener(Name("SelfRemoving"), Tracer('3'));
    EventMessenger::Broadcast(Name("SelfRemoving"));
    EXPECT_EQ(g_Trace, "1s3");
    EventMessenger::Broadcast(Name("SelfRemoving"));
    EXPECT_EQ(g_Trace, "1s313");
    g_SelfRemover = nullptr;
}

TEST_F(EventMessengerTest, AThrowingCallbackSkipsTheRestAndReachesTheBroadcaster)
{
    EventMessenger::AddListener(Name("Throwing"), Tracer('a'));
    EventMessenger::AddListener(
        Name("Throwing"), scriptrt::Lambda([] { scriptrt::Throw(System::InvalidOperationException::New("sunk"_s)); }));
    EventMessenger::AddListener(Name("Throwing"), Tracer('c'));
    EXPECT_EQ(RaisedBy([] { EventMessenger::Broadcast(Name("Throwing")); }), "System.InvalidOperationException: sunk");
    EXPECT_EQ(g_Trace, "a");
}

TEST_F(EventMessengerTest, RepeatedBroadcastsOfOneNameSeeEveryChangeOfTheTable)
{
    // One name object broadcast again and again, as callers do with a literal, with changes between.
    const Ref<String> name = Name("Repeated");
    const Ref<String> sameText = Name("Repeated");
    Ref<MessengerCallback> a = Tracer('a'), b = Tracer('b');
    EXPECT_EQ(RaisedClass([&] { EventMessenger::Broadcast(name); }), "Game.MessengerBroadcastException");
    EventMessenger::AddListener(name, a);
    EventMessenger::Broadcast(name);
    EventMessenger::Broadcast(name);
    EventMessenger::AddListener(sameText, b);
    EventMessenger::Broadcast(name);
    EventMessenger::RemoveListener(sameText, a);
    EventMessenger::Broadcast(name);
    EventMessenger::RemoveListener(name, b);
    EXPECT_EQ(RaisedClass([&] { EventMessenger::Broadcast(name); }), "Game.MessengerBroadcastException");
    EventMessenger::Broadcast(name, ListenerRequirement::Optional);
    EventMessenger1<int32_t>::AddListener(name, scriptrt::Lambda([](int32_t) { g_Trace += '1'; }));
    EXPECT_EQ(RaisedClass([&] { EventMessenger::Broadcast(name); }), "Game.MessengerBroadcastException");
    EventMessenger1<int32_t>::Broadcast(sameText, 3);
    EXPECT_EQ(g_Trace, "aaabb1");
}
