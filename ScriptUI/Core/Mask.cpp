#include "ScriptUI/Core/Mask.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/ClippableGraphic.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Core/RectMask2D.h"
#include "ScriptUI/Core/UIObjectUtility.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
using System::String;

template<class T>
bool Alive(const Ref<T>& object)
{
    return object.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(object.get());
}

template<class T>
struct Pooled
{
    Pooled() : list(SharedListPool<Ref<T>>::Acquire()) {}
    ~Pooled() { SharedListPool<Ref<T>>::Recycle(list); }
    Pooled(const Pooled&) = delete;
    Pooled& operator=(const Pooled&) = delete;
    System::Collections::Generic::List<Ref<T>>* operator->() { return list.get(); }
    Ref<System::Collections::Generic::List<Ref<T>>> list;
};

Ref<String> Number(int32_t value)
{
    return String::FromUTF8(std::to_string(value).c_str());
}

const char* const kStencilProperties[] = {"_StencilRef",      "_StencilPassOp",    "_StencilCompare",
                                          "_StencilReadMask", "_StencilWriteMask", "_ColorWriteMask"};

// Walks the components of `root`'s object and of its active descendants, skipping the ones on
// that object itself, and calls `visit` on each that implements I.
template<class I, class Visit>
void VisitBelow(const Ref<Component>& root, Visit&& visit)
{
    Pooled<Component> components;
    root->GetComponentsInChildren<Component>(false, components.list);
    Ref<GameObject> own = root->get_gameObject();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Ref<Component> component = components->get_Item(i);
        if (!Alive(component) || QuellinEngine::Object::op_Equality(component->get_gameObject(), own))
            continue;
        Ref<I> target = scriptrt::As<I>(component);
        if (target.object() != nullptr)
            visit(target);
    }
}
} // namespace

// ---- Mask ----

void Mask::ctor()
{
    m_ShowMaskGraphic = true;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    m_ShowMaskGraphic = value;
    if (Ref<Graphic> graphic = get_graphic(); graphic.object() != nullptr)
        graphic->MarkMaterialDirty();
}

Ref<Graphic> Mask::get_graphic()
{
    if (!Alive(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

Ref<RectTransform> Mask::get_rectTransform()
{
    if (m_RectTransform.object() == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

bool Mask::IsMaskingActive()
{
    return IsActive() && get_graphic().object() != nullptr;
}

bool Mask::AcceptsRaycastAt(Vector2 sp, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

Ref<Material> Mask::ModifyMaterial(Ref<Material> baseMaterial)
{
    if (!IsMaskingActive())
        return baseMaterial;
    Ref<Transform> sortRoot = MaskHierarchy::FindSortRootCanvas(get_transform());
    const int32_t depth = MaskHierarchy::CountStencilDepth(get_transform(), sortRoot);
    if (depth >= 8)
    {
        Debug::LogError(String::Concat(String::Concat("Mask on "_s, get_gameObject()->get_name(), " is nested "_s),
                                       Number(depth),
                                       " masks deep; the stencil holds at most 8 nested masks per sort root, so this "
                                       "mask is not applied"_s),
                        Ref<QuellinEngine::Object>(get_gameObject()));
        return baseMaterial;
    }
    const int32_t bit = 1 << depth;
    const ColorWriteMask colorMask = m_ShowMaskGraphic ? ColorWriteMask::All : ColorWriteMask::None;
    Ref<Graphic> graphic = get_graphic();
    Ref<Material> unmask;
    if (depth == 0)
    {
        Ref<Material> mask = StencilMaterialCache::Add(baseMaterial, 1, StencilOp::Replace, CompareFunction::Always,
                                                       colorMask, 255, 255);
        StencilMaterialCache::Remove(m_MaskMaterial);
        m_MaskMaterial = mask;
        unmask = StencilMaterialCache::Add(baseMaterial, 1, StencilOp::Zero, CompareFunction::Always,
                                           ColorWriteMask::None, 255, 255);
    }
    else
    {
        Ref<Material> mask = StencilMaterialCache::Add(baseMaterial, bit | (bit - 1), StencilOp::Replace,
                                                       CompareFunction::Equal, colorMask, bit - 1, bit | (bit - 1));
        StencilMaterialCache::Remove(m_MaskMaterial);
        m_MaskMaterial = mask;
        if (Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer(); Alive(renderer))
            renderer->set_hasPopInstruction(true);
        unmask = StencilMaterialCache::Add(baseMaterial, bit - 1, StencilOp::Replace, CompareFunction::Equal,
                                           ColorWriteMask::None, bit - 1, bit | (bit - 1));
    }
    StencilMaterialCache::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = unmask;
    if (Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer(); Alive(renderer))
    {
        renderer->set_popMaterialCount(1);
        renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    }
    return m_MaskMaterial;
}

void Mask::OnEnable()
{
    UIComponentBase::OnEnable();
    if (Ref<Graphic> graphic = get_graphic(); graphic.object() != nullptr)
    {
        if (Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer(); Alive(renderer))
            renderer->set_hasPopInstruction(true);
        graphic->MarkMaterialDirty();
    }
    MaskHierarchy::NotifyStencilChange(Ref<Component>(this));
}

void Mask::OnDisable()
{
    UIComponentBase::OnDisable();
    if (Ref<Graphic> graphic = get_graphic(); graphic.object() != nullptr)
    {
        graphic->MarkMaterialDirty();
        Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
        if (Alive(renderer))
        {
            renderer->set_hasPopInstruction(false);
            renderer->set_popMaterialCount(0);
        }
    }
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    StencilMaterialCache::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
    MaskHierarchy::NotifyStencilChange(Ref<Component>(this));
}

// ---- StencilMaterialCache ----

StencilMaterialCache::Statics& StencilMaterialCache::S()
{
    static Statics statics;
    return statics;
}

Ref<StencilMaterialCache::EntryList> StencilMaterialCache::get_entries()
{
    Ref<EntryList>& list = S().m_List;
    if (list.object() == nullptr)
        list = EntryList::New();
    return list;
}

Ref<Material> StencilMaterialCache::Add(Ref<Material> baseMat, int32_t stencilID, StencilOp operation,
                                        CompareFunction compareFunction, ColorWriteMask colorWriteMask)
{
    return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
}

Ref<Material> StencilMaterialCache::Add(Ref<Material> baseMat, int32_t stencilID, StencilOp operation,
                                        CompareFunction compareFunction, ColorWriteMask colorWriteMask,
                                        int32_t readMask, int32_t writeMask)
{
    if ((stencilID <= 0 && colorWriteMask == ColorWriteMask::All) || !Alive(baseMat))
        return baseMat;
    for (const char* property : kStencilProperties)
    {
        Ref<String> name = String::FromUTF8(property);
        if (!baseMat->HasProperty(name))
        {
            Debug::LogWarning(String::Concat(String::Concat("Stencil masking is not applied to material "_s,
                                                            baseMat->get_name(), ": its shader has no "_s),
                                             name, " property"_s),
                              Ref<QuellinEngine::Object>(baseMat));
            return baseMat;
        }
    }
    Ref<EntryList> list = get_entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> e = list->get_Item(i);
        if (e->baseMaterial.object() == baseMat.object() && e->stencilId == stencilID &&
            e->operation == int32_t(operation) && e->compareFunction == int32_t(compareFunction) &&
            e->readMask == readMask && e->writeMask == writeMask && e->colorMask == int32_t(colorWriteMask))
        {
            ++e->count;
            return e->customMaterial;
        }
    }
    Ref<StencilMaterialEntry> e = scriptrt::Make<StencilMaterialEntry>();
    e->count = 1;
    e->baseMaterial = baseMat;
    e->customMaterial = Material::New(baseMat);
    UIObjectUtility::SetHideFlags(e->customMaterial, UIObjectUtility::kHiddenAndKept);
    e->stencilId = stencilID;
    e->operation = int32_t(operation);
    e->compareFunction = int32_t(compareFunction);
    e->readMask = readMask;
    e->writeMask = writeMask;
    e->colorMask = int32_t(colorWriteMask);
    e->useAlphaClip = operation != StencilOp::Keep && writeMask > 0;
    const std::string label =
        "Stencil copy (ref " + std::to_string(stencilID) + ", op " + std::to_string(int32_t(operation)) + ", compare " +
        std::to_string(int32_t(compareFunction)) + ", write " + std::to_string(writeMask) + ", read " +
        std::to_string(readMask) + ", colour " + std::to_string(int32_t(colorWriteMask)) +
        (e->useAlphaClip ? ", alpha clip) of " : ") of ");
    e->customMaterial->set_name(String::Concat(String::FromUTF8(label.c_str()), baseMat->get_name()));
    Ref<Material> copy = e->customMaterial;
    copy->SetInt("_StencilRef"_s, stencilID);
    copy->SetInt("_StencilPassOp"_s, int32_t(operation));
    copy->SetInt("_StencilCompare"_s, int32_t(compareFunction));
    copy->SetInt("_StencilReadMask"_s, readMask);
    copy->SetInt("_StencilWriteMask"_s, writeMask);
    copy->SetInt("_ColorWriteMask"_s, int32_t(colorWriteMask));
    if (copy->HasProperty("_StencilAlphaClip"_s))
        copy->SetInt("_StencilAlphaClip"_s, e->useAlphaClip ? 1 : 0);
    if (e->useAlphaClip)
        copy->EnableKeyword("UI_STENCIL_ALPHA_CLIP"_s);
    else
        copy->DisableKeyword("UI_STENCIL_ALPHA_CLIP"_s);
    list->Add(e);
    return copy;
}

void StencilMaterialCache::Remove(Ref<Material> customMat)
{
    if (customMat.object() == nullptr)
        return;
    Ref<EntryList> list = get_entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> e = list->get_Item(i);
        if (e->customMaterial.object() != customMat.object())
            continue;
        if (--e->count == 0)
        {
            UIObjectUtility::DestroyImmediate(e->customMaterial);
            e->baseMaterial = nullptr;
            list->RemoveAt(i);
        }
        return;
    }
}

void StencilMaterialCache::ClearAll()
{
    Ref<EntryList> list = get_entries();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> e = list->get_Item(i);
        UIObjectUtility::DestroyImmediate(e->customMaterial);
        e->baseMaterial = nullptr;
    }
    list->Clear();
}

// ---- MaskHierarchy ----

void MaskHierarchy::NotifyStencilChange(Ref<Component> mask)
{
    VisitBelow<IStencilMaskable>(mask, [](const Ref<IStencilMaskable>& m) { m->RefreshMasking(); });
}

void MaskHierarchy::NotifyRectMaskStateChanged(Ref<Component> rectMask)
{
    VisitBelow<IRectClippable>(rectMask, [](const Ref<IRectClippable>& c) { c->RefreshClipping(); });
}

Ref<Transform> MaskHierarchy::FindSortRootCanvas(Ref<Transform> start)
{
    if (!Alive(start))
        return nullptr;
    Pooled<Canvas> canvases;
    start->GetComponentsInParent<Canvas>(false, canvases.list);
    Ref<Canvas> found;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        found = canvases->get_Item(i);
        if (found->get_overrideSorting())
            break;
    }
    return found.object() != nullptr ? found->get_transform() : Ref<Transform>();
}

int32_t MaskHierarchy::CountStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter)
{
    if (!Alive(transform))
        return 0;
    if (transform.object() == stopAfter.object())
        return 0;
    int32_t depth = 0;
    Pooled<Mask> masks;
    for (Ref<Transform> t = transform->get_parent(); Alive(t); t = t->get_parent())
    {
        t->GetComponents<Mask>(masks.list);
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            Ref<Mask> mask = masks->get_Item(i);
            if (Alive(mask) && mask->IsMaskingActive() && mask->get_graphic()->IsActive())
            {
                ++depth;
                break;
            }
        }
        if (t.object() == stopAfter.object())
            break;
    }
    return depth;
}

bool MaskHierarchy::IsSelfOrDescendant(Ref<Transform> father, Ref<Transform> child)
{
    if (!Alive(father) || !Alive(child))
        return false;
    if (father.object() == child.object())
        return true;
    for (Ref<Transform> t = child->get_parent(); Alive(t); t = t->get_parent())
        if (t.object() == father.object())
            return true;
    return false;
}

namespace
{
// Whether an override-sorting canvas among `canvases` (nearest first) cuts `mask` off.
bool CutOffBySorting(System::Collections::Generic::List<Ref<Canvas>>* canvases, const Ref<RectMask2D>& mask)
{
    for (int32_t j = canvases->get_Count() - 1; j >= 0; --j)
    {
        Ref<Canvas> canvas = canvases->get_Item(j);
        if (canvas->get_overrideSorting() &&
            !MaskHierarchy::IsSelfOrDescendant(canvas->get_transform(), mask->get_transform()))
            return true;
    }
    return false;
}
} // namespace

Ref<RectMask2D> MaskHierarchy::FindClipperFor(Ref<IRectClippable> clippable)
{
    if (clippable.object() == nullptr)
        return nullptr;
    Ref<RectTransform> rect = clippable->get_rectTransform();
    if (!Alive(rect))
        return nullptr;
    Pooled<RectMask2D> masks;
    Pooled<Canvas> canvases;
    rect->GetComponentsInParent<RectMask2D>(false, masks.list);
    Ref<GameObject> own = clippable->get_gameObject();
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        Ref<RectMask2D> candidate = masks->get_Item(i);
        if (!Alive(candidate) || QuellinEngine::Object::op_Equality(candidate->get_gameObject(), own) ||
            !candidate->get_isActiveAndEnabled())
            continue;
        rect->GetComponentsInParent<Canvas>(false, canvases.list);
        return CutOffBySorting(canvases.operator->(), candidate) ? Ref<RectMask2D>() : candidate;
    }
    return nullptr;
}

void MaskHierarchy::CollectEnclosingRectMasks(Ref<RectMask2D> clipper,
                                              Ref<System::Collections::Generic::List<Ref<RectMask2D>>> masks)
{
    masks->Clear();
    Pooled<RectMask2D> found;
    Pooled<Canvas> canvases;
    clipper->GetComponentsInParent<RectMask2D>(false, found.list);
    if (found->get_Count() == 0)
        return;
    clipper->GetComponentsInParent<Canvas>(false, canvases.list);
    for (int32_t i = found->get_Count() - 1; i >= 0; --i)
    {
        Ref<RectMask2D> mask = found->get_Item(i);
        if (!mask->IsActive())
            continue;
        if (!CutOffBySorting(canvases.operator->(), mask))
            masks->Add(mask);
    }
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(
    QuellinEngine::UI::Mask, "QuellinEngine.UI", SCRIPT_PRIVATE_FIELD(m_RectTransform),
    SCRIPT_PRIVATE_FIELD(m_ShowMaskGraphic, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_ShowGraphic"_s)),
    SCRIPT_PRIVATE_FIELD(m_Graphic), SCRIPT_PRIVATE_FIELD(m_MaskMaterial), SCRIPT_PRIVATE_FIELD(m_UnmaskMaterial),
    SCRIPT_IMPLEMENTS(QuellinEngine::IRaycastLocationFilter),
    SCRIPT_IMPLEMENTS(QuellinEngine::UI::IRenderMaterialModifier), SCRIPT_PROPERTY(showMaskGraphic),
    SCRIPT_PROPERTY(graphic), SCRIPT_PROPERTY(rectTransform), SCRIPT_METHOD(IsMaskingActive),
    SCRIPT_METHOD(AcceptsRaycastAt), SCRIPT_METHOD(ModifyMaterial),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>()),
    SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent),
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Mask"_s, 13));
SCRIPT_REFLECT(QuellinEngine::UI::StencilMaterialEntry, "QuellinEngine.UI", SCRIPT_FIELD(baseMaterial),
               SCRIPT_FIELD(customMaterial), SCRIPT_FIELD(count), SCRIPT_FIELD(stencilId), SCRIPT_FIELD(operation),
               SCRIPT_FIELD(compareFunction), SCRIPT_FIELD(readMask), SCRIPT_FIELD(writeMask),
               SCRIPT_FIELD(useAlphaClip), SCRIPT_FIELD(colorMask));
SCRIPT_REFLECT(QuellinEngine::UI::StencilMaterialCache, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(m_List),
               SCRIPT_METHOD(Remove), SCRIPT_METHOD(ClearAll));
