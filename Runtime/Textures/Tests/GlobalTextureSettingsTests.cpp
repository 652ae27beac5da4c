// The process-wide texture settings over every live texture: the anisotropic mode and its limits,
// the master texture limit with and without reload, and the reload of all textures.
#include "Runtime/Textures/GlobalTextureSettings.h"

#include <gtest/gtest.h>

#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
class GlobalTextureSettings : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        modeBefore = Texture::GetAnisoFilteringMode();
        limitBefore = Texture::GetMasterTextureLimit();
        Texture::GetGlobalAnisoLimits(minBefore, maxBefore);
        for (TestTexture*& t : textures)
            t = NewObject<TestTexture>();
        textures[1]->canReload = false; // a texture made unreadable by a script
    }
    void TearDown() override
    {
        for (TestTexture* t : textures)
            Object::Destroy(t);
        Texture::SetAnisoFilteringMode(modeBefore);
        Texture::SetMasterTextureLimitValue(limitBefore);
        Texture::SetGlobalAnisoLimits(minBefore, maxBefore);
        SetTextureReloadListener(nullptr);
        TextureDeviceTest::TearDown();
    }
    void ResetCounts()
    {
        for (TestTexture* t : textures)
            t->unloads = t->uploads = t->applied = 0;
    }
    TestTexture* textures[3] = {};
    int32_t modeBefore = 0, limitBefore = 0, minBefore = 1, maxBefore = 16;
};

int s_Rebuilds = 0;
void CountRebuild()
{
    ++s_Rebuilds;
}
} // namespace

TEST_F(GlobalTextureSettings, AnisotropicModesSetTheirLimitsAndReapplyOnlyOnChangeOrForce)
{
    struct Case
    {
        int32_t mode;
        int32_t minimum, maximum;
    };
    for (const Case& c : {Case{2, 9, 16}, Case{0, 1, 1}, Case{1, 1, 16}})
    {
        ResetCounts();
        SetAnisotropicFilteringMode(c.mode, false);
        int32_t minimum = 0, maximum = 0;
        Texture::GetGlobalAnisoLimits(minimum, maximum);
        EXPECT_EQ(c.minimum, minimum) << c.mode;
        EXPECT_EQ(c.maximum, maximum) << c.mode;
        for (TestTexture* t : textures)
            EXPECT_EQ(1, t->applied) << c.mode;
    }
    ResetCounts();
    SetAnisotropicFilteringMode(1, false); // the same mode: nothing
    EXPECT_EQ(0, textures[0]->applied);
    SetAnisotropicFilteringMode(1, true); // forced: every texture again
    EXPECT_EQ(1, textures[0]->applied);
    EXPECT_EQ(1, textures[2]->applied);
}

TEST_F(GlobalTextureSettings, TheMasterLimitReloadsReloadableTexturesOnlyWhenItChanges)
{
    SetTextureReloadListener(&CountRebuild);
    s_Rebuilds = 0;
    const int32_t limit = Texture::GetMasterTextureLimit();
    SetMasterTextureLimit(limit, true); // unchanged: nothing, even with reload
    EXPECT_EQ(0, textures[0]->uploads);
    EXPECT_EQ(0, s_Rebuilds);

    SetMasterTextureLimit(limit + 1, false); // stored, nothing reloaded
    EXPECT_EQ(limit + 1, Texture::GetMasterTextureLimit());
    EXPECT_EQ(0, textures[0]->uploads);

    SetMasterTextureLimit(limit + 2, true);
    EXPECT_EQ(1, textures[0]->unloads);
    EXPECT_EQ(1, textures[0]->uploads);
    EXPECT_EQ(0, textures[1]->unloads); // cannot reload: keeps its device texture
    EXPECT_EQ(0, textures[1]->uploads);
    EXPECT_EQ(1, s_Rebuilds);
}

TEST_F(GlobalTextureSettings, ReloadAllUnloadsAndUploadsEveryTexture)
{
    SetTextureReloadListener(&CountRebuild);
    s_Rebuilds = 0;
    ReloadAllTextures(true, false, true);
    for (TestTexture* t : textures)
    {
        EXPECT_EQ(1, t->unloads);
        EXPECT_EQ(0, t->uploads);
    }
    ReloadAllTextures(false, true, false);
    for (TestTexture* t : textures)
        EXPECT_EQ(1, t->uploads);
    EXPECT_EQ(2, s_Rebuilds);
}
