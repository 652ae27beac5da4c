// The animation bindings of lights, line and trail renderers and rect transforms, by direct calls:
// which names they take, what writes store and what reads give back.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "Runtime/Camera/Lines/TrailRenderer.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"

namespace
{
BoundCurve TestCurve(uint64_t value, Object* target)
{
    BoundCurve curve;
    curve.customValue = value;
    curve.targetObject = target;
    return curve;
}

struct Holder
{
    GameObject* go = CreateGameObjectWithTransform("Animated");
    ~Holder() { DestroyObject(go); }
};

BoundCurve Bind(const IAnimationBinding& binding, Object* target, const char* name, int32_t expected)
{
    GenericBinding generic;
    binding.CreateBinding(name, false, generic);
    BoundCurve curve = TestCurve(0, target);
    EXPECT_EQ(binding.BindToTarget(target, generic, curve), expected) << name;
    return curve;
}

TEST(AnimationBindings, AttributeHashIsTheStandardCrc32)
{
    EXPECT_EQ(AnimationAttributeHash("123456789"), 0xCBF43926u);
    EXPECT_EQ(AnimationAttributeHash(""), 0u);
}

TEST(AnimationBindings, LightWritesClampWhereTheLightDoesAndReadsBack)
{
    Holder holder;
    auto* light = static_cast<Light*>(AddComponentOfClass(*holder.go, 108));
    ASSERT_NE(light, nullptr);
    light->ResetToDefaults();
    LightPropertyBinding binding;
    const struct
    {
        const char* name;
        float written, stored;
    } cases[] = {
        {"m_Intensity", 12.0f, 8.0f}, {"m_Range", -3.0f, 0.0f},   {"m_Shadows.m_Bias", 20.0f, 20.0f},
        {"m_Color.g", 0.25f, 0.25f},  {"m_DrawHalo", 0.3f, 1.0f}, {"m_DrawHalo", 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const BoundCurve curve =
            Bind(binding, light, c.name, std::string(c.name) == "m_DrawHalo" ? kBoundBool : kBoundFloat);
        binding.WriteFloat(curve, c.written);
        EXPECT_FLOAT_EQ(binding.ReadFloat(curve), c.stored) << c.name;
        if (std::string(c.name) == "m_DrawHalo") // the light's halo record follows the flag
        {
            EXPECT_EQ(light->GetHaloHandle() != 0, c.stored != 0.0f) << c.written;
        }
    }
    EXPECT_EQ(light->GetLightData().m_Color.g, 0.25f);

    // Unknown names bind to nothing, read 0 and are ignored on write.
    GenericBinding generic;
    EXPECT_FALSE(binding.CreateBinding("m_Nonsense", false, generic));
    EXPECT_EQ(generic.attribute, AnimationAttributeHash("m_Nonsense"));
    const BoundCurve unknown = TestCurve(generic.attribute, light);
    binding.WriteFloat(unknown, 5.0f);
    EXPECT_EQ(binding.ReadFloat(unknown), 0.0f);
    generic.isPPtrCurve = 1;
    BoundCurve ignored = TestCurve(0, light);
    EXPECT_EQ(binding.BindToTarget(light, generic, ignored), kBoundNone);
}

TEST(AnimationBindings, AnAreaLightsRangeReadsDerived)
{
    Holder holder;
    auto* light = static_cast<Light*>(AddComponentOfClass(*holder.go, 108));
    light->ResetToDefaults();
    light->UnshareLightData();
    light->GetSharedLightData()->m_Type = 3;
    light->GetSharedLightData()->m_Range = 1.0f;
    light->GetSharedLightData()->areaLightRange = 7.5f;
    LightPropertyBinding binding;
    const BoundCurve curve = Bind(binding, light, "m_Range", kBoundFloat);
    EXPECT_EQ(binding.ReadFloat(curve), 7.5f);
}

TEST(AnimationBindings, AnyPropertyOfALineOrTrailIsItsWidthMultiplier)
{
    Holder a, b;
    auto* line = static_cast<LineRenderer*>(AddComponentOfClass(*a.go, 120));
    auto* trail = static_cast<TrailRenderer*>(AddComponentOfClass(*b.go, 96));
    line->ResetToDefaults();
    trail->ResetToDefaults();
    LineParametersPropertyBinding lines(120), trails(96);
    const BoundCurve l = Bind(lines, line, "m_Parameters.anything", kBoundFloat);
    const BoundCurve t = Bind(trails, trail, "m_Time", kBoundFloat);
    lines.WriteFloat(l, 3.0f);
    trails.WriteFloat(t, -2.0f); // no clamp on this path
    EXPECT_EQ(line->GetWidthMultiplier(), 3.0f);
    EXPECT_EQ(trail->GetParameters().widthMultiplier, -2.0f);
    EXPECT_EQ(trail->GetTime(), 5.0f);
    EXPECT_EQ(trails.ReadFloat(t), -2.0f);
}
} // namespace
