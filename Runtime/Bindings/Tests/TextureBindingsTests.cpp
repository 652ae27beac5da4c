// A script's view of textures: creation, pixels, Apply, image loading, PNG encoding, reading the
// render target back, and the managed exception for textures that are not readable.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
::Texture2D* NativeOf(Ref<Q::Texture2D> texture)
{
    return dynamic_cast<::Texture2D*>(ScriptingObjectGetCachedPtr(Engine(texture.get())));
}
// A device whose render target is pixel (x, y) = (x, y, 7, 255) from the bottom left.
class GradientTargetDevice : public TestGfxDevice
{
public:
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override
    {
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column)
            {
                uint8_t* p = image.GetRowPtr(destY + row) + (destX + column) * 4;
                p[0] = uint8_t(x + column);
                p[1] = uint8_t(y + row);
                p[2] = 7;
                p[3] = 255;
            }
        return true;
    }
};
} // namespace

// A device that keeps the native handles registered for textures.
class HandleDevice : public TestGfxDevice
{
public:
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override
    {
        registered.push_back({texture, nativeTexture, dimension});
    }
    struct Registration
    {
        uint32_t texture;
        intptr_t handle;
        int32_t dimension;
    };
    std::vector<Registration> registered;
};

TEST(TextureBindings, AnExternalTextureTakesTheDevicesHandleAndANewOne)
{
    HandleDevice device;
    SetGfxDevice(&device);
    Ref<Q::Texture2D> texture =
        Q::Texture2D::CreateExternalTexture(16, 8, int32_t(Q::TextureFormat::RGBA32), false, false, intptr_t(0x51));
    ASSERT_NE(texture, nullptr);
    ::Texture2D* native = NativeOf(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetDataWidth(), 16);
    EXPECT_EQ(native->GetDataHeight(), 8);
    device.registered.clear();
    texture->UpdateExternalTexture(intptr_t(0x77));
    ASSERT_EQ(device.registered.size(), 1u);
    EXPECT_EQ(device.registered[0].texture, native->GetTextureID());
    EXPECT_EQ(device.registered[0].handle, intptr_t(0x77));
    EXPECT_EQ(device.registered[0].dimension, int32_t(kTexDim2D));
    SetGfxDevice(nullptr);
}

TEST(TextureBindings, AScriptReadsTheRenderTargetIntoATexture)
{
    GradientTargetDevice device;
    SetGfxDevice(&device);
    Ref<Q::Texture2D> texture = Q::Texture2D::New(8, 8, Q::TextureFormat::RGBA32, false);
    // The rectangle's floats are truncated: (2.7, 3.2, 4.9, 2.5) reads 4x2 pixels from (2, 3).
    texture->ReadPixels(Q::Rect(2.7f, 3.2f, 4.9f, 2.5f), 1, 1);
    EXPECT_EQ(texture->GetPixels32()->get_Length(), 64);
    const Q::Color32 first = (*texture->GetPixels32())[1 * 8 + 1];
    EXPECT_EQ(first.r, 2);
    EXPECT_EQ(first.g, 3);
    const Q::Color32 last = (*texture->GetPixels32())[2 * 8 + 4];
    EXPECT_EQ(last.r, 5);
    EXPECT_EQ(last.g, 4);
    EXPECT_NE((*texture->GetPixels32())[3 * 8 + 1].b, 7); // row 3 is outside the rectangle
    // With the device's projection inverted the rows are written upside down.
    device.SetInvertProjectionMatrix(true);
    texture->ReadPixels(Q::Rect(0, 0, 1, 2), 0, 0, false);
    EXPECT_EQ((*texture->GetPixels32())[0].g, 1);
    EXPECT_EQ((*texture->GetPixels32())[8].g, 0);

    NativeOf(texture)->SetName("Chart");
    texture->Apply(false, true);
    EXPECT_NE(RaisedBy([&] { texture->ReadPixels(Q::Rect(0, 0, 1, 1), 0, 0); }).find("Texture 'Chart' is not readable"),
              std::string::npos);
    Object::Destroy(NativeOf(texture));
    SetGfxDevice(nullptr);
}

TEST(TextureBindings, AScriptCreatesFillsEncodesAndReloadsATexture)
{
    Ref<Q::Texture2D> texture = Q::Texture2D::New(4, 2, Q::TextureFormat::RGBA32, false);
    ASSERT_NE(NativeOf(texture), nullptr);
    EXPECT_EQ(texture->get_width(), 4);
    EXPECT_EQ(texture->get_height(), 2);

    texture->SetPixel(1, 1, Q::Color(1, 0, 0, 1));
    const Q::Color read = texture->GetPixel(1, 1);
    EXPECT_EQ(read.r, 1.0f);
    EXPECT_EQ(read.g, 0.0f);
    auto colors = scriptrt::Array<Q::Color>::New(8);
    for (int i = 0; i < 8; ++i)
        (*colors)[i] = Q::Color(0, 0, 1, 1);
    texture->SetPixels(colors);
    auto back = texture->GetPixels();
    ASSERT_EQ(back->get_Length(), 8);
    EXPECT_EQ((*back)[5].b, 1.0f);
    auto pixels32 = texture->GetPixels32();
    ASSERT_EQ(pixels32->get_Length(), 8);
    EXPECT_EQ((*pixels32)[0].b, 255);
    texture->Apply();

    Ref<scriptrt::Array<uint8_t>> png = texture->EncodeToPNG();
    ASSERT_TRUE(png);
    ASSERT_GT(png->get_Length(), 8);
    EXPECT_EQ((*png)[0], 0x89);

    Ref<Q::Texture2D> copy = Q::Texture2D::New(1, 1);
    EXPECT_TRUE(copy->LoadImage(png));
    EXPECT_EQ(copy->get_width(), 4);
    EXPECT_EQ(copy->GetPixel(3, 0).b, 1.0f);

    auto junk = scriptrt::Array<uint8_t>::New(3);
    EXPECT_FALSE(copy->LoadImage(junk));
    EXPECT_EQ(copy->get_width(), 8);
    Object::Destroy(NativeOf(texture));
    Object::Destroy(NativeOf(copy));
}

TEST(TextureBindings, NotReadableAndBadArgumentsRaise)
{
    EXPECT_EQ(RaisedBy([] { Q::Texture2D::New(20000, 2); }),
              "QuellinEngine.QuellinException: Failed to create texture because of invalid parameters.");
    Ref<Q::Texture2D> texture = Q::Texture2D::New(2, 2);
    NativeOf(texture)->SetName("Ensign");
    texture->Apply(false, true);
    const std::string message = "QuellinEngine.QuellinException: Texture 'Ensign' is not readable, the texture memory "
                                "can not be accessed from scripts. You can make the texture readable in the Texture "
                                "Import Settings.";
    EXPECT_EQ(RaisedBy([&] { texture->GetPixel(0, 0); }), message);
    EXPECT_EQ(RaisedBy([&] { texture->SetPixel(0, 0, Q::Color(0, 0, 0, 0)); }), message);
    EXPECT_EQ(RaisedBy([&] { texture->EncodeToPNG(); }), message);
    EXPECT_EQ(RaisedBy([&] { texture->GetPixels32(); }), message);
    Object::Destroy(NativeOf(texture));
    EXPECT_NE(RaisedBy([&] { texture->get_width(); }), "");
}
