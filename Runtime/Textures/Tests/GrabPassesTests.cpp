// Grab passes over real render textures from the pool: unnamed grabs every time, named grabs once
// per camera, prepared grabs recorded once per name and copied lazily, and what happens without a
// camera, a temporary or a surface.
#include "Runtime/Shaders/GrabPasses.h"

#include <gtest/gtest.h>

#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Textures/GrabPassTextures.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTargetTestDevice.h"

namespace
{
bool Camera64(CurrentCameraInfo& info)
{
    info.screenViewport = Rectf(0, 0, 64, 64);
    info.targetRect = Rectf(-10, 0, 100, 64);
    return true;
}

class GrabPassTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GlobalShaderState::Create();
        InstallGrabPassTextureHooks();
        SetRenderTextureCameraHooks({&Camera64, nullptr, nullptr, nullptr});
    }
    void TearDown() override
    {
        ReleaseGrabPassTexture();
        SetGrabPassHooks({});
        GlobalShaderState::Destroy();
        RenderTextureTest::TearDown();
    }
    static int32_t GlobalTexture(FastPropertyName name)
    {
        const ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
        const int32_t index = sheet.FindProperty(name, ShaderPropertySheet::kTextureType);
        return index < 0 ? -1 : sheet.GetTextureRecord(index).textureID;
    }
    GlobalShaderState& State() { return *GetGlobalShaderState(); }
};
} // namespace

TEST_F(GrabPassTest, UnnamedGrabsGrabEachTimeANamedOneOncePerCamera)
{
    ApplyGrabPass(-1, State());
    ApplyGrabPass(-1, State());
    EXPECT_EQ(device.grabs.size(), 2u);
    EXPECT_GT(GlobalTexture(GetGrabTextureName()), 0); // "_GrabTexture"
    EXPECT_EQ(device.grabs[0].width, 64);

    const FastPropertyName refraction("_Refraction");
    device.grabs.clear();
    ApplyGrabPass(refraction.index, State());
    ApplyGrabPass(refraction.index, State());
    EXPECT_EQ(device.grabs.size(), 1u);
    const int32_t first = GlobalTexture(refraction);
    EXPECT_GT(first, 0);

    // The camera finished: the next named grab takes a temporary again and grabs again.
    ReleaseGrabPassTexture();
    EXPECT_EQ(GetRenderTextureTempManager().GetTakenCount(), 0);
    ApplyGrabPass(refraction.index, State());
    EXPECT_EQ(device.grabs.size(), 2u);
}

TEST_F(GrabPassTest, PreparedGrabsKeepOneRecordPerNameAndCopyLazily)
{
    GrabTextureMap map(kMemShader);
    const FastPropertyName heat("_Heat");
    for (int object = 0; object < 10; ++object)
        EXPECT_TRUE(PrepareGrabPass(map, heat.index, {{0, 0, 64, 64}, {-10, 0, 100, 64}, false}));
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_TRUE(PrepareGrabPass(map, -1, {{0, 0, 64, 64}, {-10, 0, 100, 64}, false}));
    EXPECT_EQ(map.Size(), 2u);
    const PreparedGrab* unnamed = map.Find(GetGrabTextureName().index);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->flags, 1);
    // x -10 with width 100 on a 64-pixel texture: x 0, width 64.
    EXPECT_EQ(unnamed->rect[0], 0);
    EXPECT_EQ(unnamed->rect[2], 64);
    EXPECT_GT(GlobalTexture(heat), 0); // published before anything is drawn
    EXPECT_TRUE(device.grabs.empty());

    GlobalShaderState local;
    ApplyPreparedGrabPass(heat.index, local, map);
    ApplyPreparedGrabPass(heat.index, local, map);
    ApplyPreparedGrabPass(-1, local, map);
    ApplyPreparedGrabPass(-1, local, map);
    EXPECT_EQ(device.grabs.size(), 3u); // the named one once, the unnamed one each time
    EXPECT_EQ(map.Find(heat.index)->flags, 2);
    const int32_t index = local.properties.FindProperty(heat, ShaderPropertySheet::kTextureType);
    ASSERT_GE(index, 0);
    ApplyPreparedGrabPass(FastPropertyName("_Missing").index, local, map); // no record: nothing
    EXPECT_EQ(device.grabs.size(), 3u);
}

TEST_F(GrabPassTest, NoCameraNoTemporaryOrNoSurfaceSetsNothing)
{
    SetRenderTextureCameraHooks({});
    ApplyGrabPass(-1, State());
    EXPECT_EQ(GlobalTexture(GetGrabTextureName()), -1);
    EXPECT_TRUE(device.grabs.empty());

    GrabTextureMap map(kMemShader);
    device.failColorSurfaces = true; // the temporary exists but has no surfaces
    EXPECT_FALSE(PrepareGrabPass(map, -1, {{0, 0, 64, 64}, {0, 0, 64, 64}, false}));
    EXPECT_EQ(map.Size(), 0u);
    device.failColorSurfaces = false;

    GrabPassHooks hooks = GetGrabPassHooks();
    hooks.getTemporary = [](int32_t, int32_t, bool) -> RenderTexture* { return nullptr; };
    SetGrabPassHooks(hooks);
    SetRenderTextureCameraHooks({&Camera64, nullptr, nullptr, nullptr});
    ApplyGrabPass(FastPropertyName("_Nothing").index, State());
    EXPECT_EQ(GlobalTexture(FastPropertyName("_Nothing")), -1);
    EXPECT_FALSE(PrepareGrabPass(map, -1, {{0, 0, 64, 64}, {0, 0, 64, 64}, false}));
    EXPECT_EQ(map.Size(), 0u);
}
