#include "Runtime/BaseClasses/BehaviourManager.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/BehaviourTestClasses.h"

namespace
{
// Behaviours on game objects of their own; passes report the members they called.
class Scene
{
public:
    TestBehaviour* Join(const std::string& name, int32_t orderKey, bool enabled = true)
    {
        GameObject* go = maker.MakeGameObject(name.c_str());
        TestBehaviour* behaviour = maker.Make<TestBehaviour>();
        behaviour->name = name;
        behaviour->orderKey = orderKey;
        behaviour->SetEnabled(enabled);
        go->AddComponentInternal(behaviour); // awakes it: it joins when enabled
        members[name] = behaviour;
        return behaviour;
    }

    // "A B C": the members one pass of `manager` called, by the event prefix it records.
    std::string Pass(BaseBehaviourManager& manager, const std::string& prefix = "update ")
    {
        TestEventLog().clear();
        manager.Update();
        std::string called;
        for (const std::string& event : TestEventLog())
            if (event.rfind(prefix, 0) == 0)
                called += (called.empty() ? "" : " ") + event.substr(prefix.size());
        return called;
    }

    HierarchyScope hierarchy;
    ObjectMaker maker;
    std::map<std::string, TestBehaviour*> members;
};

TEST(BehaviourManager, KeysRunInAscendingOrderAndMembersInJoinOrder)
{
    Scene scene;
    scene.Join("late", 100);
    scene.Join("early", -100);
    scene.Join("first", 0);
    scene.Join("second", 0);
    EXPECT_EQ(scene.Pass(GetBehaviourManager()), "early first second late");
    EXPECT_EQ(scene.Pass(GetBehaviourManager()), "early first second late");
}

TEST(BehaviourManager, EachManagerCallsItsOwnOperation)
{
    Scene scene;
    scene.Join("A", 0);
    scene.Join("B", -5);
    EXPECT_EQ(scene.Pass(GetFixedBehaviourManager(), "fixed "), "B A");
    EXPECT_EQ(scene.Pass(GetLateBehaviourManager(), "late "), "B A");
    EXPECT_EQ(scene.Pass(GetFixedBehaviourManager(), "update "), "");
    EXPECT_EQ(scene.Pass(GetUpdateManager()), ""); // nothing joins it
}

// A (key 0), B (key 0) and C (key 100) are members; in the first pass A does something to the
// lists. Each member is called at most once per pass and newcomers wait for the next pass.
TEST(BehaviourManager, PassesSurviveCallbacksThatChangeTheLists)
{
    const struct
    {
        const char* title;
        std::function<void(Scene&)> action;
        const char* firstPass;
        const char* secondPass;
    } kCases[] = {
        {"a member disabling itself", [](Scene& s) { s.members["A"]->SetEnabled(false); }, "A B C", "B C"},
        {"a member disabling the next", [](Scene& s) { s.members["B"]->SetEnabled(false); }, "A C", "A C"},
        {"a member disabling one of a later key", [](Scene& s) { s.members["C"]->SetEnabled(false); }, "A B", "A B"},
        {"a member deactivating the next one's game object",
         [](Scene& s) { s.members["B"]->GetGameObjectPtr()->SetActive(false); }, "A C", "A C"},
        {"a member destroying the next",
         [](Scene& s) {
             TestBehaviour* b = s.members["B"];
             GameObject* go = b->GetGameObjectPtr();
             go->RemoveComponentAtIndex(go->GetComponentIndex(b));
             Object::Destroy(b);
         },
         "A C", "A C"},
        {"a member enabling one of an earlier key", [](Scene& s) { s.members["D"]->SetEnabled(true); }, "A B C",
         "D A B C"},
        {"a member adding a new behaviour", [](Scene& s) { s.Join("E", 0); }, "A B C", "A B E C"},
        {"a member leaving and joining again",
         [](Scene& s) {
             s.members["A"]->SetEnabled(false);
             s.members["A"]->SetEnabled(true);
         },
         "A B C", "B A C"},
    };
    for (const auto& c : kCases)
    {
        Scene scene;
        TestBehaviour* a = scene.Join("A", 0);
        scene.Join("B", 0);
        scene.Join("C", 100);
        scene.Join("D", -100, false);
        bool done = false;
        a->onUpdate = [&] {
            if (!done)
                c.action(scene);
            done = true;
        };
        EXPECT_EQ(scene.Pass(GetBehaviourManager()), c.firstPass) << c.title;
        EXPECT_EQ(scene.Pass(GetBehaviourManager()), c.secondPass) << c.title;
    }
}

TEST(BehaviourManager, AppendingMovesANodeFromAnyListToThePendingTail)
{
    BehaviourManager manager;
    BehaviourListNode first;
    BehaviourListNode second;
    BehaviourList* pendingZero = manager.AppendBehaviour(first, 0);
    manager.AppendBehaviour(second, 0);
    ASSERT_EQ(pendingZero->first(), &first);
    BehaviourList* pendingFive = manager.AppendBehaviour(first, 5);
    EXPECT_NE(pendingFive, pendingZero);
    EXPECT_EQ(pendingZero->first(), &second);
    EXPECT_EQ(pendingZero->first()->next(), pendingZero->end());
    EXPECT_EQ(pendingFive->first(), &first);
    EXPECT_EQ(manager.AppendBehaviour(second, 0), pendingZero); // the key's lists live on
}

TEST(BehaviourManager, DestroyingAManagerLeavesItsMembersUnlinked)
{
    BehaviourListNode member;
    {
        BehaviourManager manager;
        manager.AppendBehaviour(member, 3);
        ASSERT_TRUE(member.IsInList());
    }
    EXPECT_FALSE(member.IsInList());
    member.RemoveFromList(); // touches nothing freed
}

TEST(BehaviourManager, SplicingKeepsOrderAndEmptiesTheSource)
{
    BehaviourList target;
    BehaviourList source;
    BehaviourListNode a, b, c;
    target.push_back(a);
    source.push_back(b);
    source.push_back(c);
    target.splice_back(source);
    EXPECT_TRUE(source.empty());
    std::vector<BehaviourListNode*> order;
    for (BehaviourListNode* n = target.first(); n != target.end(); n = n->next())
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<BehaviourListNode*>{&a, &b, &c}));
    b.RemoveFromList();
    EXPECT_EQ(a.next(), &c);
    EXPECT_EQ(c.prev(), &a);
}
}
