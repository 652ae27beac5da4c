#pragma once
// QuellinEngine.UI.Image ("UI/Image"): draws a sprite over the element's rect, stretched
// (Simple), nine-sliced (Sliced), tiled (Tiled) or partly filled along a direction or an angle
// (Filled; health bars, cooldown timers). It picks its material and texture from the sprite, sets
// the alpha texture of sprites whose alpha lives in a second texture, sizes itself to the sprite on
// request, reports the sprite's sizes to layout, and can refuse hits on transparent pixels.
//
//     Ref<Image> bar = gameObject->AddComponent<Image>();
//     bar->set_sprite(barSprite);
//     bar->set_type(ImageType::Filled);
//     bar->set_fillShape(ImageFillMethod::Horizontal);
//     bar->set_fillAmount(health / maxHealth);          // clamped to 0..1
//     bar->set_alphaHitTestMinimumThreshold(0.5f);      // clicks on transparent pixels miss
#include <cstdint>

#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "ScriptUI/Core/ClippableGraphic.h"
#include "ScriptUI/Layout/LayoutInterfaces.h"

namespace QuellinEngine
{
class Sprite;
struct Color32;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
enum class ImageType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};
SCRIPT_ENUM(ImageType, "QuellinEngine.UI", Simple, Sliced, Tiled, Filled);

enum class ImageFillMethod : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};
SCRIPT_ENUM(ImageFillMethod, "QuellinEngine.UI", Horizontal, Vertical, Radial90, Radial180, Radial360);

class Image : public ClippableGraphic,
              public ISerializationCallbackReceiver,
              public ILayoutSource,
              public IRaycastLocationFilter
{
    SCRIPT_CLASS(Image, ClippableGraphic);

public:
    // Shared by every image: the ETC1 canvas material and the mesh builders' scratch arrays
    // (meshes are built on the main thread only).
    struct Statics
    {
        Ref<Material> s_ETC1DefaultUI;
        Ref<scriptrt::Array<Vector2>> s_VertScratch;
        Ref<scriptrt::Array<Vector2>> s_UVScratch;
        Ref<scriptrt::Array<Vector3>> s_Xy;
        Ref<scriptrt::Array<Vector3>> s_Uv;
    };
    static Statics& S();

    // The tiled mesh's vertex cap.
    static constexpr int32_t kMaxTiledVertices = 65000;

    void ctor();

    Ref<Sprite> get_sprite() { return m_Sprite; }
    void set_sprite(Ref<Sprite> value);
    // The override sprite when set and alive, else the sprite.
    Ref<Sprite> get_overrideSprite() { return get_activeSprite(); }
    void set_overrideSprite(Ref<Sprite> value);
    ImageType get_type() { return m_Type; }
    void set_type(ImageType value);
    bool get_keepSpriteAspect() { return m_PreserveAspect; }
    void set_keepSpriteAspect(bool value);
    bool get_drawCenter() { return m_FillCenter; }
    void set_drawCenter(bool value);
    ImageFillMethod get_fillShape() { return m_FillMethod; }
    // Also resets the fill start to 0 on a change.
    void set_fillShape(ImageFillMethod value);
    float get_fillAmount() { return m_FillAmount; }
    void set_fillAmount(float value);
    bool get_clockwiseFill() { return m_FillClockwise; }
    void set_clockwiseFill(bool value);
    int32_t get_fillStart() { return m_FillOrigin; }
    void set_fillStart(int32_t value);
    float get_alphaHitTestMinimumThreshold() { return m_AlphaHitTestMinimumThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    // Obsolete: one minus the minimum threshold. "eventAlphaThreshold has been deprecated. Use
    // eventMinimumAlphaThreshold instead (QuellinUpgradable) -> alphaHitTestMinimumThreshold"
    float get_eventAlphaThreshold() { return 1 - m_AlphaHitTestMinimumThreshold; }
    void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1 - value; }

    static Ref<Material> get_defaultETC1Material();
    Ref<Texture> get_textureForRendering() override;
    bool get_hasSliceBorder();
    // Sprite pixels per unit over the canvas's reference pixels per unit.
    float get_pixelsPerUnit();
    Ref<Material> get_material() override;
    void set_material(Ref<Material> value) override { Graphic::set_material(value); }

    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    void SnapToNativeSize() override;
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    using ClippableGraphic::OnPopulateMesh;
    void UploadMaterial() override;

    void MeasureHorizontal() override {}
    void MeasureVertical() override {}
    float get_minWidth() override { return 0; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return 0; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1; }
    int32_t get_priority() override { return 0; }

    bool AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera) override;

    // Shrinks both borders of an axis in proportion when the rect is too small for them.
    static Vector4 FitBordersToRect(Vector4 border, Rect rect);
    // The point (from the rect's bottom-left corner) in the sprite's pixels, by the image type.
    Vector2 MapPointToSprite(Vector2 local, Rect rect);

    // The mesh builders, each starting with an empty vertex helper.
    Vector4 ComputeDrawRect(bool preserveAspect);
    void BuildSimpleMesh(Ref<VertexHelper> vh, bool preserveAspect);
    void BuildSlicedMesh(Ref<VertexHelper> vh);
    void BuildTiledMesh(Ref<VertexHelper> vh);
    void BuildFilledMesh(Ref<VertexHelper> vh, bool preserveAspect);
    static void AddQuad(Ref<VertexHelper> vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
                        Vector2 uvMax);
    static void AddQuad(Ref<VertexHelper> vh, Ref<scriptrt::Array<Vector3>> quadPositions, Color32 color,
                        Ref<scriptrt::Array<Vector3>> quadUVs);
    // Cuts the quad (positions and UVs) to the swept part of a quarter; false: nothing to draw.
    static bool CutRadialQuad(Ref<scriptrt::Array<Vector3>> xy, Ref<scriptrt::Array<Vector3>> uv, float fill,
                              bool invert, int32_t corner);
    static void CutRadialArray(Ref<scriptrt::Array<Vector3>> xy, float cos, float sin, bool invert, int32_t corner);

private:
    friend struct scriptrt::Reflect<Image>;
    Ref<Sprite> get_activeSprite();
    void BuildTiledBorders(Ref<VertexHelper> vh, const Rect& rect, const Vector4& outer, const Vector2& uvMin,
                           const Vector2& uvMax, const Vector4& centre, float tileWidth, float tileHeight, int32_t nW,
                           int32_t nH, Color32 color);

    Ref<Sprite> m_Sprite;
    Ref<Sprite> m_OverrideSprite;
    ImageType m_Type;
    bool m_PreserveAspect;
    bool m_FillCenter;
    ImageFillMethod m_FillMethod;
    float m_FillAmount;
    bool m_FillClockwise;
    int32_t m_FillOrigin;
    float m_AlphaHitTestMinimumThreshold;
};
} // namespace QuellinEngine::UI
