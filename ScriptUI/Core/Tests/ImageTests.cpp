// Image: its setters and after-load repairs, pixels per unit and native size, material and alpha
// texture, layout sizes, the alpha hit test for each image type, destroyed sprites and bad rects.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/Tests/ImageTestHelpers.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "Tests/Support/LogRecorder.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;

class UIImage : public ImageWorldTest
{
protected:
    // A 16 × 16 sprite, opaque except its transparent top-right quarter, with a 4-pixel border.
    SpriteArt CornerArt()
    {
        SpriteArt art;
        art.border = Vector4(4, 4, 4, 4);
        art.pixel = [](int32_t x, int32_t y) {
            return x >= 8 && y >= 8 ? Color32(255, 255, 255, 0) : Color32(255, 255, 255, 255);
        };
        return art;
    }
    // The screen point at a fraction of the image's rect (an overlay canvas: world is screen).
    static Vector2 ScreenAt(const Ref<Image>& image, float fx, float fy)
    {
        Ref<scriptrt::Array<Vector3>> corners = scriptrt::Array<Vector3>::New(4);
        image->get_rectTransform()->GetWorldCorners(corners);
        const Vector3 lo = (*corners)[0], hi = (*corners)[2];
        return Vector2(lo.x + (hi.x - lo.x) * fx, lo.y + (hi.y - lo.y) * fy);
    }
};

TEST_F(UIImage, SettersClampResetAndMarkOnlyOnChange)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Image> image = Add<Image>("Bar", canvas->get_transform());
    EXPECT_EQ(image->get_fillShape(), ImageFillMethod::Radial360);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);
    EXPECT_TRUE(image->get_drawCenter());
    EXPECT_TRUE(image->get_clockwiseFill());
    Pass();

    image->set_fillStart(2);
    image->set_fillShape(ImageFillMethod::Radial360); // unchanged: the start stays
    EXPECT_EQ(image->get_fillStart(), 2);
    image->set_fillShape(ImageFillMethod::Radial180);
    EXPECT_EQ(image->get_fillStart(), 0) << "a new fill shape starts at 0";
    Pass();

    struct Case
    {
        float set, stored;
    };
    for (const Case c : {Case{1.5f, 1}, Case{-2, 0}, Case{0.25f, 0.25f}})
    {
        image->set_fillAmount(c.set);
        EXPECT_EQ(image->get_fillAmount(), c.stored) << c.set;
        Pass();
        image->set_fillAmount(c.stored);
        EXPECT_FALSE(image->get_geometryDirty()) << "the stored value again marks nothing: " << c.set;
    }
    image->set_alphaHitTestMinimumThreshold(0.25f);
    EXPECT_FALSE(image->get_geometryDirty());
    EXPECT_FLOAT_EQ(image->get_eventAlphaThreshold(), 0.75f);
    image->set_eventAlphaThreshold(0.1f);
    EXPECT_FLOAT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.9f);
}

TEST_F(UIImage, AfterLoadRepairsFillStartAndAmount)
{
    struct Case
    {
        ImageFillMethod method;
        int32_t start;
        int32_t repaired;
    };
    const Case cases[] = {
        {ImageFillMethod::Horizontal, 2, 0}, {ImageFillMethod::Vertical, 1, 1},   {ImageFillMethod::Radial90, 3, 3},
        {ImageFillMethod::Radial360, 4, 0},  {ImageFillMethod::Radial180, -1, 0},
    };
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Image> image = Add<Image>("Loaded", canvas->get_transform());
    for (const Case& c : cases)
    {
        image->set_fillShape(c.method);
        image->set_fillStart(c.start);
        image->OnAfterDeserialize();
        EXPECT_EQ(image->get_fillStart(), c.repaired) << int(c.method) << " from " << c.start;
    }
}

TEST_F(UIImage, PixelsPerUnitNativeSizeAndLayoutSizes)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Image> image = Add<Image>("Icon", canvas->get_transform(), 10, 10);
    EXPECT_EQ(image->get_pixelsPerUnit(), 1.0f) << "no sprite: 100 over 100";
    EXPECT_EQ(image->get_preferredWidth(), 0.0f);
    image->SnapToNativeSize(); // no sprite: nothing
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta().x, 10);

    SpriteArt art;
    art.textureWidth = 256;
    art.textureHeight = 64;
    art.rect = Rect(0, 0, 256, 64);
    art.pixelsPerUnit = 200;
    art.border = Vector4(10, 6, 30, 2);
    image->set_sprite(MakeSprite(art));
    EXPECT_EQ(image->get_pixelsPerUnit(), 2.0f);
    image->SnapToNativeSize();
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta().x, 128);
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta().y, 32);
    EXPECT_EQ(image->get_rectTransform()->get_anchorMax(), image->get_rectTransform()->get_anchorMin());

    struct Case
    {
        ImageType type;
        float width, height;
    };
    for (const Case c : {Case{ImageType::Simple, 128, 32}, Case{ImageType::Filled, 128, 32},
                         Case{ImageType::Sliced, 20, 4}, Case{ImageType::Tiled, 20, 4}})
    {
        image->set_type(c.type);
        image->get_rectTransform()->set_sizeDelta(Vector2(500, 500)); // the rect does not matter
        EXPECT_EQ(image->get_preferredWidth(), c.width) << int(c.type);
        EXPECT_EQ(image->get_preferredHeight(), c.height) << int(c.type);
        EXPECT_EQ(image->get_minWidth(), 0.0f);
        EXPECT_EQ(image->get_flexibleWidth(), -1.0f);
    }
    canvas->set_referencePixelsPerUnit(50);
    EXPECT_EQ(image->get_pixelsPerUnit(), 4.0f);
}

TEST_F(UIImage, AlphaSplitSpriteUsesTheETC1MaterialAndSetsItsAlphaTexture)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Image> image = Add<Image>("Split", canvas->get_transform());
    Ref<Sprite> split = MakeSprite(SpriteArt());
    Ref<Texture2D> alpha = Texture2D::New(16, 16);
    SetAlphaSplitTexture(split, alpha);
    image->set_sprite(split);
    EXPECT_EQ(image->get_material(), Canvas::GetETC1SupportedCanvasMaterial());
    EXPECT_EQ(image->get_material(), Image::get_defaultETC1Material());
    EXPECT_EQ(image->get_textureForRendering(), split->get_texture());
    Pass();
    EXPECT_EQ(RendererAlphaTextureID(image->get_canvasRenderer()), NativeTextureID(alpha));

    image->set_sprite(MakeSprite(SpriteArt()));
    EXPECT_EQ(image->get_material(), image->get_fallbackMaterial());
    Pass();
    EXPECT_EQ(RendererAlphaTextureID(image->get_canvasRenderer()), NativeTextureID(alpha))
        << "a sprite without one leaves the alpha texture as it was";

    Ref<Material> custom = Material::New(Canvas::GetDefaultCanvasMaterial());
    image->set_sprite(split);
    image->set_material(custom);
    EXPECT_EQ(image->get_material(), custom) << "an explicit material wins";

    image->set_sprite(nullptr);
    Pass();
    EXPECT_EQ(RendererAlphaTextureID(image->get_canvasRenderer()), 0) << "no sprite clears it";
}

TEST_F(UIImage, AlphaHitTestReadsTheSpritePixelForEachType)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Image> image = Add<Image>("Button", canvas->get_transform(), 64, 64);
    const Ref<Sprite> plain = MakeSprite(CornerArt());
    SpriteArt packedArt = CornerArt();
    packedArt.textureWidth = 32;
    packedArt.rect = Rect(16, 0, 16, 16);
    packedArt.packed = true;
    packedArt.pixel = [](int32_t x, int32_t y) {
        const bool clear = x < 16 || (x - 16 >= 8 && y >= 8); // the atlas's left half is another sprite
        return clear ? Color32(0, 0, 0, 0) : Color32(255, 255, 255, 255);
    };
    const Ref<Sprite> packed = MakeSprite(packedArt);
    image->set_alphaHitTestMinimumThreshold(0.5f);
    Pass();
    for (const Ref<Sprite>& sprite : {plain, packed})
    {
        image->set_sprite(sprite);
        for (ImageType type : {ImageType::Simple, ImageType::Sliced, ImageType::Tiled, ImageType::Filled})
        {
            image->set_type(type);
            const bool packedSprite = sprite == packed;
            EXPECT_TRUE(image->AcceptsRaycastAt(ScreenAt(image, 0.1f, 0.1f), nullptr))
                << "opaque corner, type " << int(type) << " packed " << packedSprite;
            EXPECT_TRUE(image->AcceptsRaycastAt(ScreenAt(image, 0.9f, 0.1f), nullptr))
                << "opaque bottom right, type " << int(type) << " packed " << packedSprite;
            EXPECT_FALSE(image->AcceptsRaycastAt(ScreenAt(image, 0.9f, 0.9f), nullptr))
                << "transparent corner, type " << int(type) << " packed " << packedSprite;
        }
    }

    image->set_alphaHitTestMinimumThreshold(1.5f);
    EXPECT_FALSE(image->AcceptsRaycastAt(ScreenAt(image, 0.1f, 0.1f), nullptr)) << "above 1 refuses all";
}

TEST_F(UIImage, UnreadableTextureLogsOnceAndAccepts)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Image> image = Add<Image>("Locked", canvas->get_transform(), 64, 64);
    SpriteArt art = CornerArt();
    art.readable = false;
    image->set_sprite(MakeSprite(art));
    Pass();
    {
        LogRecorder log;
        EXPECT_TRUE(image->AcceptsRaycastAt(ScreenAt(image, 0.9f, 0.9f), nullptr)) << "threshold 0 reads nothing";
        EXPECT_EQ(log.lines.size(), 0u);
    }
    image->set_alphaHitTestMinimumThreshold(0.5f);
    LogRecorder log;
    EXPECT_TRUE(image->AcceptsRaycastAt(ScreenAt(image, 0.9f, 0.9f), nullptr));
    EXPECT_EQ(log.Count(kLogTypeError, "could not read the sprite's texture"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(UIImage, DestroyedSpritesAndBadRectsFallBack)
{
    Ref<Canvas> canvas = MakeCanvas();
    Ref<Image> image = Add<Image>("Gone", canvas->get_transform(), 100, 50);
    Ref<Sprite> sprite = MakeSprite(CornerArt());
    Ref<Sprite> swap = MakeSprite(CornerArt());
    image->set_sprite(sprite);
    image->set_overrideSprite(swap);
    EXPECT_EQ(image->get_overrideSprite(), swap);
    Object::DestroyImmediate(swap);
    EXPECT_EQ(image->get_overrideSprite(), sprite) << "a destroyed override counts as absent";
    Object::DestroyImmediate(sprite);
    EXPECT_EQ(image->get_textureForRendering(), Graphic::get_whiteTexture());
    EXPECT_FALSE(image->get_hasSliceBorder());
    image->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_TRUE(image->AcceptsRaycastAt(Vector2(200, 150), nullptr)) << "no sprite accepts";
    Pass();
    EXPECT_EQ(Graphic::get_sharedWorkMesh()->get_vertexCount(), 4) << "the default quad";

    image->set_sprite(MakeSprite(CornerArt()));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (ImageType type : {ImageType::Simple, ImageType::Sliced, ImageType::Tiled, ImageType::Filled})
        for (Vector2 size : {Vector2(0, 0), Vector2(nan, 10), Vector2(nan, nan)})
        {
            image->set_type(type);
            image->set_keepSpriteAspect(true);
            image->get_rectTransform()->set_sizeDelta(size);
            Pass();
            EXPECT_LE(Graphic::get_sharedWorkMesh()->get_vertexCount(), 36) << int(type);
        }
}
} // namespace
} // namespace UITests
