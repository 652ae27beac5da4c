// Internal calls of the UI canvas: QuellinEngine.CanvasGroup, QuellinEngine.CanvasRenderer (with
// the conversions between lists of UI vertices and vertex streams), QuellinEngine.RectTransformUtility
// and QuellinEngine.Canvas; and the canvas manager's call of the will-render event by name.
// Vectors, colours and rects travel by address in their script layouts.
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Bindings/UIBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

template<class T>
T* NativeArgument(ScriptingObjectPtr argument)
{
    return dynamic_cast<T*>(ScriptingObjectGetCachedPtr(argument));
}

ScriptingObjectPtr Wrap(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// ---- CanvasGroup --------------------------------------------------------------------------

float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CanvasGroup>(self).GetAlpha();
}
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<CanvasGroup>(self).SetAlpha(value);
}
bool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CanvasGroup>(self).GetInteractable();
}
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CanvasGroup>(self).GetBlocksRaycasts();
}
void CanvasGroup_set_blocksRaycasts(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<CanvasGroup>(self).SetBlocksRaycasts(value);
}
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CanvasGroup>(self).GetIgnoreParentGroups();
}

// ---- CanvasRenderer -----------------------------------------------------------------------

void CanvasRenderer_SetColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetColor(*color);
}
void CanvasRenderer_GetColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = GetNativeOrRaise<CanvasRenderer>(self).GetColor();
}
void CanvasRenderer_EnableRectClipping(ScriptingObjectPtr self, const Rectf* rect)
{
    GetNativeOrRaise<CanvasRenderer>(self).EnableRectClipping(Vector4f(rect->x, rect->y, rect->width, rect->height));
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    GetNativeOrRaise<CanvasRenderer>(self).DisableRectClipping();
}
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetHasPopInstruction(value);
}
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CanvasRenderer>(self).GetMaterialCount();
}
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetMaterialCount(value);
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetMaterial(NativeArgument<Material>(material), index);
}
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetPopMaterialCount(value);
}
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetPopMaterial(NativeArgument<Material>(material), index);
}
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetTexture(NativeArgument<Texture>(texture));
}
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetAlphaTexture(NativeArgument<Texture>(texture));
}
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetMesh(NativeArgument<Mesh>(mesh));
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    GetNativeOrRaise<CanvasRenderer>(self).Clear();
}
bool CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CanvasRenderer>(self).GetCull();
}
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<CanvasRenderer>(self).SetCull(value);
}
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    CanvasRenderer& renderer = GetNativeOrRaise<CanvasRenderer>(self);
    return renderer.GetCanvas() != nullptr ? renderer.GetAbsoluteDepth() : -1;
}
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<CanvasRenderer>(self).GetHasMoved();
}

// ---- Vertex streams -----------------------------------------------------------------------

// The UI vertex as both sides lay it out (60 bytes).
struct UIVertexRecord
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(UIVertexRecord) == 60, "the script side's UIVertex");

// A script List's three fields: the item array, the size and the version.
struct ListView
{
    ScriptingObjectPtr list;
    ScriptingArrayPtr* items;
    int32_t* size;
    int32_t* version;

    int64_t Capacity() const { return ScriptingArrayLengthSafe(*items); }
};

template<class T>
T* FieldAddress(ScriptingObjectPtr object, ScriptingFieldPtr field)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

ListView ViewList(ScriptingObjectPtr list, const char* what)
{
    if (list == nullptr)
        RaiseArgumentNullException(what);
    ScriptingClassPtr klass = ScriptingObjectGetClass(list);
    ScriptingFieldPtr items = GetGenericListItemsField(klass);
    ScriptingFieldPtr size = ScriptingClassGetFieldFromName(klass, "_size");
    ScriptingFieldPtr version = ScriptingClassGetFieldFromName(klass, "_version");
    if (items == nullptr || size == nullptr || version == nullptr)
        RaiseArgumentException("%s must be a List", what);
    return ListView{list, FieldAddress<ScriptingArrayPtr>(list, items), FieldAddress<int32_t>(list, size),
                    FieldAddress<int32_t>(list, version)};
}

[[noreturn]] void RaiseOutOfRange(const char* what)
{
    ScriptingRaiseException(
        ScriptingExceptionNew(ScriptingGetCorlibImage(), "System", "ArgumentOutOfRangeException", what));
}

// A list read in place: its size must not pass its item array.
template<class T>
const T* ReadItems(const ListView& view, const char* what)
{
    if (*view.size < 0 || *view.size > view.Capacity())
        RaiseOutOfRange(what);
    return *view.size == 0 ? nullptr : static_cast<const T*>(ScriptingArrayElementPtr(*view.items, 0, sizeof(T)));
}

// Writes count records: a new item array of exactly count elements when the old one is shorter.
template<class T>
void FillList(const ListView& view, const T* records, int64_t count, ScriptingClassPtr elementClass,
              const char* elementName)
{
    if (view.Capacity() < count)
    {
        if (elementClass == nullptr)
            RaiseQuellinException("The script class %s is not loaded.", elementName);
        *view.items = ScriptingArrayNew(elementClass, sizeof(T), count);
    }
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(*view.items, 0, sizeof(T)), records, size_t(count) * sizeof(T));
    *view.size = int32_t(count);
    ++*view.version;
}

struct Float2
{
    float v[2];
};
struct Float3
{
    float v[3];
};
struct Float4
{
    float v[4];
};
struct Byte4
{
    uint8_t v[4];
};

ScriptingClassPtr UIVertexClass()
{
    return GetTextRenderingScriptingClasses().uiVertex;
}

void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents)
{
    const ListView vertexList = ViewList(verts, "verts");
    const ListView lists[6] = {ViewList(positions, "positions"), ViewList(normals, "normals"),
                               ViewList(colors, "colors"),       ViewList(uv0s, "uv0s"),
                               ViewList(uv1s, "uv1s"),           ViewList(tangents, "tangents")};
    const UIVertexRecord* vertices = ReadItems<UIVertexRecord>(vertexList, "verts");
    const size_t n = size_t(*vertexList.size);
    std::vector<Float3> p(n), nr(n);
    std::vector<Byte4> c(n);
    std::vector<Float2> t0(n), t1(n);
    std::vector<Float4> tg(n);
    for (size_t i = 0; i < n; ++i)
    {
        std::memcpy(p[i].v, vertices[i].position, 12);
        std::memcpy(nr[i].v, vertices[i].normal, 12);
        std::memcpy(c[i].v, vertices[i].color, 4);
        std::memcpy(t0[i].v, vertices[i].uv0, 8);
        std::memcpy(t1[i].v, vertices[i].uv1, 8);
        std::memcpy(tg[i].v, vertices[i].tangent, 16);
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    FillList(lists[0], p.data(), int64_t(n), common.vector3, "Vector3");
    FillList(lists[1], nr.data(), int64_t(n), common.vector3, "Vector3");
    FillList(lists[2], c.data(), int64_t(n), common.color32, "Color32");
    FillList(lists[3], t0.data(), int64_t(n), common.vector2, "Vector2");
    FillList(lists[4], t1.data(), int64_t(n), common.vector2, "Vector2");
    FillList(lists[5], tg.data(), int64_t(n), common.vector4, "Vector4");
}

void CanvasRenderer_SplitIndiciesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    const ListView vertexList = ViewList(verts, "verts");
    const ListView indexList = ViewList(indices, "indices");
    const int32_t n = std::max(0, *vertexList.size);
    std::vector<int32_t> scratch(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        scratch[size_t(i)] = i;
    FillList(indexList, scratch.data(), n, GetScriptingManager()->GetCoreClasses().int32, "Int32");
}

void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    const ListView vertexList = ViewList(verts, "verts");
    const ListView p = ViewList(positions, "positions"), c = ViewList(colors, "colors"), t0 = ViewList(uv0s, "uv0s"),
                   t1 = ViewList(uv1s, "uv1s"), nr = ViewList(normals, "normals"), tg = ViewList(tangents, "tangents"),
                   ix = ViewList(indices, "indices");
    const int32_t* index = ReadItems<int32_t>(ix, "indices");
    const size_t n = size_t(*ix.size);
    // Every index must lie inside every stream's list: nothing is written otherwise.
    const ListView* streams[6] = {&p, &c, &t0, &t1, &nr, &tg};
    int64_t limit = INT64_MAX;
    for (const ListView* stream : streams)
        limit = std::min<int64_t>(limit, std::min<int64_t>(*stream->size, stream->Capacity()));
    for (size_t j = 0; j < n; ++j)
        if (index[j] < 0 || index[j] >= limit)
            RaiseOutOfRange("An index of the index list lies outside a vertex stream.");
    std::vector<UIVertexRecord> scratch(n);
    const auto* pp = ReadItems<Float3>(p, "positions");
    const auto* cc = ReadItems<Byte4>(c, "colors");
    const auto* u0 = ReadItems<Float2>(t0, "uv0s");
    const auto* u1 = ReadItems<Float2>(t1, "uv1s");
    const auto* nn = ReadItems<Float3>(nr, "normals");
    const auto* tt = ReadItems<Float4>(tg, "tangents");
    for (size_t j = 0; j < n; ++j)
    {
        const int32_t e = index[j];
        std::memcpy(scratch[j].position, pp[e].v, 12);
        std::memcpy(scratch[j].normal, nn[e].v, 12);
        std::memcpy(scratch[j].color, cc[e].v, 4);
        std::memcpy(scratch[j].uv0, u0[e].v, 8);
        std::memcpy(scratch[j].uv1, u1[e].v, 8);
        std::memcpy(scratch[j].tangent, tt[e].v, 16);
    }
    FillList(vertexList, scratch.data(), int64_t(n), UIVertexClass(), "UIVertex");
}

// ---- RectTransformUtility -----------------------------------------------------------------

bool RectTransformUtility_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f* point,
                                                       ScriptingObjectPtr camera)
{
    return RectTransformUtility::RectangleContainsScreenPoint(NativeArgument<RectTransform>(rect), *point,
                                                              NativeArgument<Camera>(camera));
}
void RectTransformUtility_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr transform,
                                           ScriptingObjectPtr canvas, Vector2f* out)
{
    *out = RectTransformUtility::PixelAdjustPoint(*point, NativeArgument<Transform>(transform),
                                                  NativeArgument<Canvas>(canvas));
}
void RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf* out)
{
    *out = RectTransformUtility::PixelAdjustRect(NativeArgument<RectTransform>(rect), NativeArgument<Canvas>(canvas));
}

// ---- Canvas -------------------------------------------------------------------------------

int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetRenderMode();
}
void Canvas_set_renderMode(ScriptingObjectPtr self, int32_t mode)
{
    GetNativeOrRaise<Canvas>(self).SetRenderMode(mode);
}
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).IsRootCanvas();
}
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    PPtr<Camera> camera(GetNativeOrRaise<Canvas>(self).GetWorldCamera());
    return Wrap(camera.Resolve());
}
void Canvas_set_worldCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    Camera* native = NativeArgument<Camera>(camera);
    GetNativeOrRaise<Canvas>(self).SetWorldCamera(native != nullptr ? native->GetInstanceID() : 0);
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetScaleFactor();
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<Canvas>(self).SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<Canvas>(self).SetReferencePixelsPerUnit(value);
}
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetPixelPerfect();
}
void Canvas_set_planeDistance(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<Canvas>(self).SetPlaneDistance(value);
}
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    Canvas& canvas = GetNativeOrRaise<Canvas>(self);
    return GetCanvasManagerPtr() != nullptr ? GetCanvasManager().GetRenderOrder(canvas) : 0;
}
bool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetOverrideSorting();
}
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<Canvas>(self).SetOverrideSorting(value);
}
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetSortingOrder();
}
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    // The managed int is cut to the stored 16 bits.
    GetNativeOrRaise<Canvas>(self).SetSortingOrder(int16_t(uint16_t(uint32_t(value) & 0xFFFFu)));
}
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetTargetDisplay();
}
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Canvas>(self).GetSortingLayerID();
}
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    GetNativeOrRaise<Canvas>(self).SetSortingLayerID(value);
}
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    return Wrap(&GetNativeOrRaise<Canvas>(self).GetRootCanvas());
}
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return Wrap(Canvas::GetDefaultCanvasMaterial());
}
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return Wrap(Canvas::GetETC1SupportedCanvasMaterial());
}
} // namespace

namespace
{
// An engine-image method found by name once per script domain; null before scripting runs or
// when the image lacks it.
struct EngineMethodByName
{
    const char* className;
    const char* methodName;
    int argumentCount;
    ScriptingImagePtr image = nullptr;
    ScriptingMethodPtr method = nullptr;

    ScriptingMethodPtr Find()
    {
        if (!IsScriptingRuntimeInitialized())
            return nullptr;
        ScriptingManager* manager = GetScriptingManager();
        ScriptingImagePtr current = manager != nullptr ? manager->GetCoreClasses().engineImage : nullptr;
        if (current == nullptr)
            return nullptr;
        if (current != image)
        {
            image = current;
            ScriptingClassPtr klass = ScriptingClassFromName(current, "QuellinEngine", className);
            method = klass != nullptr ? ScriptingClassFindMethod(klass, methodName, argumentCount) : nullptr;
        }
        return method;
    }
};
} // namespace

void SendWillRenderCanvasesToScript()
{
    static EngineMethodByName s_Send{"Canvas", "SendWillRenderCanvases", 0};
    ScriptingMethodPtr method = s_Send.Find();
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    ScriptingExceptionPtr exception = nullptr; // a listener's exception is logged by the call
    call.Invoke(&exception, false);
}

void SendReapplyDrivenPropertiesToScript(RectTransform& transform)
{
    static EngineMethodByName s_Send{"RectTransform", "SendReapplyDrivenProperties", 1};
    ScriptingMethodPtr method = s_Send.Find();
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddObject(GetOrCreateScriptingWrapper(&transform));
    ScriptingExceptionPtr exception = nullptr; // a subscriber's exception is logged by the call
    call.Invoke(&exception, false);
}

void RegisterUIInternalCalls()
{
    RegisterInternalCall("QuellinEngine.CanvasGroup::get_alpha", &CanvasGroup_get_alpha);
    RegisterInternalCall("QuellinEngine.CanvasGroup::set_alpha", &CanvasGroup_set_alpha);
    RegisterInternalCall("QuellinEngine.CanvasGroup::get_interactable", &CanvasGroup_get_interactable);
    RegisterInternalCall("QuellinEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_get_blocksRaycasts);
    RegisterInternalCall("QuellinEngine.CanvasGroup::set_blocksRaycasts", &CanvasGroup_set_blocksRaycasts);
    RegisterInternalCall("QuellinEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_get_ignoreParentGroups);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &CanvasRenderer_SetColor);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::INTERNAL_CALL_GetColor", &CanvasRenderer_GetColor);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping",
                         &CanvasRenderer_EnableRectClipping);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::DisableRectClipping", &CanvasRenderer_DisableRectClipping);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::set_hasPopInstruction", &CanvasRenderer_set_hasPopInstruction);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::get_materialCount", &CanvasRenderer_get_materialCount);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::set_materialCount", &CanvasRenderer_set_materialCount);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_SetMaterial);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::set_popMaterialCount", &CanvasRenderer_set_popMaterialCount);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::SetPopMaterial", &CanvasRenderer_SetPopMaterial);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::SetTexture", &CanvasRenderer_SetTexture);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::SetAlphaTexture", &CanvasRenderer_SetAlphaTexture);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::SetMesh", &CanvasRenderer_SetMesh);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::Clear", &CanvasRenderer_Clear);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
                         &CanvasRenderer_SplitUIVertexStreamsInternal);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::SplitIndiciesStreamsInternal",
                         &CanvasRenderer_SplitIndiciesStreamsInternal);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::CreateUIVertexStreamInternal",
                         &CanvasRenderer_CreateUIVertexStreamInternal);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::get_cull", &CanvasRenderer_get_cull);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::set_cull", &CanvasRenderer_set_cull);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_get_absoluteDepth);
    RegisterInternalCall("QuellinEngine.CanvasRenderer::get_hasMoved", &CanvasRenderer_get_hasMoved);
    RegisterInternalCall("QuellinEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         &RectTransformUtility_RectangleContainsScreenPoint);
    RegisterInternalCall("QuellinEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                         &RectTransformUtility_PixelAdjustPoint);
    RegisterInternalCall("QuellinEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
                         &RectTransformUtility_PixelAdjustRect);
    RegisterInternalCall("QuellinEngine.Canvas::get_renderMode", &Canvas_get_renderMode);
    RegisterInternalCall("QuellinEngine.Canvas::set_renderMode", &Canvas_set_renderMode);
    RegisterInternalCall("QuellinEngine.Canvas::get_isRootCanvas", &Canvas_get_isRootCanvas);
    RegisterInternalCall("QuellinEngine.Canvas::get_worldCamera", &Canvas_get_worldCamera);
    RegisterInternalCall("QuellinEngine.Canvas::set_worldCamera", &Canvas_set_worldCamera);
    RegisterInternalCall("QuellinEngine.Canvas::get_scaleFactor", &Canvas_get_scaleFactor);
    RegisterInternalCall("QuellinEngine.Canvas::set_scaleFactor", &Canvas_set_scaleFactor);
    RegisterInternalCall("QuellinEngine.Canvas::get_referencePixelsPerUnit", &Canvas_get_referencePixelsPerUnit);
    RegisterInternalCall("QuellinEngine.Canvas::set_referencePixelsPerUnit", &Canvas_set_referencePixelsPerUnit);
    RegisterInternalCall("QuellinEngine.Canvas::get_pixelPerfect", &Canvas_get_pixelPerfect);
    RegisterInternalCall("QuellinEngine.Canvas::set_planeDistance", &Canvas_set_planeDistance);
    RegisterInternalCall("QuellinEngine.Canvas::get_renderOrder", &Canvas_get_renderOrder);
    RegisterInternalCall("QuellinEngine.Canvas::get_overrideSorting", &Canvas_get_overrideSorting);
    RegisterInternalCall("QuellinEngine.Canvas::set_overrideSorting", &Canvas_set_overrideSorting);
    RegisterInternalCall("QuellinEngine.Canvas::get_sortingOrder", &Canvas_get_sortingOrder);
    RegisterInternalCall("QuellinEngine.Canvas::set_sortingOrder", &Canvas_set_sortingOrder);
    RegisterInternalCall("QuellinEngine.Canvas::get_targetDisplay", &Canvas_get_targetDisplay);
    RegisterInternalCall("QuellinEngine.Canvas::get_sortingLayerID", &Canvas_get_sortingLayerID);
    RegisterInternalCall("QuellinEngine.Canvas::set_sortingLayerID", &Canvas_set_sortingLayerID);
    RegisterInternalCall("QuellinEngine.Canvas::get_rootCanvas", &Canvas_get_rootCanvas);
    RegisterInternalCall("QuellinEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_GetDefaultCanvasMaterial);
    RegisterInternalCall("QuellinEngine.Canvas::GetETC1SupportedCanvasMaterial",
                         &Canvas_GetETC1SupportedCanvasMaterial);
}
