// Cubemap filters on the OpenGL ES device (Mesa, surfaceless): the hidden shaders built from the
// project's sources, faces filled with known colours and read back after the filters ran.
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/Camera/Probes/CubemapFilters.h"

namespace
{
using namespace blittests;

class CubemapFiltersOnDevice : public BlitDeviceTest
{
protected:
    void SetUp() override
    {
        BlitDeviceTest::SetUp();
        if (device == nullptr)
            return;
        const fs::path builtin = fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin";
        for (const char* name : {"CubeBlend", "CubeCopy", "CubeBlur"})
        {
            Shader* shader = LoadShader(ReadFile(builtin / (std::string(name) + ".velmar")), name);
            mapper->AddShader(shader, (std::string("Hidden/") + name).c_str());
            shaders.push_back(shader);
        }
        ForgetCubemapFilterMaterials();
    }
    void TearDown() override
    {
        ForgetCubemapFilterMaterials();
        // The shaders' GPU programs go while the device that made them is still in.
        for (Shader* shader : shaders)
            Object::Destroy(shader);
        BlitDeviceTest::TearDown();
    }
    RenderTexture* Cube(bool mipmaps)
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->SetWidth(kSize);
        texture->SetHeight(kSize);
        texture->SetColorFormat(0);
        texture->SetDepthFormat(0);
        texture->SetDimension(kTexDimCube);
        texture->SetMipMap(mipmaps);
        texture->SetGenerateMips(false);
        texture->AwakeAfterLoad(0);
        EXPECT_TRUE(texture->Create());
        owned.push_back(texture);
        return texture;
    }
    void FillFaces(RenderTexture* texture, const float color[4])
    {
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(texture, 0, face, 0, 0);
            device->SetViewport({0, 0, kSize, kSize});
            device->Clear(1, color, 1.0f, 0);
        }
    }
    std::vector<uint8_t> ReadFace(RenderTexture* texture, int mip, int face)
    {
        const int side = std::max(kSize >> mip, 1);
        RenderTexture::SetActive(texture, mip, face, 0, 0);
        std::vector<uint8_t> pixels(size_t(side * side * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, side, side, pixels.data()));
        return pixels;
    }
    std::vector<Shader*> shaders;
};
} // namespace

TEST_F(CubemapFiltersOnDevice, BlendCrossFadesEveryFace)
{
    RenderTexture* red = Cube(false);
    RenderTexture* green = Cube(false);
    RenderTexture* destination = Cube(false);
    FillFaces(red, kRed);
    FillFaces(green, kGreen);
    EXPECT_TRUE(CubemapBlend(red, green, destination, 0.25f));
    for (int face : {0, 3, 5})
    {
        const std::vector<uint8_t> pixels = ReadFace(destination, 0, face);
        EXPECT_NEAR(191, At(pixels, kSize / 2, kSize / 2)[0], 2) << face;
        EXPECT_NEAR(64, At(pixels, kSize / 2, kSize / 2)[1], 2) << face;
    }
    // Past 1 the weight stays 1: all green.
    EXPECT_TRUE(CubemapBlend(red, green, destination, 1.5f));
    EXPECT_EQ(0, At(ReadFace(destination, 0, 2), 1, 1)[0]);
    EXPECT_EQ(255, At(ReadFace(destination, 0, 2), 1, 1)[1]);
}

TEST_F(CubemapFiltersOnDevice, TheBlurChainFillsEveryMipAndReportsCompletion)
{
    RenderTexture* a = Cube(true);
    RenderTexture* b = Cube(true);
    FillFaces(a, kRed);
    EXPECT_EQ(0, CubemapBlur(a, b, 1, 63, 1, 1, false));
    EXPECT_EQ(1, CubemapBlur(a, b, 1, 63, 2, -1, true));
    // A uniform red cube blurs to red at every level, in both textures.
    for (int mip = 1; (kSize >> mip) >= 1; ++mip)
        for (RenderTexture* texture : {a, b})
        {
            const std::vector<uint8_t> pixels = ReadFace(texture, mip, 4);
            EXPECT_NEAR(255, At(pixels, 0, 0)[0], 2) << mip;
            EXPECT_NEAR(0, At(pixels, 0, 0)[1], 2) << mip;
        }
}
