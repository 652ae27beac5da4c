// QuellinEngine.Sprite, SpriteRenderer and Sprites.DataUtility as script code uses them: the
// sprite's rectangles and textures, the refused texture rectangle of a tightly packed sprite, the
// renderer's sprite (null and destroyed sprites), tint and mirroring, and the sliced-sprite layout
// values with their null-argument error.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "ScriptAPI/SpriteRenderer.h"
#include "ScriptAPI/Sprites/DataUtility.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
struct SpriteScene
{
    SpriteScene() : go(MakeGameObject("Flag"))
    {
        texture = CreateTexture2D(64, 32, kTexFormatRGBA32, false);
        SpriteCreationSettings s;
        s.rect = Rectf(8, 4, 32, 16);
        s.pixelsPerUnit = 16;
        s.meshType = kSpriteMeshFullRect;
        s.border = Vector4f(2, 3, 4, 5);
        native = CreateSprite(*texture, s, "flag");
        renderer = static_cast<::SpriteRenderer*>(AddComponentChecked(go, 212, nullptr, nullptr));
        script = scriptrt::Cast<Q::Sprite>(Ref<System::Object>(WrapperOf(native)));
        rendererScript = scriptrt::Cast<Q::SpriteRenderer>(Ref<System::Object>(WrapperOf(renderer)));
    }
    ~SpriteScene()
    {
        DestroyObjectChecked(&go, true);
        if (native != nullptr)
            Object::Destroy(native);
        Object::Destroy(texture);
    }
    GameObject& go;
    Texture2D* texture;
    ::Sprite* native;
    ::SpriteRenderer* renderer;
    Ref<Q::Sprite> script;
    Ref<Q::SpriteRenderer> rendererScript;
};
} // namespace

TEST(SpriteScript, TheSpriteReadsItsRectanglesBorderScaleAndTextures)
{
    SpriteScene scene;
    const Q::Rect rect = scene.script->get_rect();
    EXPECT_EQ(8, rect.m_XMin);
    EXPECT_EQ(4, rect.m_YMin);
    EXPECT_EQ(32, rect.m_Width);
    EXPECT_EQ(16, rect.m_Height);
    EXPECT_EQ(16, scene.script->get_pixelsPerUnit());
    const Q::Vector4 border = scene.script->get_border();
    EXPECT_EQ(2, border.x);
    EXPECT_EQ(5, border.w);
    EXPECT_FALSE(scene.script->get_packed());
    EXPECT_EQ(scene.texture, ScriptingObjectGetCachedPtr(Engine(scene.script->get_texture().get())));
    EXPECT_EQ(nullptr, scene.script->get_associatedAlphaSplitTexture());
    EXPECT_EQ(32, scene.script->get_textureRect().m_Width);

    // Packed tightly, the texture rectangle does not describe the sprite.
    scene.native->GetRenderData().settingsRaw = 1;
    EXPECT_TRUE(scene.script->get_packed());
    EXPECT_EQ(RaisedBy([&] { scene.script->get_textureRect(); }),
              "QuellinEngine.QuellinException: Sprite is not rectangle-packed. TextureRect is invalid.");
    scene.native->GetRenderData().settingsRaw = 3; // rectangle packing
    EXPECT_EQ(32, scene.script->get_textureRect().m_Width);
}

TEST(SpriteScript, TheRendererTakesSpritesTintAndMirroring)
{
    SpriteScene scene;
    scene.rendererScript->set_sprite(scene.script);
    EXPECT_EQ(scene.native, scene.renderer->GetCachedSprite());
    EXPECT_EQ(scene.native, ScriptingObjectGetCachedPtr(Engine(scene.rendererScript->get_sprite().get())));
    scene.rendererScript->set_color(Q::Color(1, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(0.25f, scene.renderer->GetColor().b);
    EXPECT_EQ(0.75f, scene.rendererScript->get_color().a);
    scene.rendererScript->set_flipX(true);
    EXPECT_TRUE(scene.renderer->GetFlipX());
    EXPECT_TRUE(scene.rendererScript->get_flipX());
    EXPECT_FALSE(scene.rendererScript->get_flipY());
    scene.rendererScript->set_flipY(true);
    EXPECT_TRUE(scene.renderer->GetFlipY());

    // Null clears the sprite; a destroyed sprite reads back as null.
    scene.rendererScript->set_sprite(nullptr);
    EXPECT_EQ(nullptr, scene.renderer->GetCachedSprite());
    EXPECT_EQ(0, scene.renderer->GetSpriteID());
    scene.rendererScript->set_sprite(scene.script);
    Object::Destroy(scene.native);
    scene.native = nullptr;
    EXPECT_EQ(nullptr, scene.renderer->GetCachedSprite());
    EXPECT_EQ(nullptr, scene.rendererScript->get_sprite());
    EXPECT_NE(RaisedBy([&] { scene.script->get_rect(); }), "");
}

TEST(SpriteScript, DataUtilityGivesTheSlicedLayoutAndRefusesNull)
{
    SpriteScene scene;
    const Q::Vector4 outer = Q::Sprites::DataUtility::GetOuterUV(scene.script);
    EXPECT_FLOAT_EQ(8.0f / 64, outer.x);
    EXPECT_FLOAT_EQ(40.0f / 64, outer.z);
    const Q::Vector4 inner = Q::Sprites::DataUtility::GetInnerUV(scene.script);
    EXPECT_FLOAT_EQ(10.0f / 64, inner.x);
    EXPECT_FLOAT_EQ(7.0f / 32, inner.y);
    EXPECT_FLOAT_EQ(36.0f / 64, inner.z);
    EXPECT_FLOAT_EQ(15.0f / 32, inner.w);
    const Q::Vector4 padding = Q::Sprites::DataUtility::GetPadding(scene.script);
    EXPECT_EQ(0, padding.x);
    EXPECT_EQ(0, padding.w);
    const Q::Vector2 minimum = Q::Sprites::DataUtility::GetMinSize(scene.script);
    EXPECT_EQ(6, minimum.x);
    EXPECT_EQ(8, minimum.y);
    EXPECT_EQ(RaisedBy([] { Q::Sprites::DataUtility::GetPadding(nullptr); }), "System.NullReferenceException: ");
}
