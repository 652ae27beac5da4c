#include "Runtime/Persistence/CopySerializedObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/CloneTestClasses.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
class CopySerializedObjectTest : public CloneTestBase
{
};

size_t CountMismatchErrors(const LogCapture& log)
{
    size_t count = 0;
    for (const LogCapture::Callback& entry : log.callbacks)
        if (entry.message.find("Source and Destination Types do not match") != std::string::npos)
            ++count;
    return count;
}
}

TEST_F(CopySerializedObjectTest, TransformTakesTheValuesButKeepsItsParentAndChildren)
{
    Transform* sourceParent = Make("SourceParent");
    Transform* source = Make("Source", sourceParent);
    Make("SourceChild", source);
    source->SetLocalPosition(Vector3f(1, 2, 3));
    source->SetLocalRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    source->SetLocalScale(Vector3f(2, 3, 4));

    Transform* destinationParent = Make("DestinationParent");
    Transform* destination = Make("Destination", destinationParent);
    Transform* destinationChild = Make("DestinationChild", destination);

    ASSERT_TRUE(CopySerializedObject(*source, *destination));
    EXPECT_EQ(destination->GetParent(), destinationParent);
    ASSERT_EQ(destination->GetChildrenCount(), 1);
    EXPECT_EQ(&destination->GetChild(0), destinationChild);
    EXPECT_EQ(source->GetChildrenCount(), 1);
    EXPECT_TRUE(NearlyEqual(destination->GetLocalPosition(), Vector3f(1, 2, 3), 1e-6f));
    EXPECT_TRUE(SameRotation(destination->GetLocalRotation(), source->GetLocalRotation(), 1e-6f));
    EXPECT_TRUE(NearlyEqual(destination->GetLocalScale(), Vector3f(2, 3, 4), 1e-6f));
    EXPECT_TRUE(CheckHierarchyInvariants(*destination->GetHierarchy()));
    EXPECT_TRUE(CheckHierarchyInvariants(*source->GetHierarchy()));
}

TEST_F(CopySerializedObjectTest, ComponentKeepsItsGameObjectAndReferencesStillNameTheSourcesTargets)
{
    Transform* first = Make("First");
    Transform* second = Make("Second");
    ReferenceHolder* source = Holder(first);
    ReferenceHolder* destination = Holder(second);
    TestAsset* asset = Loose<TestAsset>();
    source->m_Value = 42;
    source->m_Label = "ready";
    source->m_Plain = asset;
    source->m_Sibling = first;
    destination->awakeModes.clear();

    ASSERT_TRUE(CopySerializedObject(*source, *destination));
    EXPECT_EQ(destination->GetGameObjectPtr(), second->GetGameObjectPtr());
    EXPECT_EQ(destination->m_Value, 42);
    EXPECT_STREQ(destination->m_Label.c_str(), "ready");
    EXPECT_EQ(destination->m_Plain.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(destination->m_Sibling.Get(), first);
    EXPECT_EQ(destination->awakeModes, std::vector<int32_t>{kAwakeFromLoadDefault});
}

// Refusals log the error once and leave the destination untouched.
TEST_F(CopySerializedObjectTest, DifferentClassesOrInstanceLayoutsAreRefused)
{
    struct Case
    {
        const char* name;
        int32_t sourceFields;
        int32_t destinationFields;
        bool sameClass;
        bool copies;
    };
    const Case cases[] = {
        {"same layout", 2, 2, true, true},
        {"instance layouts differ", 3, 2, true, false},
        {"classes differ", 2, 2, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VariableLayoutObject* source = Loose<VariableLayoutObject>();
        source->fieldCount = c.sourceFields;
        source->m_Values[0] = 7;
        source->m_Values[1] = 8;
        Object* destination = nullptr;
        VariableLayoutObject* layoutDestination = nullptr;
        if (c.sameClass)
        {
            layoutDestination = Loose<VariableLayoutObject>();
            layoutDestination->fieldCount = c.destinationFields;
            destination = layoutDestination;
        }
        else
        {
            destination = Loose<TestAsset>();
        }

        LogCapture log;
        EXPECT_EQ(CopySerializedObject(*source, *destination), c.copies);
        EXPECT_EQ(CountMismatchErrors(log), c.copies ? 0u : 1u);
        if (layoutDestination != nullptr)
        {
            EXPECT_EQ(layoutDestination->m_Values[0], c.copies ? 7 : 0);
        }
    }
}
