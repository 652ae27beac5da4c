// A script's view of textures: creation, pixels, Apply, image loading and PNG encoding, and the
// managed exception for textures that are not readable.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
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
} // namespace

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
