#include "Runtime/Textures/LowerResBlitTexture.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
class LowerResBlitTextureTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        CreateTextureIdMap();
        texture = CreateLowerResBlitTexture();
    }
    void TearDown() override
    {
        if (texture != nullptr)
            Object::Destroy(texture);
        DestroyTextureIdMap();
        TextureDeviceTest::TearDown();
    }

    LowerResBlitTexture* texture = nullptr;
    RenderSurfaceBase surface = {};
};

TEST_F(LowerResBlitTextureTest, IsAHiddenTextureOfTheTextureType)
{
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Object::IDToPointer(texture->GetInstanceID()), texture);
    EXPECT_EQ(texture->GetType(), TypeOf<Texture>());
    EXPECT_TRUE(texture->IsDerivedFrom<Texture>());
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_NE(texture->GetTextureID(), 0u);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
}

TEST_F(LowerResBlitTextureTest, SurfaceSizeAndMappingFollowTheScreenCode)
{
    texture->SetSurface(640, 360, &surface, true);
    EXPECT_EQ(texture->GetDataWidth(), 640);
    EXPECT_EQ(texture->GetDeviceHeight(), 360);
    EXPECT_EQ(texture->GetTexelSizeX(), 1.0f / 640);
    EXPECT_EQ(texture->GetTexelSizeY(), -1.0f / 360);
    TextureIdMap::Entry* entry = GetTextureIdMap()->Find(texture->GetTextureID());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, &surface);

    // New surfaces replace the mapping; a zero size never divides by zero.
    RenderSurfaceBase second = {};
    texture->SetSurface(0, 0, &second, false);
    EXPECT_EQ(GetTextureIdMap()->Find(texture->GetTextureID())->value, &second);
    EXPECT_EQ(texture->GetTexelSizeY(), 1.0f);

    // Destroying it unmaps the identifier.
    const TextureID id = texture->GetTextureID();
    Object::Destroy(texture);
    texture = nullptr;
    EXPECT_EQ(GetTextureIdMap()->Find(id), nullptr);
}

TEST_F(LowerResBlitTextureTest, HasNoPixelsAndIgnoresSamplerSettings)
{
    EXPECT_FALSE(texture->ExtractImage(nullptr, 0));
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    texture->SetAnisoLevel(8);
    EXPECT_TRUE(device.params.empty());
    texture->UploadToGfxDevice();
    EXPECT_TRUE(device.uploads.empty());
}

TEST_F(LowerResBlitTextureTest, WorksWithoutTheDeviceMap)
{
    DestroyTextureIdMap();
    texture->SetSurface(320, 200, &surface, false);
    EXPECT_EQ(texture->GetDataWidth(), 320);
    Object::Destroy(texture);
    texture = nullptr;
}
} // namespace
