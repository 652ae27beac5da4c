#include "Runtime/BaseClasses/EventManager.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/TestObjects.h"

namespace
{
// Listeners whose callback logs its name and, during the first walk only, does one thing to
// the list: remove itself, remove another listener, add another listener, or destroy the sender.
struct Listener
{
    std::string name;
    std::string action; // "", "remove-self", "remove:<name>", "add:<name>", "destroy-sender"
};

class EventListHarness
{
public:
    EventListHarness()
    {
        object = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
        nodesAtStart = GetEventManager().GetLiveNodeCount();
        s_Harness = this;
    }

    ~EventListHarness()
    {
        Object::Destroy(object);
        EXPECT_EQ(GetEventManager().GetLiveNodeCount(), nodesAtStart) << "event nodes leaked";
        s_Harness = nullptr;
    }

    // Builds the list so that it is called in the given order.
    void Attach(const std::vector<Listener>& inCallOrder)
    {
        for (const Listener& listener : inCallOrder)
            listeners[listener.name] = listener;
        for (size_t i = inCallOrder.size(); i-- > 0;)
            GetEventManager().AddEvent(*object, &Callback, &listeners[inCallOrder[i].name]);
    }

    std::vector<std::string> Invoke(int32_t kind)
    {
        calls.clear();
        GetEventManager().InvokeEvent(*object, kind);
        return calls;
    }

    static void Callback(void* userData, Object* sender, int32_t kind)
    {
        EventListHarness& self = *s_Harness;
        Listener& listener = *static_cast<Listener*>(userData);
        self.calls.push_back(listener.name + (kind == kWillDestroyEvent ? "(destroyed)" : ""));
        if (!self.actionsEnabled || kind == kWillDestroyEvent)
            return;
        const std::string& action = listener.action;
        if (action == "remove-self")
            GetEventManager().RemoveEvent(*sender, &Callback, &listener);
        else if (action.rfind("remove:", 0) == 0)
            GetEventManager().RemoveEvent(*sender, &Callback, &self.listeners[action.substr(7)]);
        else if (action.rfind("add:", 0) == 0)
        {
            Listener& added = self.listeners[action.substr(4)];
            added.name = action.substr(4);
            GetEventManager().AddEvent(*sender, &Callback, &added);
        }
        else if (action == "destroy-sender")
        {
            Object::Destroy(sender);
            self.object = nullptr;
        }
    }

    static EventListHarness* s_Harness;
    Object* object = nullptr;
    size_t nodesAtStart = 0;
    std::map<std::string, Listener> listeners;
    std::vector<std::string> calls;
    bool actionsEnabled = true;
};

EventListHarness* EventListHarness::s_Harness = nullptr;

TEST(EventManager, CallbacksChangingTheListDuringTheWalk)
{
    EventListHarness h;
    struct Case
    {
        const char* what;
        std::vector<Listener> list; // in call order
        std::vector<std::string> firstWalk;
        std::vector<std::string> secondWalk;
        size_t nodesAfterFirstWalk;
    };
    const std::vector<Case> cases = {
        {"removes itself", {{"a", "remove-self"}, {"b", ""}, {"c", ""}}, {"a", "b", "c"}, {"b", "c"}, 2},
        {"removes a later node", {{"a", "remove:c"}, {"b", ""}, {"c", ""}}, {"a", "b"}, {"a", "b"}, 2},
        {"removes an earlier node", {{"a", ""}, {"b", "remove:a"}}, {"a", "b"}, {"b"}, 1},
        {"removes the last node", {{"a", ""}, {"b", "remove:c"}, {"c", ""}}, {"a", "b"}, {"a", "b"}, 2},
        {"adds a node", {{"a", "add:d"}, {"b", ""}}, {"a", "b"}, {"d", "a", "b"}, 3},
        {"removes a later node and adds one",
         {{"a", "remove:b"}, {"b", ""}, {"c", "add:e"}},
         {"a", "c"},
         {"e", "a", "c"},
         3},
    };
    for (const Case& c : cases)
    {
        h.listeners.clear();
        h.Attach(c.list);
        h.actionsEnabled = true;
        EXPECT_EQ(h.Invoke(kBecameVisibleEvent), c.firstWalk) << c.what;
        EXPECT_EQ(GetEventManager().GetLiveNodeCount() - h.nodesAtStart, c.nodesAfterFirstWalk) << c.what;
        h.actionsEnabled = false;
        EXPECT_EQ(h.Invoke(kBecameInvisibleEvent), c.secondWalk) << c.what;
        GetEventManager().RemoveAllEvents(*h.object);
        EXPECT_FALSE(h.object->HasEvents());
        EXPECT_EQ(GetEventManager().GetLiveNodeCount(), h.nodesAtStart) << c.what;
    }
}

TEST(EventManager, LongListsAreWalkedTheSameWay)
{
    EventListHarness h;
    // More nodes than the walk keeps on its stack; the first removes the last.
    std::vector<Listener> list;
    for (int i = 0; i < 40; ++i)
        list.push_back({"n" + std::to_string(i), ""});
    list[0].action = "remove:n39";
    h.Attach(list);
    const std::vector<std::string> called = h.Invoke(kBecameVisibleEvent);
    ASSERT_EQ(called.size(), 39u);
    EXPECT_EQ(called.back(), "n38");
    EXPECT_EQ(GetEventManager().GetLiveNodeCount() - h.nodesAtStart, 39u);
}

TEST(EventManager, DuplicatesAreAllowedAndRemovedOneAtATime)
{
    EventListHarness h;
    Listener listener = {"a", ""};
    GetEventManager().AddEvent(*h.object, &EventListHarness::Callback, &listener);
    GetEventManager().AddEvent(*h.object, &EventListHarness::Callback, &listener);
    GetEventManager().RemoveEvent(*h.object, &EventListHarness::Callback, &listener);
    EXPECT_TRUE(GetEventManager().HasEvent(*h.object, &EventListHarness::Callback, &listener));
    EXPECT_EQ(h.Invoke(kAnimatorEvent), std::vector<std::string>{"a"});
    GetEventManager().RemoveEvent(*h.object, &EventListHarness::Callback, &listener);
    EXPECT_FALSE(GetEventManager().HasEvent(*h.object, &EventListHarness::Callback, &listener));
    GetEventManager().RemoveEvent(*h.object, &EventListHarness::Callback, &listener); // no match: nothing
    EXPECT_TRUE(h.Invoke(kAnimatorEvent).empty());
}

TEST(EventManager, DestroyingTheSenderFromACallback)
{
    EventListHarness h;
    h.Attach({{"a", "destroy-sender"}, {"b", ""}, {"c", ""}});
    // The destroy raises the destroyed event for all three and empties the list; the outer walk
    // then calls nobody else, and every node goes back to the pool.
    const std::vector<std::string> expected = {"a", "a(destroyed)", "b(destroyed)", "c(destroyed)"};
    EXPECT_EQ(h.Invoke(kBecameVisibleEvent), expected);
    EXPECT_EQ(h.object, nullptr);
    EXPECT_EQ(GetEventManager().GetLiveNodeCount(), h.nodesAtStart);
}
}
