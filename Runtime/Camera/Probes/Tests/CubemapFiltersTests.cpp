// Cubemap filters: the draws of the blur chain, the final pass's rough-mip levels, the blend
// weight and the refusals without shaders or textures.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Probes/CubemapFilters.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
size_t CountDraws(const CubemapBlurPlan& plan, int32_t kind, int32_t mip)
{
    size_t n = 0;
    for (const CubemapFilterDraw& d : plan.draws)
        n += d.kind == kind && d.mip == mip ? 1 : 0;
    return n;
}
} // namespace

TEST(CubemapFilters, AOneTexelCubeBlursNothing)
{
    const CubemapBlurPlan plan = PlanCubemapBlur(1, false, 1, 63, 1, -1, true);
    EXPECT_TRUE(plan.draws.empty());
    EXPECT_EQ(0, plan.result);
}

TEST(CubemapFilters, TheProbeSliceComputesMipOneThenTheRestAndFinishes)
{
    // First slice: mip 1 blurred from A into B, then copied back into A.
    const CubemapBlurPlan first = PlanCubemapBlur(128, false, 1, 63, 1, 1, false);
    EXPECT_EQ(6u, CountDraws(first, 1, 1));
    EXPECT_EQ(6u, CountDraws(first, 0, 1));
    for (const CubemapFilterDraw& d : first.draws)
        if (d.kind == 1)
        {
            EXPECT_FALSE(d.sourceIsB);
            EXPECT_TRUE(d.destinationIsB);
            EXPECT_EQ(0.0f, d.level);
            EXPECT_FLOAT_EQ(1.0f / 64.0f, d.texel);
        }
    EXPECT_EQ(0, first.result);

    // Second slice: mips 2..7 blurred, alternating between the textures, then the final pass.
    const CubemapBlurPlan rest = PlanCubemapBlur(128, false, 1, 63, 2, -1, true);
    for (int32_t mip = 2; mip <= 7; ++mip)
        EXPECT_EQ(6u, CountDraws(rest, 1, mip)) << mip;
    EXPECT_EQ(0u, CountDraws(rest, 1, 1));
    for (const CubemapFilterDraw& d : rest.draws)
        if (d.kind == 1)
        {
            EXPECT_EQ((d.mip & 1) != 0, d.destinationIsB) << d.mip;
        }
    EXPECT_TRUE(rest.trilinearB);
    EXPECT_EQ(1, rest.result);
}

TEST(CubemapFilters, AFaceMaskWithoutFaceFiveNeverCompletes)
{
    EXPECT_EQ(0, PlanCubemapBlur(16, false, 1, 31, 1, -1, true).result);
    EXPECT_EQ(0, PlanCubemapBlur(16, false, 1, 31, 1, -1, false).result);
    EXPECT_EQ(1, PlanCubemapBlur(16, false, 1, 32, 1, -1, true).result);
}

TEST(CubemapFilters, RoughMipsSampleTheirFractionalLevel)
{
    // Roughness 1/6 on a 128 cube: J = 8.507, K = 3, level = 2 + 0.507 / 8.
    EXPECT_NEAR(2.063f, CubemapRoughnessLevel(128, 1), 0.001f);
    EXPECT_EQ(7.0f, CubemapRoughnessLevel(128, 7)); // the 1-texel mip
    const CubemapBlurPlan plan = PlanCubemapBlur(128, false, 1, 63, 2, -1, true);
    bool found = false;
    for (const CubemapFilterDraw& d : plan.draws)
        if (d.kind == 0 && d.sourceIsB && d.mip == 1)
        {
            found = true;
            EXPECT_NEAR(2.063f, d.level, 0.001f);
        }
    EXPECT_TRUE(found);
}

TEST(CubemapFilters, BlendWeightIsClamped)
{
    EXPECT_EQ(1.0f, CubemapBlendWeight(1.5f));
    EXPECT_EQ(0.0f, CubemapBlendWeight(-0.5f));
    EXPECT_EQ(0.25f, CubemapBlendWeight(0.25f));
}

TEST(CubemapFilters, WithoutShadersOrTexturesNothingIsDrawn)
{
    // No shader is known to the camera tests' engine: both filters refuse.
    Object* mapper = GetGlobalManager(ManagerContext::kScriptMapper);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->ResetToDefaults();
    EXPECT_FALSE(CubemapBlend(nullptr, nullptr, texture, 0.5f));
    EXPECT_EQ(-1, CubemapBlur(texture, texture, 1, 63, 1, 1, false));
    EXPECT_EQ(-1, CubemapBlur(nullptr, texture, 1, 63, 1, 1, false));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Object::Destroy(texture);
}
