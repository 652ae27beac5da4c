// The bindings of a set of clips: deduplication with constant values, rotation forms sharing one
// value, object-reference and float curves kept apart, the sorted order with its value-array
// constant, the per-clip maps, and the controller's parameter map.
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <vector>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/CRC32.h"

using namespace torvik;

namespace
{
GenericBinding Binding(uint32_t path, uint32_t attribute, uint16_t classID = 4, uint8_t customType = 0,
                       uint8_t pptr = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.classID = classID;
    b.customType = customType;
    b.isPPtrCurve = pptr;
    return b;
}

class AnimationSetBindingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DestroyAnimationSetBindings(result, alloc);
        for (AnimationClip* clip : clips)
            DestroyObjectChecked(clip, true);
    }

    // sampled: the clip's leading curves that vary; the constant part holds `constants`.
    AnimationClip* Clip(std::vector<GenericBinding> bindings, uint32_t sampled, std::vector<float> constants = {})
    {
        AnimationClip* clip = NewTimedClip("clip", 1.0f);
        for (const GenericBinding& b : bindings)
            clip->GetBindingConstant().genericBindings.push_back(b);
        torvik::Clip& baked = *clip->GetMuscleClip()->m_Clip;
        baked.m_StreamedClip.curveCount = sampled;
        if (!constants.empty())
        {
            float* data = static_cast<float*>(clip->GetClipAllocator().Allocate(4 * constants.size(), 4));
            for (size_t i = 0; i < constants.size(); ++i)
                data[i] = constants[i];
            baked.m_ConstantClip.dataSize = uint32_t(constants.size());
            baked.m_ConstantClip.data.Set(data);
        }
        clips.push_back(clip);
        return clip;
    }
    const AnimationSetBindings& Build(const ValueArrayConstant* parameters = nullptr)
    {
        result = BuildAnimationSetBindings(clips, 1, parameters, alloc);
        return *result;
    }

    memory::TorvikAllocator alloc{kMemAnimation};
    std::vector<AnimationClip*> clips;
    AnimationSetBindings* result = nullptr;
};

TEST_F(AnimationSetBindingsTest, EqualConstantPositionsStayConstantAndDifferentOnesVary)
{
    struct Case
    {
        float second;
        int32_t varying;
        int32_t constantValues;
    };
    for (const Case& c : {Case{1.0f, 0, 3}, Case{2.0f, 1, 0}})
    {
        TearDown();
        clips.clear();
        Clip({Binding(7, 1)}, 0, {1.0f, 0.0f, 0.0f});
        Clip({Binding(7, 1)}, 0, {c.second, 0.0f, 0.0f});
        const AnimationSetBindings& set = Build();
        ASSERT_EQ(set.transformBindingCount, 1) << c.second;
        EXPECT_EQ(set.varyingTransformCount, c.varying) << c.second;
        ASSERT_EQ(set.constantValueCount, c.constantValues) << c.second;
        if (c.constantValues > 0)
        {
            EXPECT_EQ(set.constantValues[0], 1.0f);
        }
        EXPECT_EQ(set.animationSet->clips[0].positions[0], 0);
        EXPECT_EQ(set.animationSet->clips[1].positions[0], 0);
    }
}

TEST_F(AnimationSetBindingsTest, QuaternionAndEulerCurvesOnOnePathShareOneRotation)
{
    Clip({Binding(9, 2)}, 4);
    Clip({Binding(9, 1), Binding(9, 4, 4, 14)}, 6);
    const AnimationSetBindings& set = Build();
    ASSERT_EQ(set.transformBindingCount, 2); // the position, then the rotation (by attribute)
    EXPECT_EQ(set.transformBindings[0].attribute, 1u);
    EXPECT_EQ(set.transformBindings[1].path, 9u);
    const AnimationSet& a = *set.animationSet;
    EXPECT_EQ(a.clips[0].quaternions[0], 0);
    EXPECT_EQ(a.clips[0].eulers[0], kUnboundCurve);
    EXPECT_EQ(a.clips[1].eulers[0], 3); // after the position's three curves
    EXPECT_EQ(a.clips[1].rotationOrders[0], 4);
    EXPECT_EQ(a.clips[1].quaternions[0], kUnboundCurve);
    EXPECT_EQ(a.clips[0].positions[0], kUnboundCurve);
    ASSERT_EQ(a.valueArrayConstant->m_Count, 2u);
    EXPECT_EQ(a.valueArrayConstant->m_ValueArray[1].m_Type, uint32_t(kQuaternionType));
    EXPECT_EQ(a.valueArrayConstant->m_ValueArray[1].m_ID, 9u);
}

TEST_F(AnimationSetBindingsTest, FloatAndObjectCurvesOfOneAttributeAreTwoBindings)
{
    Clip({Binding(3, 55, 23), Binding(3, 55, 23, 0, 1)}, 2);
    const AnimationSetBindings& set = Build();
    EXPECT_EQ(set.floatBindingCount, 1);
    EXPECT_EQ(set.objectReferenceBindingCount, 1);
    const AnimationSet& a = *set.animationSet;
    EXPECT_EQ(a.clips[0].floats[0], 0);
    EXPECT_EQ(a.clips[0].objectReferences[0], 1);
    ASSERT_EQ(a.valueArrayConstant->m_Count, 2u);
    EXPECT_EQ(a.valueArrayConstant->m_ValueArray[0].m_Type, uint32_t(kFloatType));
    EXPECT_EQ(a.valueArrayConstant->m_ValueArray[1].m_Type, uint32_t(kIntType));
    EXPECT_EQ(a.objectReferenceStride, 4);
}

TEST_F(AnimationSetBindingsTest, NothingAnimatedGivesEmptyCountsAndMuscleCurvesStayWithThePose)
{
    Clip({Binding(0, 12, 95, 8)}, 1);
    AnimationClip* plain =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clips.push_back(plain); // no baked constant: an entry with the clip alone
    const AnimationSetBindings& set = Build();
    EXPECT_EQ(set.floatBindingCount, 0);
    EXPECT_EQ(set.objectReferenceBindingCount, 0);
    EXPECT_EQ(set.transformBindingCount, 0);
    EXPECT_EQ(set.constantValueCount, 0);
    EXPECT_EQ(set.animationSet->valueArrayConstant->m_Count, 0u);
    EXPECT_EQ(set.animationSet->clipCount, 2);
    EXPECT_EQ(set.animationSet->clips[1].clip, plain);
    EXPECT_EQ(set.animationSet->clips[1].positions, nullptr);
    EXPECT_EQ(set.animationSet->gravityWeightIndex, -1);
    EXPECT_FALSE(set.animationSet->hasRootMotion);
}

TEST_F(AnimationSetBindingsTest, SortsVaryingFirstAndMapsControllerParameters)
{
    const uint32_t speed = CRC32("Speed");
    const uint32_t gravity = CRC32("GravityWeight");
    // A constant scale, a varying position of path 5 after one of path 2, Speed and GravityWeight
    // of the Animator.
    Clip({Binding(5, 1), Binding(2, 1), Binding(0, speed, 95), Binding(0, gravity, 95), Binding(4, 3)}, 8,
         {1.0f, 1.0f, 1.0f});
    memory::TorvikAllocator local(kMemAnimation);
    ValueArrayConstant* parameters = CreateValueArrayConstant(kFloatType, 2, local);
    parameters->m_ValueArray[0].m_ID = 99;
    parameters->m_ValueArray[1].m_ID = speed;
    const AnimationSetBindings& set = Build(parameters);
    ASSERT_EQ(set.transformBindingCount, 3);
    EXPECT_EQ(set.varyingTransformCount, 2);
    EXPECT_EQ(set.transformBindings[0].path, 2u);
    EXPECT_EQ(set.transformBindings[1].path, 5u);
    EXPECT_EQ(set.transformBindings[2].attribute, 3u);
    ASSERT_EQ(set.constantValueCount, 3);
    const AnimationSet& a = *set.animationSet;
    EXPECT_EQ(a.clips[0].positions[0], 3); // path 2: the binding after path 5's three curves
    EXPECT_EQ(a.clips[0].positions[1], 0);
    EXPECT_EQ(a.clips[0].scales[0], 8);
    EXPECT_EQ(a.parameterMap[0], -1);
    ASSERT_EQ(set.floatBindingCount, 2);
    EXPECT_EQ(set.floatBindings[a.parameterMap[1]].attribute, speed);
    EXPECT_GE(a.gravityWeightIndex, 0);
    EXPECT_EQ(a.valueArrayConstant->m_ValueArray[uint32_t(a.gravityWeightIndex)].m_ID, gravity);
    EXPECT_EQ(a.clips[0].usedCurveCount, 8);
    DestroyValueArrayConstant(parameters, local);
}
} // namespace
