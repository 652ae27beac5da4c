// The rect transform's animation binding: only "m_LocalPosition.z", and a write that changes it
// applies the transform and forces the rectangle update.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"

namespace
{
BoundCurve TestCurve(uint64_t value, Object* target)
{
    BoundCurve curve;
    curve.customValue = value;
    curve.targetObject = target;
    return curve;
}

int s_Reapplied = 0;
void CountReapply(RectTransform&)
{
    ++s_Reapplied;
}

TEST(AnimationBindings, RectTransformZMovesOnlyWhenItChanges)
{
    auto* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->ResetToDefaults();
    go->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    go->Activate();
    auto* rect =
        static_cast<RectTransform*>(Object::Produce(TypeOf<RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    rect->ResetToDefaults();
    go->AddComponentInternal(rect);
    rect->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);

    RectTransformPropertyBinding binding;
    GenericBinding generic;
    EXPECT_FALSE(binding.CreateBinding("m_LocalPosition.x", false, generic));
    EXPECT_FALSE(binding.CreateBinding("m_LocalPosition.z", true, generic));
    ASSERT_TRUE(binding.CreateBinding("m_LocalPosition.z", false, generic));
    BoundCurve curve = TestCurve(generic.attribute, rect);
    EXPECT_EQ(binding.BindToTarget(rect, generic, curve), kBoundFloat);
    EXPECT_EQ(binding.DefaultAttributeName(), "m_LocalPosition.z");
    EXPECT_EQ(binding.AttributeNameQuery("m_LocalPosition.z"), "");

    RectTransform::SetReapplyDrivenPropertiesFunction(&CountReapply);
    s_Reapplied = 0;
    binding.WriteFloat(curve, rect->GetLocalPosition().z); // unchanged: nothing runs
    EXPECT_EQ(s_Reapplied, 0);
    binding.WriteFloat(curve, 4.0f);
    EXPECT_EQ(s_Reapplied, 1);
    EXPECT_EQ(binding.ReadFloat(curve), 4.0f);
    EXPECT_EQ(rect->GetLocalPosition().z, 4.0f);
    RectTransform::SetReapplyDrivenPropertiesFunction(nullptr);

    // Bound to something else, it reads 0 and ignores writes.
    const BoundCurve other = TestCurve(generic.attribute, go);
    binding.WriteFloat(other, 9.0f);
    EXPECT_EQ(binding.ReadFloat(other), 0.0f);
    DestroyObjectChecked(go, true);
}
} // namespace
