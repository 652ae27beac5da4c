// Image filters and blits on the OpenGL ES device (Mesa, surfaceless): the blit shaders built from
// the project's sources, blits read back from their targets, and filter chains whose filters
// record what they read and wrote.
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"

namespace
{
using namespace blittests;

// What one filter call saw.
struct FilterCall
{
    Object* component;
    Object* source;
    Object* destination;
};
std::vector<FilterCall> s_Calls;

void RecordAndCopy(Object* component, Object* source, Object* destination)
{
    s_Calls.push_back({component, source, destination});
    Graphics::Blit(*GetGlobalShaderState(), static_cast<RenderTexture*>(source),
                   static_cast<RenderTexture*>(destination));
}

void RecordOther(Object* component, Object* source, Object* destination)
{
    RecordAndCopy(component, source, destination);
}

class ImageFiltersOnDevice : public BlitDeviceTest
{
protected:
    void SetUp() override
    {
        BlitDeviceTest::SetUp();
        s_Calls.clear();
    }
};

TEST_F(ImageFiltersOnDevice, BlitCopiesAndFlipsSourcesRenderedUpsideDown)
{
    RenderTexture* source = Target();
    RenderTexture* destination = Target();
    Fill(source, kRed, kGreen);
    Fill(destination, kBlack, kBlack);
    LogRecorder log;
    Graphics::Blit(*GetGlobalShaderState(), source, destination);
    std::vector<uint8_t> pixels = Read(destination);
    EXPECT_EQ(At(pixels, 3, 2)[0], 255); // red below
    EXPECT_EQ(At(pixels, 3, kSize - 2)[1], 255);
    EXPECT_EQ(At(pixels, 3, kSize - 2)[0], 0);

    // A source whose vertical texel size is negative is read with v running the other way.
    source->SetTexelSize(source->GetTexelSizeX(), -source->GetTexelSizeY());
    Graphics::Blit(*GetGlobalShaderState(), source, destination);
    pixels = Read(destination);
    EXPECT_EQ(At(pixels, 3, 2)[1], 255); // green below now
    EXPECT_EQ(At(pixels, 3, kSize - 2)[0], 255);
    EXPECT_EQ(log.Count(kLogTypeError, "Unable to use Blit. Shader is not yet initialized!"), 0u);
}

TEST_F(ImageFiltersOnDevice, BlitSourcesChooseTheirShader)
{
    LogRecorder log;
    // A depth source wants the depth copy shader, which this mapper lacks: the blit says so on
    // every call and draws nothing; a colour source still copies.
    RenderTexture* depthSource = Target(1, 2);
    RenderTexture* destination = Target();
    Fill(destination, kGreen, kGreen);
    Graphics::Blit(*GetGlobalShaderState(), depthSource, destination);
    Graphics::Blit(*GetGlobalShaderState(), depthSource, destination);
    EXPECT_EQ(log.Count(kLogTypeError, "Unable to use Blit. Shader is not yet initialized!"), 2u);
    EXPECT_EQ(At(Read(destination), 1, 1)[1], 255);

    // A null source grabs the active target's pixels into the destination.
    RenderTexture* grabbed = Target();
    Fill(destination, kRed, kRed);
    RenderTexture::SetActive(destination, 0, -1, 0, 0);
    Graphics::Blit(*GetGlobalShaderState(), nullptr, grabbed);
    EXPECT_EQ(At(Read(grabbed), 5, 5)[0], 255);
    // Neither source nor destination: refused, nothing touched.
    Graphics::Blit(*GetGlobalShaderState(), nullptr, nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Graphics.Blit needs a source or a destination texture"), 1u);
}

TEST_F(ImageFiltersOnDevice, MaterialBlitPasses)
{
    Shader* shader = LoadShader(kTwoPasses, "two.velmar");
    owned.push_back(shader);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName("Twice");
    owned.insert(owned.begin(), material);
    RenderTexture* destination = Target();
    struct Case
    {
        int32_t pass;
        int expected; // grey level read back
        size_t errors;
    };
    const Case cases[] = {{-1, 128, 0}, {0, 64, 0}, {1, 64, 0}, {2, 0, 1}, {-2, 0, 1}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        Fill(destination, kBlack, kBlack);
        ImageFilters::Blit(*GetGlobalShaderState(), nullptr, destination, material, c.pass, kBlitSetRenderTarget, -1,
                           Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_NEAR(At(Read(destination), 8, 8)[0], c.expected, 2) << c.pass;
        const std::string message =
            "Invalid pass number (" + std::to_string(c.pass) + ") for Graphics.Blit (Material \"Twice\" with 2 passes)";
        EXPECT_EQ(log.Count(kLogTypeError, message.c_str()), c.errors) << c.pass;
    }
}

TEST_F(ImageFiltersOnDevice, FiltersRunInComponentOrderOnePerPair)
{
    GameObject* go = CreateGameObjectWithTransform("Filters");
    owned.insert(owned.begin(), go);
    Skybox* components[3];
    for (Skybox*& component : components)
    {
        component = NewObject<Skybox>();
        go->AddComponentInternal(component); // indices 1, 2, 3
    }
    ImageFilters filters;
    filters.AddImageFilter({components[2], &RecordAndCopy, false, false});
    filters.AddImageFilter({components[0], &RecordAndCopy, false, false});
    filters.AddImageFilter({components[0], &RecordOther, false, false}); // after the first on index 1
    filters.AddImageFilter({components[1], &RecordAndCopy, false, true});
    ASSERT_EQ(filters.GetFinalFilters().size(), 3u);
    EXPECT_EQ(filters.GetFinalFilters()[0].component, components[0]);
    EXPECT_EQ(filters.GetFinalFilters()[0].render, &RecordAndCopy);
    EXPECT_EQ(filters.GetFinalFilters()[1].render, &RecordOther);
    EXPECT_EQ(filters.GetFinalFilters()[2].component, components[2]);
    ASSERT_EQ(filters.GetOpaqueFilters().size(), 1u);
    // The same pair again keeps one entry, moved to the list its opaque flag names.
    filters.AddImageFilter({components[1], &RecordAndCopy, false, false});
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
    ASSERT_EQ(filters.GetFinalFilters().size(), 4u);
    EXPECT_EQ(filters.GetFinalFilters()[2].component, components[1]);
    filters.RemoveImageFilter({components[0], &RecordOther, false, false});
    filters.RemoveImageFilter({components[1], &RecordAndCopy, false, false});
    ASSERT_EQ(filters.GetFinalFilters().size(), 2u);
    EXPECT_EQ(filters.GetFinalFilters()[1].component, components[2]);
}

TEST_F(ImageFiltersOnDevice, AFinalChainOfThreePingPongsThroughOneExtraTexture)
{
    CurrentCamera();
    GameObject* go = CreateGameObjectWithTransform("Filters");
    owned.insert(owned.begin(), go);
    Skybox* components[3];
    ImageFilters filters;
    for (Skybox*& component : components)
    {
        component = NewObject<Skybox>();
        go->AddComponentInternal(component);
        filters.AddImageFilter({component, &RecordAndCopy, false, false});
    }
    filters.PrepareTemporaries(false, false, 1);
    RenderTexture* first = filters.GetFirstTemporary();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(filters.GetSecondTemporary(), nullptr);
    EXPECT_STREQ(first->GetName(), "ImageEffects Temp");
    EXPECT_NE(first->GetDepthFormat(), 0);
    EXPECT_EQ(filters.GetSecondTemporary()->GetDepthFormat(), 0);
    Fill(first, kRed, kGreen);

    RenderTexture* destination = Target();
    Fill(destination, kBlack, kBlack);
    const int32_t takenBefore = GetRenderTextureTempManager().GetTakenCount();
    filters.RenderImageFilters(*GetGlobalShaderState(), destination, false, false, false, false);
    ASSERT_EQ(s_Calls.size(), 3u);
    Object* extra = s_Calls[0].destination;
    EXPECT_EQ(s_Calls[0].source, first);
    EXPECT_NE(extra, first);
    EXPECT_NE(extra, destination);
    EXPECT_EQ(s_Calls[1].source, extra);
    EXPECT_EQ(s_Calls[1].destination, first);
    EXPECT_EQ(s_Calls[2].source, first);
    EXPECT_EQ(s_Calls[2].destination, destination);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s_Calls[size_t(i)].component, components[i]);
    // The picture went through all three copies; every temporary is back in the pool.
    const std::vector<uint8_t> pixels = Read(destination);
    EXPECT_EQ(At(pixels, 2, 2)[0], 255);
    EXPECT_EQ(At(pixels, 2, kSize - 2)[1], 255);
    EXPECT_EQ(GetRenderTextureTempManager().GetTakenCount(), takenBefore - 2);
    EXPECT_EQ(filters.GetFirstTemporary(), nullptr);
    EXPECT_EQ(filters.GetCurrentTarget(), destination);
}

TEST_F(ImageFiltersOnDevice, AnIntermediateTargetWithoutFinalFiltersEndsWithOneCopy)
{
    CurrentCamera();
    ImageFilters filters;
    filters.PrepareTemporaries(true, false, 1);
    RenderTexture* first = filters.GetFirstTemporary();
    ASSERT_NE(first, nullptr);
    Fill(first, kGreen, kRed);
    RenderTexture* destination = Target();
    Fill(destination, kBlack, kBlack);
    filters.RenderImageFilters(*GetGlobalShaderState(), destination, true, false, false, false);
    EXPECT_TRUE(s_Calls.empty());
    const std::vector<uint8_t> pixels = Read(destination);
    EXPECT_EQ(At(pixels, 2, 2)[1], 255);
    EXPECT_EQ(At(pixels, 2, kSize - 2)[0], 255);
    EXPECT_EQ(filters.GetCurrentTarget(), destination);
}

TEST_F(ImageFiltersOnDevice, AnLdrStepReleasesItsHdrSourceRightAfter)
{
    if (!GetGraphicsCaps().supportsRenderTextureFormat[device->GetDefaultHDRRTFormat()])
        GTEST_SKIP() << "no HDR render textures";
    CurrentCamera();
    GameObject* go = CreateGameObjectWithTransform("Filters");
    owned.insert(owned.begin(), go);
    Skybox* components[2];
    ImageFilters filters;
    for (int i = 0; i < 2; ++i)
    {
        components[i] = NewObject<Skybox>();
        go->AddComponentInternal(components[i]);
        filters.AddImageFilter({components[i], &RecordAndCopy, i == 0, false});
    }
    filters.PrepareTemporaries(false, true, 1);
    RenderTexture* first = filters.GetFirstTemporary();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetColorFormat(), device->GetDefaultHDRRTFormat());
    RenderTexture* destination = Target();
    filters.RenderImageFilters(*GetGlobalShaderState(), destination, false, false, false, true);
    ASSERT_EQ(s_Calls.size(), 2u);
    auto* ldr = static_cast<RenderTexture*>(s_Calls[0].destination);
    EXPECT_EQ(ldr->GetColorFormat(), device->GetDefaultRTFormat());
    EXPECT_EQ(s_Calls[1].source, ldr);
    EXPECT_EQ(s_Calls[1].destination, destination);
}
} // namespace

namespace
{
void RecordOnly(Object* component, Object* source, Object* destination)
{
    s_Calls.push_back({component, source, destination});
}

void ClearOnly(Camera& camera, CullResults&)
{
    Camera::Clear(camera, false);
}

// A camera with a filter renders into the first temporary; the final chain brings the picture to
// the screen only through the filter.
TEST_F(ImageFiltersOnDevice, ACameraWithAFilterReachesTheScreenThroughIt)
{
    ScreenScope screen(kSize, kSize);
    RenderLoopHooks loop;
    loop.runRenderLoop = &ClearOnly;
    SetRenderLoopHooks(loop);
    Camera* camera = nullptr;
    GameObject* go = MakeCameraObject("Filtered", &camera, 0);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    auto screenPixel = [&]() {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return std::vector<uint8_t>(At(pixels, 5, 5), At(pixels, 5, 5) + 4);
    };
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    device->Clear(1, kBlack, 1.0f, 0);
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();

    Skybox* owner = NewObject<Skybox>();
    go->AddComponentInternal(owner);
    camera->AddImageFilter({owner, &RecordOnly, false, false});
    Camera::StandaloneRender(*camera, 0);
    ASSERT_EQ(s_Calls.size(), 1u);
    auto* source = dynamic_cast<RenderTexture*>(s_Calls[0].source);
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->GetName(), "ImageEffects Temp");
    EXPECT_EQ(s_Calls[0].destination, nullptr);
    EXPECT_EQ(screenPixel()[1], 0); // the clear went into the temporary
    EXPECT_EQ(GetRenderTextureTempManager().GetTakenCount(), taken);

    camera->RemoveImageFilter(owner);
    camera->AddImageFilter({owner, &RecordAndCopy, false, false});
    Camera::StandaloneRender(*camera, 0);
    EXPECT_EQ(screenPixel()[1], 255);
    camera->RemoveImageFilter(owner);
    s_Calls.clear();
    Camera::StandaloneRender(*camera, 0);
    EXPECT_TRUE(s_Calls.empty());
    SetRenderLoopHooks(RenderLoopHooks());
    DestroyObject(go);
}
} // namespace
