#pragma once
// Stencil masking. A `Mask` limits what its children draw to the shape of its own graphic: the
// graphic writes one stencil bit for the mask's depth, the masked graphics below test all the
// bits of the masks above them, and after the children the renderer draws the graphic again
// with a pop material that clears the bit. At most 8 masks nest on one sort root (the nearest
// override-sorting canvas, else the outermost canvas).
//
// `StencilMaterialCache` owns the stencil copies of base materials, one per (material, setting),
// shared and reference-counted; `MaskHierarchy` holds the hierarchy queries of stencil masks and
// of rect masks.
//
//     Ref<Material> copy = StencilMaterialCache::Add(base, 1, StencilOp::Replace, CompareFunction::Always,
//                                                    ColorWriteMask::All, 255, 255);
//     ...
//     StencilMaterialCache::Remove(copy);      // the copy goes with its last reference
#include <cstdint>

#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptUI/Core/MaterialModifiers.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
class Camera;
class Material;
class RectTransform;
class Transform;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class Graphic;
class IRectClippable;
class RectMask2D;

// The engine's stencil pass operations, compare functions and colour write masks (the values the
// UI shaders read).
enum class StencilOp : int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
};
enum class CompareFunction : int32_t
{
    Equal = 3,
    Always = 8,
};
enum class ColorWriteMask : int32_t
{
    None = 0,
    All = 15,
};
SCRIPT_ENUM(StencilOp, "QuellinEngine.Rendering", Keep, Zero, Replace);
SCRIPT_ENUM(CompareFunction, "QuellinEngine.Rendering", Equal, Always);
SCRIPT_ENUM(ColorWriteMask, "QuellinEngine.Rendering", None, All);

class Mask : public EventSystems::UIComponentBase, public IRaycastLocationFilter, public IRenderMaterialModifier
{
    SCRIPT_CLASS(Mask, EventSystems::UIComponentBase);

public:
    void ctor();

    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    Ref<Graphic> get_graphic();
    Ref<RectTransform> get_rectTransform();
    virtual bool IsMaskingActive();
    bool AcceptsRaycastAt(Vector2 sp, Ref<Camera> eventCamera) override;
    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;

    void OnEnable() override;
    void OnDisable() override;

    Ref<Material> get_maskMaterial() { return m_MaskMaterial; }
    Ref<Material> get_unmaskMaterial() { return m_UnmaskMaterial; }

private:
    friend struct scriptrt::Reflect<Mask>;
    Ref<RectTransform> m_RectTransform;
    bool m_ShowMaskGraphic;
    Ref<Graphic> m_Graphic;
    Ref<Material> m_MaskMaterial;
    Ref<Material> m_UnmaskMaterial;
};

class StencilMaterialEntry : public System::Object
{
    SCRIPT_CLASS(StencilMaterialEntry, System::Object);

public:
    void ctor() { compareFunction = int32_t(CompareFunction::Always); }

    Ref<Material> baseMaterial;
    Ref<Material> customMaterial;
    int32_t count;
    int32_t stencilId;
    int32_t operation;
    int32_t compareFunction;
    int32_t readMask;
    int32_t writeMask;
    bool useAlphaClip;
    int32_t colorMask;
};

class StencilMaterialCache : public System::Object
{
    SCRIPT_CLASS(StencilMaterialCache, System::Object);

public:
    using EntryList = System::Collections::Generic::List<Ref<StencilMaterialEntry>>;
    struct Statics
    {
        Ref<EntryList> m_List;
    };
    static Statics& S();

    // Read and write masks 255.
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilID, StencilOp operation,
                             CompareFunction compareFunction, ColorWriteMask colorWriteMask);
    // The caller owns one reference of the result and hands it back with Remove. A reference of 0
    // or less with all colour channels, a missing material, or one without the stencil properties
    // (warned about) comes back unchanged.
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilID, StencilOp operation,
                             CompareFunction compareFunction, ColorWriteMask colorWriteMask, int32_t readMask,
                             int32_t writeMask);
    static void Remove(Ref<Material> customMat);
    static void ClearAll();
    // The entries, in insertion order (for tests and diagnostics).
    static Ref<EntryList> get_entries();
};

class MaskHierarchy
{
public:
    // Every IStencilMaskable below the component (not on its own object) refreshes its masking.
    static void NotifyStencilChange(Ref<Component> mask);
    // The nearest override-sorting canvas's transform, else the outermost canvas's; none without.
    static Ref<Transform> FindSortRootCanvas(Ref<Transform> start);
    // Active masks with an active graphic on the parents of `transform`, up to `stopAfter`.
    static int32_t CountStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter);

    // Every IRectClippable below the component (not on its own object) refreshes its clipping.
    static void NotifyRectMaskStateChanged(Ref<Component> rectMask);
    static bool IsSelfOrDescendant(Ref<Transform> father, Ref<Transform> child);
    // The nearest active rect mask above (not on the clippable's own object), unless an
    // override-sorting canvas lies between them.
    static Ref<RectMask2D> FindClipperFor(Ref<IRectClippable> clippable);
    // The rect masks that clip `clipper`'s targets, outermost first, `clipper` last.
    static void CollectEnclosingRectMasks(Ref<RectMask2D> clipper,
                                          Ref<System::Collections::Generic::List<Ref<RectMask2D>>> masks);
};
} // namespace QuellinEngine::UI
