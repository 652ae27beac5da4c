#include "Runtime/BaseClasses/Component.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
TEST(Component, NameIsTheGameObjectsWhenAttachedElseTheClassName)
{
    ObjectMaker maker;
    PlainComponent* component = maker.Make<PlainComponent>();
    EXPECT_STREQ(component->GetName(), "PlainComponent");
    component->SetName("ignored while detached");
    EXPECT_STREQ(component->GetName(), "PlainComponent");

    GameObject* go = maker.Make<GameObject>();
    go->SetName("Ship");
    go->AddComponentInternal(component);
    EXPECT_STREQ(component->GetName(), "Ship");
    component->SetName("Boat");
    EXPECT_STREQ(go->GetName(), "Boat");
}

TEST(Component, SetEnabledIsRefusedWithAWarning)
{
    ObjectMaker maker;
    PlainComponent* component = maker.Make<PlainComponent>();
    LogCapture log;
    component->SetEnabled(false);
    EXPECT_TRUE(component->GetEnabled());
    EXPECT_FALSE(component->HasEnabledProperty());
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_EQ(log.callbacks[0].message,
              "Component of class 'PlainComponent' does not support SetEnabled calls. Do not call SetEnabled on this "
              "class.");
    EXPECT_EQ(log.callbacks[0].type, kLogTypeWarning);
}

TEST(Component, CheckConsistencyAppendsAComponentItsGameObjectLacks)
{
    ObjectMaker maker;
    GameObject* go = maker.Make<GameObject>();
    PlainComponent* listed = maker.Make<PlainComponent>();
    go->AddComponentInternal(listed);
    PlainComponent* stray = maker.Make<PlainComponent>();
    stray->SetGameObjectInternal(go); // as loaded: it names the game object, the list lacks it

    LogCapture log;
    listed->CheckConsistency(); // listed: nothing to fix
    EXPECT_TRUE(log.callbacks.empty());
    stray->CheckConsistency();
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_EQ(log.callbacks[0].message,
              "CheckConsistency: GameObject does not reference component PlainComponent. Fixing.");
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(&go->GetComponentAtIndex(1), stray);
}

TEST(Component, TransferHoldsOnlyTheGameObjectLinkAndSkipsIt)
{
    ObjectMaker maker;
    PlainComponent* component = maker.Make<PlainComponent>();
    RecordingTransfer write;
    component->Transfer(write);
    EXPECT_EQ(write.fields, (std::vector<std::string>{"m_GameObject flags 65"}));

    RecordingTransfer skip;
    skip.flags = Component::kTransferSkipHierarchyLinks;
    component->Transfer(skip);
    EXPECT_TRUE(skip.fields.empty());
}

TEST(Component, ReachabilityReportsTheGameObjectOrZero)
{
    ObjectMaker maker;
    PlainComponent* component = maker.Make<PlainComponent>();
    GameObject* go = maker.Make<GameObject>();
    dynamic_array<int32_t> reachable(kMemTempAlloc);
    component->MarkGameObjectReachable(reachable);
    go->AddComponentInternal(component);
    component->MarkGameObjectReachable(reachable);
    go->MarkComponentsReachable(reachable);
    ASSERT_EQ(reachable.size(), 3u);
    EXPECT_EQ(reachable[0], 0);
    EXPECT_EQ(reachable[1], go->GetInstanceID());
    EXPECT_EQ(reachable[2], component->GetInstanceID());
}
}
