// GUI textures and immediate screen-texture draws on the OpenGL ES device (Mesa, surfaceless): the
// GUI texture shader built from the project's source, drawn into a render texture and read back.
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using namespace blittests;

constexpr int32_t kGUITextureClassID = 131;

class GUITextureOnDevice : public BlitDeviceTest
{
protected:
    void SetUp() override
    {
        BlitDeviceTest::SetUp();
        if (device == nullptr)
            return;
        ClearGUIElementRegistry();
        ForgetGUITextureMaterial();
        const fs::path builtin = fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin";
        guiShader = LoadShader(ReadFile(builtin / "Internal-GUITexture.velmar"), "Internal-GUITexture.velmar");
        mapper->AddShader(guiShader, "Hidden/Internal-GUITexture");
        target = Target();
        Fill(target, kBlack, kBlack);
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        ClearGUIElementRegistry();
        DestroyMaterialsOf(guiShader);
        ForgetGUITextureMaterial();
        // The shader's GPU programs go while the device that made them is still in.
        Object::Destroy(guiShader);
        BlitDeviceTest::TearDown();
    }

    // An element over the viewport rectangle (x, y, w, h) at local z.
    GUITexture* Element(Texture2D* texture, float x, float y, float w, float h, float z, uint32_t layer = 0)
    {
        GameObject* go = CreateGameObjectWithTransform("Element");
        owned.insert(owned.begin(), go);
        go->SetLayer(layer);
        auto* transform = static_cast<Transform*>(go->GetTransformComponent());
        transform->SetLocalPosition(Vector3f(x + w / 2, y + h / 2, z));
        transform->SetLocalScale(Vector3f(w, h, 1));
        auto* element = static_cast<GUITexture*>(AddComponentOfClass(*go, kGUITextureClassID));
        element->SetTexture(texture);
        return element;
    }
    void RenderLayer(uint32_t mask)
    {
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        device->SetViewport({0, 0, kSize, kSize});
        GUILayer::RenderGUILayer(mask, *GetGlobalShaderState(), Rectf{0, 0, float(kSize), float(kSize)});
    }

    Shader* guiShader = nullptr;
    RenderTexture* target = nullptr;
};

TEST_F(GUITextureOnDevice, ElementsDrawInAscendingZAndByTheCullingMask)
{
    LogRecorder log;
    Element(Solid(ColorRGBAf(0, 1, 0, 1)), 0, 0, 0.5f, 1, 2);         // green, left half, on top
    Element(Solid(ColorRGBAf(1, 0, 0, 1)), 0, 0, 1, 1, 1);            // red, everywhere, below
    Element(Solid(ColorRGBAf(0, 0, 1, 1)), 0.75f, 0, 0.25f, 1, 3, 2); // blue, right quarter, layer 2
    RenderLayer(~(1u << 2));
    std::vector<uint8_t> pixels = Read(target);
    EXPECT_EQ(At(pixels, 2, 8)[1], 255); // green over red
    EXPECT_EQ(At(pixels, 2, 8)[0], 0);
    EXPECT_EQ(At(pixels, 10, 8)[0], 255); // red alone
    EXPECT_EQ(At(pixels, 14, 8)[0], 255); // layer 2 is not in the mask
    EXPECT_EQ(At(pixels, 14, 8)[2], 0);

    RenderLayer(~0u);
    pixels = Read(target);
    EXPECT_EQ(At(pixels, 14, 8)[2], 255); // drawn with layer 2 in the mask
    EXPECT_EQ(log.Count(kLogTypeError, "The GUI texture shader \"Hidden/Internal-GUITexture\" is not loaded"), 0u);
}

TEST_F(GUITextureOnDevice, ColourTintsAndElementsWithoutTexturesDrawNothing)
{
    GUITexture* element = Element(Solid(ColorRGBAf(1, 1, 1, 1)), 0, 0, 1, 1, 0);
    element->SetColor(ColorRGBAf(0.25f, 0.5f, 0, 0.5f)); // doubled by the shader: half red, full green
    RenderLayer(~0u);
    std::vector<uint8_t> pixels = Read(target);
    EXPECT_NEAR(At(pixels, 8, 8)[0], 128, 2);
    EXPECT_EQ(At(pixels, 8, 8)[1], 255);

    Fill(target, kBlack, kBlack);
    element->SetTexture(nullptr);
    RenderLayer(~0u);
    EXPECT_EQ(At(Read(target), 8, 8)[1], 0);
}

TEST_F(GUITextureOnDevice, ImmediateDrawsPassesAndMaterials)
{
    Texture2D* red = Solid(ColorRGBAf(1, 0, 0, 1));
    const ColorRGBA32 neutral(128, 128, 128, 128);
    const Rectf whole{0, 0, float(kSize), float(kSize)};
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    device->SetViewport({0, 0, kSize, kSize});
    SavedDeviceMatrices saved(*device);
    LoadPixelMatrix(whole, *device, true);
    device->SetWorldMatrix(Matrix4x4f::identity);

    struct Case
    {
        int32_t pass;
        int32_t drawn;
        size_t errors;
    };
    const Case cases[] = {{5, 0, 1}, {1, 0, 1}, {-1, 1, 0}, {0, 1, 0}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        Fill(target, kBlack, kBlack);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        EXPECT_EQ(DrawScreenTexture(whole, red, 0, 0, 0, 0, neutral, nullptr, c.pass), c.drawn) << c.pass;
        EXPECT_EQ(At(Read(target), 8, 8)[0], c.drawn != 0 ? 255 : 0) << c.pass;
        const std::string message = "Invalid pass number (" + std::to_string(c.pass) +
                                    ") for Graphics.DrawTexture. Material=" + GetGUITextureMaterial()->GetName() +
                                    ", npasses=1";
        EXPECT_EQ(log.Count(kLogTypeError, message.c_str()), c.errors) << c.pass;
    }

    // A custom material draws with the drawn texture as its "_MainTex".
    Material* custom = Material::CreateMaterial(guiShader, 0);
    owned.insert(owned.begin(), custom);
    Texture2D* green = Solid(ColorRGBAf(0, 1, 0, 1));
    custom->SetTexture(FastPropertyName("_MainTex"), red);
    Fill(target, kBlack, kBlack);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    EXPECT_EQ(DrawScreenTexture(whole, green, 2, 2, 2, 2, neutral, custom, -1), 1);
    EXPECT_EQ(custom->GetTexture(FastPropertyName("_MainTex")), green);
    EXPECT_EQ(At(Read(target), 8, 8)[1], 255);

    LogRecorder log;
    EXPECT_EQ(DrawScreenTexture(whole, nullptr, 0, 0, 0, 0, neutral, nullptr, -1), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "DrawGUITexture: texture is null"), 1u);
}
} // namespace
