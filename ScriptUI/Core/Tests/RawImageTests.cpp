// RawImage: texture and UV window setters, the texture it renders, native size, its quad, and
// destroyed textures, materials and canvases.
#include <gtest/gtest.h>

#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

class RawImageTest : public GraphicWorldTest
{
};

TEST_F(RawImageTest, TextureUvWindowAndNativeSize)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<RawImage> image = Add<RawImage>("Picture", canvas->get_transform(), 100, 50);
    Pass();
    EXPECT_EQ(image->get_textureForRendering(), Graphic::get_whiteTexture()) << "no texture: white";
    Ref<Texture2D> picture = Texture2D::New(256, 128);
    image->set_texture(picture);
    EXPECT_TRUE(image->get_geometryDirty());
    EXPECT_TRUE(image->get_materialDirty());
    Pass();
    image->set_texture(picture);
    EXPECT_FALSE(image->get_geometryDirty()) << "the same texture marks nothing";

    image->set_uvRect(Rect(0, 0, 0.5f, 0.5f));
    image->SnapToNativeSize();
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta().x, 128);
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta().y, 64);
    EXPECT_EQ(image->get_rectTransform()->get_anchorMax(), image->get_rectTransform()->get_anchorMin());

    image->set_uvRect(Rect(0.25f, 0, 0.5f, 1));
    Pass();
    Ref<scriptrt::Array<Vector2>> uv = Graphic::get_sharedWorkMesh()->get_uv();
    ASSERT_EQ(uv->get_Length(), 4);
    const float expected[4][2] = {{0.25f, 0}, {0.25f, 1}, {0.75f, 1}, {0.75f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*uv)[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ((*uv)[i].y, expected[i][1]) << i;
    }
}

TEST_F(RawImageTest, DestroyedTextureMaterialAndCanvas)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<RawImage> image = Add<RawImage>("Picture", canvas->get_transform(), 100, 50);
    Ref<Texture2D> picture = Texture2D::New(8, 8);
    image->set_texture(picture);
    Pass();
    Object::DestroyImmediate(picture);
    EXPECT_EQ(image->get_textureForRendering(), Graphic::get_whiteTexture());
    image->set_texture(nullptr); // a destroyed texture equals none: nothing to mark
    EXPECT_FALSE(image->get_geometryDirty());

    Ref<Material> custom = Material::New(Canvas::GetDefaultCanvasMaterial());
    image->set_material(custom);
    Object::DestroyImmediate(custom);
    EXPECT_EQ(image->get_material(), Canvas::GetDefaultCanvasMaterial()) << "a destroyed material: the fallback";
    image->set_texture(Texture2D::New(4, 4));
    Pass();
    EXPECT_EQ(Graphic::get_sharedWorkMesh()->get_vertexCount(), 4);

    Object::DestroyImmediate(canvas);
    image->get_rectTransform()->set_sizeDelta(Vector2{30, 30});
    image->MarkAllDirty();
    Pass();
    EXPECT_EQ(image->get_owningCanvas().object(), nullptr);
}
} // namespace
} // namespace UITests
