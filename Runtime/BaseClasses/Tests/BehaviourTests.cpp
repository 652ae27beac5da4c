#include "Runtime/BaseClasses/Behaviour.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/BehaviourTestClasses.h"

namespace
{
size_t CountEvents(const std::string& event)
{
    return static_cast<size_t>(std::count(TestEventLog().begin(), TestEventLog().end(), event));
}

TestBehaviour* MakeBehaviour(ObjectMaker& maker, const char* name)
{
    TestBehaviour* behaviour = maker.Make<TestBehaviour>();
    behaviour->name = name;
    return behaviour;
}

TEST(Behaviour, IsAnAbstractComponentWithAnEnabledSwitch)
{
    const RTTI* type = TypeManager::Get().ClassIDToRTTI(8);
    ASSERT_EQ(type, TypeOf<Behaviour>());
    EXPECT_STREQ(type->className, "Behaviour");
    EXPECT_STREQ(type->classNamespace, "");
    EXPECT_TRUE(type->isAbstract);
    EXPECT_EQ(type->base, TypeOf<Component>());

    ObjectMaker maker;
    TestBehaviour* behaviour = MakeBehaviour(maker, "A");
    EXPECT_TRUE(behaviour->HasEnabledProperty());
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
}

TEST(Behaviour, JoinsWhenAwakenedOnAnActiveGameObjectAndOnlyOnce)
{
    HierarchyScope hierarchy;
    ObjectMaker maker;
    GameObject* go = maker.MakeGameObject("Ship");
    TestBehaviour* behaviour = MakeBehaviour(maker, "A");
    go->AddComponentInternal(behaviour);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    behaviour->SetEnabled(true);
    behaviour->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(CountEvents("add A"), 1u);

    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(CountEvents("remove A"), 1u);
    behaviour->SetEnabled(true);
    EXPECT_EQ(CountEvents("add A"), 2u);
}

TEST(Behaviour, WithoutAGameObjectTheSwitchIsStoredOnly)
{
    ObjectMaker maker;
    TestBehaviour* behaviour = MakeBehaviour(maker, "A");
    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->GetEnabled());
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    behaviour->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(CountEvents("add A"), 0u);
}

TEST(Behaviour, DisabledBehaviourStaysOutUntilEnabled)
{
    HierarchyScope hierarchy;
    ObjectMaker maker;
    GameObject* go = maker.MakeGameObject("Ship");
    TestBehaviour* behaviour = MakeBehaviour(maker, "A");
    behaviour->SetEnabled(false);
    go->AddComponentInternal(behaviour);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
}

TEST(Behaviour, DeactivationLeavesTheManagersButKeepsTheSwitch)
{
    HierarchyScope hierarchy;
    ObjectMaker maker;
    GameObject* go = maker.MakeGameObject("Ship");
    TestBehaviour* behaviour = MakeBehaviour(maker, "A");
    go->AddComponentInternal(behaviour);

    go->SetActive(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_EQ(CountEvents("remove A"), 1u);
    // Enabling while the game object is inactive stores the switch only.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_FALSE(behaviour->IsAddedToManager());

    go->SetActive(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(CountEvents("add A"), 2u);
    TestEventLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(CountEvents("update A"), 1u);
}

// Records the fields and alignment a transfer is shown.
class FieldTransfer
{
public:
    explicit FieldTransfer(uint32_t flags) : m_Flags(flags) {}
    std::vector<std::string> fields;

    uint32_t GetFlags() const { return m_Flags; }
    template<class T>
    void Transfer(T&, const char* name, uint32_t metaFlags = 0)
    {
        fields.push_back(std::string(name) + " " + std::to_string(sizeof(T)) + " " + std::to_string(metaFlags));
    }
    void Align() { fields.push_back("align"); }

private:
    uint32_t m_Flags;
};

TEST(Behaviour, TransfersTheComponentThenOneByteEnabledAligned)
{
    ObjectMaker maker;
    TestBehaviour* behaviour = MakeBehaviour(maker, "A");
    FieldTransfer plain(0);
    behaviour->Transfer(plain);
    ASSERT_EQ(plain.fields.size(), 3u);
    EXPECT_EQ(plain.fields[0].rfind("m_GameObject ", 0), 0u);
    EXPECT_EQ(plain.fields[1], "m_Enabled 1 257");
    EXPECT_EQ(plain.fields[2], "align");

    FieldTransfer skipLinks(Component::kTransferSkipHierarchyLinks);
    behaviour->Transfer(skipLinks);
    EXPECT_EQ(skipLinks.fields, (std::vector<std::string>{"m_Enabled 1 257", "align"}));
}
}
