#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasBatchJobs.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

void CanvasElement::UpdateCanvasBounds()
{
    canvasBounds.Init();
    if (localBounds.IsValid())
    {
        const Vector3f& a = localBounds.m_Min;
        const Vector3f& b = localBounds.m_Max;
        for (int i = 0; i < 8; ++i)
            canvasBounds.Encapsulate(
                matrix.MultiplyPoint3(Vector3f((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z)));
    }
    ComputeCanvasRectVectors(canvasBounds, rect0, rect1);
    flat = (std::fabs(canvasBounds.m_Min.z) <= 0.001f && std::fabs(canvasBounds.m_Max.z) <= 0.001f) ? 1 : 0;
}

void CanvasElement::ReleaseMeshData()
{
    if (meshData != nullptr)
        meshData->Release(kMemVertexData);
    meshData = nullptr;
}

namespace UI
{
IMPLEMENT_OBJECT_CLASS_FULL(Canvas, 223, "UI", false, &Canvas::InitializeClass, nullptr, &Canvas::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Canvas)

namespace
{
void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleHierarchyChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

void ScreenSize(int32_t display, int32_t& w, int32_t& h)
{
    w = h = 0;
    const CameraHooks& hooks = GetCameraHooks();
    if (display > 0 && hooks.getDisplayRenderingSize != nullptr && hooks.getDisplayRenderingSize(display, w, h))
        return;
    if (hooks.getScreenSize != nullptr)
        hooks.getScreenSize(w, h);
}

Material* s_DefaultMaterial = nullptr;
Material* s_ETC1Material = nullptr;

Material* MakeBuiltinMaterial(Material*& cache, const char* shaderName, const char* name)
{
    if (cache != nullptr && Object::IDToPointer(cache->GetInstanceID()) == cache)
        return cache;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    if (shader == nullptr)
        shader = Shader::GetDefault();
    cache = Material::CreateMaterial(shader, 61);
    if (cache != nullptr)
        cache->SetName(name);
    return cache;
}
} // namespace

void Canvas::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Canvas>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Canvas>(), kOnCanvasHierarchyChanged, &HandleHierarchyChanged, nullptr);
    InitializeCanvasManager();
}

void Canvas::CleanupClass()
{
    CleanupCanvasManager();
    s_DefaultMaterial = s_ETC1Material = nullptr;
}

Canvas::Canvas(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_RenderMode(kWorldSpace)
    , m_PlaneDistance(100.0f)
    , m_PixelPerfect(false)
    , m_ReceivesEvents(true)
    , m_OverrideSorting(false)
    , m_OverridePixelPerfect(false)
    , m_SortingBucketNormalizedSize(0.0f)
    , m_SortingLayerID(0)
    , m_SortingOrder(0)
    , m_TargetDisplay(0)
    , m_NestedCanvases(label)
    , m_Elements(label)
    , m_BackLinks(label)
    , m_DestructionListeners(label)
{
    m_Batch.owner = &m_BatchOwner;
}

Canvas::~Canvas()
{
    m_Batch.Release();
}

// ---- Chain and effective values -----------------------------------------------------------

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

Canvas& Canvas::GetSortingCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

Camera* Canvas::GetWorldCameraPtr()
{
    return GetRootCanvas().m_Camera.Resolve();
}

int32_t Canvas::GetWorldCamera()
{
    return GetRootCanvas().m_Camera.GetInstanceID();
}

Canvas::RenderMode Canvas::GetRenderMode()
{
    Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kScreenSpaceCamera && root.m_Camera.Resolve() == nullptr)
        return kScreenSpaceOverlay;
    return RenderMode(root.m_RenderMode);
}

float Canvas::GetScaleFactor()
{
    return GetRootCanvas().m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit()
{
    return GetRootCanvas().m_ReferencePixelsPerUnit;
}

bool Canvas::GetPixelPerfect()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

int32_t Canvas::GetSortingOrder()
{
    return GetSortingCanvas().m_SortingOrder;
}

int32_t Canvas::GetSortingLayerID()
{
    return GetSortingCanvas().m_SortingLayerID;
}

int32_t Canvas::GetSortingLayerValue()
{
    return GetSortingCanvas().m_SortingLayerValue;
}

int32_t Canvas::GetTargetDisplay()
{
    return GetRootCanvas().m_TargetDisplay;
}

RectTransform* Canvas::GetRectTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<RectTransform>() : nullptr;
}

void Canvas::RecomputeSortingLayerValue()
{
    TagManager* tags = GetTagManager();
    m_SortingLayerValue =
        tags != nullptr ? int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID))) : int16_t(0);
}

void Canvas::SendToHierarchy(const MessageIdentifier& message)
{
    if (Transform* t = TransformOf(*this))
    {
        MessageData data;
        t->SendMessageToHierarchy(message, data);
    }
}

void Canvas::SendDimensionsChangeToHierarchy()
{
    SendToHierarchy(kOnRectTransformDimensionsChange);
}

// ---- Setters ------------------------------------------------------------------------------

void Canvas::SetRenderMode(int32_t mode)
{
    Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == mode)
        return;
    root.m_RenderMode = mode;
    if (mode == kScreenSpaceOverlay)
    {
        // Ignored for an overlay canvas: the stored layer stays as it was.
        if (TagManager* tags = GetTagManager())
            root.SetSortingLayerID(int32_t(tags->GetSortingLayerUniqueIDFromName("Default")));
    }
    root.UpdateCanvasRectTransform(true);
    if (GetCanvasManagerPtr() != nullptr && root.IsAddedToManager())
        GetCanvasManager().SortCanvases();
    root.RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void Canvas::SetWorldCamera(int32_t cameraInstanceID)
{
    Canvas& root = GetRootCanvas();
    if (root.m_Camera.GetInstanceID() == cameraInstanceID)
        return;
    root.m_Camera.SetInstanceID(cameraInstanceID);
    if (root.m_RenderMode == kScreenSpaceCamera)
    {
        root.UpdateCanvasRectTransform(true);
        root.SendDimensionsChangeToHierarchy();
    }
    root.RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    value = std::max(value, 0.0001f);
    if (value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    root.UpdateCanvasRectTransform(true);
    root.SendDimensionsChangeToHierarchy();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    value = std::max(value, 0.0001f);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.SendDimensionsChangeToHierarchy();
}

void Canvas::SetPlaneDistance(float value)
{
    if (value == m_PlaneDistance)
        return;
    m_PlaneDistance = value;
    PlaneDistanceChanged();
}

void Canvas::PlaneDistanceChanged()
{
    m_LastPlaneDistance = m_PlaneDistance;
    if (m_ParentCanvas == nullptr)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
        RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
    }
}

void Canvas::SetOverrideSorting(bool value)
{
    if (value == m_OverrideSorting)
        return;
    if (m_ParentCanvas == nullptr)
    {
        // A root sorts on its own anyway. A canvas not attached yet (its object inactive) has no
        // parent to tell apart from a root: it keeps the value for when it finds its parent, else
        // a list or pop-up set up while hidden would draw inside its parent's batches.
        if (!IsAddedToManager())
        {
            m_OverrideSorting = value;
            m_LastOverrideSorting = value;
        }
        return;
    }
    m_OverrideSorting = value;
    OverrideSortingChanged();
}

void Canvas::OverrideSortingChanged()
{
    m_LastOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
        if (manager != nullptr)
            manager->AddCanvas(*this);
    }
    else
    {
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
        m_ParentCanvas->AddNestedCanvas(*this);
    }
    SendToHierarchy(kOnCanvasHierarchyChanged);
    CacheRootWorldToLocal();
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
    m_ParentCanvas->RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void Canvas::SetSortingOrder(int16_t value)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    m_SortingOrder = value;
    if (GetRenderMode() == kScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
    RaiseFlags(kCanvasRebuildBatches);
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == kScreenSpaceOverlay)
        return;
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManager();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(uint32_t(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RecomputeSortingLayerValue();
    RaiseFlags(kCanvasRebuildBatches);
}

void Canvas::SetPixelPerfect(bool value)
{
    if (value == m_PixelPerfect)
        return;
    m_PixelPerfect = value;
    m_LastPixelPerfect = value;
    SendDimensionsChangeToHierarchy();
}

void Canvas::SetOverridePixelPerfect(bool value)
{
    m_OverridePixelPerfect = value;
}

void Canvas::SetSortingBucketNormalizedSize(float value)
{
    value = std::min(1.0f, std::max(0.0f, value));
    if (value == m_LastBucketSize)
        return;
    m_SortingBucketNormalizedSize = value;
    m_LastBucketSize = value;
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

// ---- Life cycle ---------------------------------------------------------------------------

void Canvas::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
    if ((mode & 0x5) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        SendDimensionsChangeToHierarchy();
    }
    if ((mode & 0xD) != 0)
        RecomputeSortingLayerValue();
    if ((mode & 0x10) != 0)
    {
        if (m_PlaneDistance != m_LastPlaneDistance)
            PlaneDistanceChanged();
        if (m_PixelPerfect != m_LastPixelPerfect)
        {
            m_LastPixelPerfect = m_PixelPerfect;
            SendDimensionsChangeToHierarchy();
        }
        if (m_OverrideSorting != m_LastOverrideSorting)
            OverrideSortingChanged();
        if (m_SortingBucketNormalizedSize != m_LastBucketSize)
        {
            const float clamped = std::min(1.0f, std::max(0.0f, m_SortingBucketNormalizedSize));
            m_SortingBucketNormalizedSize = clamped;
            if (clamped != m_LastBucketSize)
            {
                m_LastBucketSize = clamped;
                RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ScaleFactor < 0.001f)
        m_ScaleFactor = 0.001f;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && manager != nullptr)
    {
        const dynamic_array<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
        const bool inNested = std::find(nested.begin(), nested.end(), this) != nested.end();
        if (m_OverrideSorting && inNested)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            manager->AddCanvas(*this);
        }
        else if (!m_OverrideSorting && !inNested)
        {
            manager->RemoveCanvas(*this);
            m_ParentCanvas->AddNestedCanvas(*this);
        }
    }
    if (manager != nullptr && GetRenderMode() == kScreenSpaceOverlay)
        manager->SortCanvases();
    // A canvas lays out through its RectTransform: an object without one gets it (in place of its
    // plain transform), then is activated again so that the new transform awakes.
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->QueryComponent<RectTransform>() == nullptr)
    {
        EngineString refusal;
        if (AddComponentChecked(*go, 224, nullptr, &refusal) == nullptr)
            LogMessage(FormatString("A Canvas needs a RectTransform on its game object: %s", refusal.c_str()).c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        else if (go->IsActive())
        {
            go->SetActive(false);
            go->SetActive(true);
        }
    }
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void Canvas::AddToManager()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddCanvas(*this);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    CacheRootWorldToLocal();
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void Canvas::RemoveFromManager()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(*this);
    // Nested canvases below point at this one no longer.
    Canvas* oldParent = m_ParentCanvas;
    m_ParentCanvas = nullptr;
    if (oldParent != nullptr)
        oldParent->MarkHierarchyBoundsDirtyUpwards();
    SendToHierarchy(kOnCanvasHierarchyChanged);
    DetachAllRenderers();
    m_Batch.ClearDrawCalls();
}

void Canvas::CleanupBeforeDestroy()
{
    DetachAllRenderers();
    // Renderers below must not keep pointing at a canvas that is going.
    if (GameObject* go = GetGameObjectPtr())
    {
        dynamic_array<Component*> renderers(kMemTempAlloc);
        GameObject::GetComponentsInChildren(*go, 222, renderers);
        for (Component* component : renderers)
        {
            CanvasRenderer* renderer = static_cast<CanvasRenderer*>(component);
            if (renderer->GetCanvas() == this)
            {
                if (CanvasManager* manager = GetCanvasManagerPtr())
                    manager->UnmarkRendererDirty(*renderer, this);
                renderer->ForgetCanvas();
            }
        }
    }
    m_Batch.Release();
    dynamic_array<CanvasDestructionListener*> listeners(kMemTempAlloc);
    listeners.swap(m_DestructionListeners);
    for (CanvasDestructionListener* listener : listeners)
        listener->OnCanvasEvent(*this, 0);
    // A nested canvas destroyed without being deactivated first leaves its parent's list itself.
    if (m_ParentCanvas != nullptr)
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
        m_ParentCanvas = nullptr;
    }
    // Nested canvases that still point here find their parent again.
    for (Canvas* nested : dynamic_array<Canvas*>(m_NestedCanvases))
        if (nested->m_ParentCanvas == this)
            nested->m_ParentCanvas = nullptr;
    m_NestedCanvases.clear();
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        manager->RemoveCanvas(*this);
        for (Canvas* listed : manager->GetListedCanvases())
            if (listed->m_ParentCanvas == this)
                listed->m_ParentCanvas = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void Canvas::ReleaseBatchData()
{
    m_Batch.Release();
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void Canvas::AddDestructionListener(CanvasDestructionListener* listener)
{
    if (std::find(m_DestructionListeners.begin(), m_DestructionListeners.end(), listener) ==
        m_DestructionListeners.end())
        m_DestructionListeners.push_back(listener);
}

void Canvas::RemoveDestructionListener(CanvasDestructionListener* listener)
{
    auto it = std::find(m_DestructionListeners.begin(), m_DestructionListeners.end(), listener);
    if (it != m_DestructionListeners.end())
        m_DestructionListeners.erase(it);
}

// ---- Parent, nesting and messages ---------------------------------------------------------

Canvas* FindCanvasInParents(Transform& transform)
{
    Transform* t = &transform;
    while (t != nullptr)
    {
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            return nullptr;
        Component* found = GameObject::FindExactComponentInParents(*go, 223);
        if (found == nullptr)
            return nullptr;
        Canvas* canvas = static_cast<Canvas*>(found);
        // Only a canvas in use is a parent: a disabled or inactive one would be left pointing at.
        if (canvas->IsAddedToManager())
            return canvas;
        Transform* own = TransformOf(*canvas);
        t = own != nullptr ? own->GetParent() : nullptr;
    }
    return nullptr;
}

void Canvas::MarkHierarchyBoundsDirtyUpwards()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_HierarchyBoundsDirty = true;
}

void Canvas::UpdateParentCanvas()
{
    Transform* own = TransformOf(*this);
    Transform* start = own != nullptr ? own->GetParent() : nullptr;
    Canvas* parent = start != nullptr ? FindCanvasInParents(*start) : nullptr;
    if (parent == this)
        parent = nullptr;
    if (parent == m_ParentCanvas)
        return;
    m_HierarchyBoundsDirty = true;
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkHierarchyBoundsDirtyUpwards();
    if (parent != nullptr)
        parent->MarkHierarchyBoundsDirtyUpwards();
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(*this);
    // The new chain first: a canvas that sorts on its own is listed by the mode and order it
    // reads through its new root.
    m_ParentCanvas = parent;
    if (parent == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->AddCanvas(*this);
    }
    else
        parent->AddNestedCanvas(*this);
    CacheRootWorldToLocal();
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void Canvas::CacheRootWorldToLocal()
{
    Transform* t = TransformOf(GetRootCanvas());
    m_RootWorldToLocal = t != nullptr ? t->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

void Canvas::AddNestedCanvas(Canvas& nested)
{
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &nested) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(&nested);
    RaiseFlags(kCanvasHierarchyChanged);
}

void Canvas::RemoveNestedCanvas(Canvas& nested)
{
    auto it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &nested);
    if (it != m_NestedCanvases.end())
        m_NestedCanvases.erase(it);
    RaiseFlags(kCanvasHierarchyChanged);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->DropDirtyRenderers(nested);
}

void Canvas::RaiseHierarchyChangedRecursive()
{
    RaiseFlags(kCanvasHierarchyChanged);
    for (Canvas* nested : m_NestedCanvases)
        nested->RaiseHierarchyChangedRecursive();
}

void Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        for (Canvas* listed : manager->GetListedCanvases())
            listed->RaiseHierarchyChangedRecursive();
    if (IsAddedToManager())
        UpdateParentCanvas();
}

namespace
{
void MarkRenderersMoved(Transform& transform, bool top)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (!top && go->QueryComponent<Canvas>() != nullptr)
        return;
    if (CanvasRenderer* renderer = go->QueryComponent<CanvasRenderer>())
        renderer->SetMovedWithCanvas();
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        MarkRenderersMoved(transform.GetChild(i), false);
}
} // namespace

void Canvas::OnTransformChanged(uint32_t flags)
{
    if (!IsAddedToManager())
        return;
    if (flags & Transform::kParentChanged)
        UpdateParentCanvas();
    if ((flags & Transform::kChildrenChangedRequest) && m_ParentCanvas != nullptr)
        m_ParentCanvas->RaiseFlags(kCanvasHierarchyChanged);
    if (Transform* t = TransformOf(*this))
        MarkRenderersMoved(*t, true);
    CacheRootWorldToLocal();
    RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

// ---- Screen-space layout ------------------------------------------------------------------

void Canvas::UpdateCanvasRectTransform(bool placeInFront)
{
    RectTransform* rect = m_ParentCanvas == nullptr ? GetRectTransform() : nullptr;
    if (rect != nullptr && (m_RenderMode == kScreenSpaceOverlay || m_RenderMode == kScreenSpaceCamera))
    {
        uint32_t changed = 0;
        if (m_RenderMode == kScreenSpaceOverlay)
        {
            Vector3f p = rect->GetLocalPosition();
            if (std::fabs(p.z) > 0.000001f)
            {
                p.z = 0;
                rect->SetLocalPosition(p);
            }
        }
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(0, 0));
        rect->SetPivot(Vector2f(0.5f, 0.5f));
        const RenderMode mode = GetRenderMode();
        float w = 0, h = 0, s = m_ScaleFactor;
        Camera* camera = m_Camera.Resolve();
        if (mode == kScreenSpaceCamera && camera != nullptr)
        {
            const Rectf viewport = camera->GetScreenViewportRect();
            w = viewport.width;
            h = viewport.height;
            double height;
            if (camera->GetOrthographic())
                height = 2.0 * double(camera->GetOrthographicSize());
            else
                height =
                    2.0 * double(m_PlaneDistance) * double(std::tan(camera->GetFov() * (3.1415927f / 180.0f) * 0.5f));
            const float unitsPerPixel = (h == 0.0f || std::isnan(h)) ? 1.0f : float(height / double(h));
            s = unitsPerPixel * m_ScaleFactor;
        }
        else
        {
            int32_t iw = 0, ih = 0;
            ScreenSize(m_TargetDisplay, iw, ih);
            w = float(iw);
            h = float(ih);
        }
        const Vector2f size(w / m_ScaleFactor, h / m_ScaleFactor);
        const Vector2f current = rect->GetSizeDelta();
        if (current.x != size.x || current.y != size.y)
            rect->SetSizeDelta(size);
        const Vector3f scale(s, s, s);
        // The plain setters notify only when a value differs, so an unchanged layout sends nothing.
        if (mode == kScreenSpaceCamera && camera != nullptr)
        {
            if (!(rect->GetLocalScale() == scale))
                rect->SetLocalScale(scale);
            if (placeInFront)
                PlaceInFrontOfCamera(changed);
        }
        else
        {
            rect->SetAnchoredPosition(Vector2f(w * 0.5f, h * 0.5f));
            const Quaternionf r = rect->GetLocalRotation();
            if (!(r.x == 0 && r.y == 0 && r.z == 0 && r.w == 1))
                rect->SetLocalRotation(Quaternionf::identity());
            if (!(rect->GetLocalScale() == scale))
                rect->SetLocalScale(scale);
            if (!(rect->GetLocalPosition() == Vector3f(w * 0.5f, h * 0.5f, 0)))
                rect->SetLocalPosition(Vector3f(w * 0.5f, h * 0.5f, 0));
        }
        if (changed != 0)
            rect->SendTransformChanged(changed);
    }
    for (Canvas* nested : dynamic_array<Canvas*>(m_NestedCanvases))
        nested->UpdateCanvasRectTransform(true);
}

void Canvas::PlaceInFrontOfCamera(uint32_t& flags)
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kScreenSpaceCamera)
        return;
    Camera* camera = m_Camera.Resolve();
    Transform* own = TransformOf(*this);
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    if (own == nullptr || cameraTransform == nullptr || cameraTransform->IsChildOf(*own))
        return;
    const Quaternionf rotation = cameraTransform->GetRotation();
    const Vector3f position =
        cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    if (!(own->GetPosition() == position))
    {
        own->SetPositionWithoutNotification(position);
        flags |= Transform::kPositionChanged;
    }
    const Quaternionf current = own->GetRotation();
    if (!(current.x == rotation.x && current.y == rotation.y && current.z == rotation.z && current.w == rotation.w))
    {
        own->SetRotationWithoutNotification(rotation);
        flags |= Transform::kRotationChanged;
    }
}

void Canvas::UpdateCameraPlacement()
{
    uint32_t flags = 0;
    PlaceInFrontOfCamera(flags);
    if (flags != 0)
        if (Transform* own = TransformOf(*this))
            own->SendTransformChanged(flags);
}

Matrix4x4f Canvas::GetOverlayProjection()
{
    Canvas& root = GetRootCanvas();
    int32_t w = 0, h = 0;
    ScreenSize(root.m_TargetDisplay, w, h);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, float(w), 0, float(h), -1000.0f, 1000.0f);
    Transform* t = TransformOf(root);
    Matrix4x4f out;
    MultiplyMatrices4x4(ortho, t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f::identity, out);
    return out;
}

// ---- Group alpha --------------------------------------------------------------------------

float ComputeGroupAlpha(Transform* start, Transform* stop, float factor)
{
    float result = 1.0f;
    for (Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group = go != nullptr ? go->QueryComponent<CanvasGroup>() : nullptr;
        if (group == nullptr || !group->GetEnabled())
            continue;
        result *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return result;
    }
    return result * factor;
}

float Canvas::ComputeCanvasAlpha()
{
    Transform* own = TransformOf(*this);
    if (m_ParentCanvas == nullptr)
        return ComputeGroupAlpha(own, nullptr, 1.0f);
    return ComputeGroupAlpha(own, TransformOf(*m_ParentCanvas), m_ParentCanvas->ComputeCanvasAlpha());
}

int32_t Canvas::GetSortingBucketSize()
{
    RectTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return 120;
    float normalized = GetRootCanvas().m_SortingBucketNormalizedSize;
    if (normalized == 0.0f)
        normalized = 0.1f;
    const Vector2f size = rect->GetSizeDelta();
    const float value = std::max(size.x, size.y) * normalized;
    const int32_t bucket = std::isfinite(value) && value < 1.0e9f ? int32_t(value) : 1;
    return std::max(1, bucket);
}

// ---- Elements -----------------------------------------------------------------------------

void Canvas::CompleteBatchBuild()
{
    if (m_Batch.batchFence.HasGroup())
        WaitForJobFence(m_Batch.batchFence);
    if (m_Batch.hasGeometryJob && IsGfxDevice())
        GetGfxDevice().EndGeometryJob(m_Batch.geometryJobHandle);
    m_Batch.hasGeometryJob = false;
    if (m_Batch.oversizedRecords > 0)
    {
        GameObject* go = GetGameObjectPtr();
        LogMessage(FormatString("Canvas '%s': %d UI element(s) of 65536 or more vertices were not drawn; 16-bit "
                                "indices cannot address them.",
                                go != nullptr ? go->GetName() : "", m_Batch.oversizedRecords)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        m_Batch.oversizedRecords = 0;
    }
}

void Canvas::DetachAllRenderers()
{
    if (m_Batch.batchFence.HasGroup())
        WaitForJobFence(m_Batch.batchFence);
    for (CanvasElementSlot* slot : m_BackLinks)
    {
        if (slot == nullptr || slot->owner != this)
            continue;
        slot->owner = nullptr;
        slot->elementIndex = slot->backLinkIndex = slot->absoluteDepth = -1;
    }
    m_BackLinks.clear();
    for (CanvasElement& element : m_Elements)
        element.ReleaseMeshData();
    m_Elements.clear();
    m_VertexTotal = m_IndexTotal = 0;
}

void Canvas::SyncHierarchy()
{
    if (!(m_Flags & kCanvasHierarchyChanged))
        return;
    DetachAllRenderers();
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestedOrderKey = -1.0f;
    int32_t counter = 0;
    if (Transform* own = TransformOf(*this))
        CollectElements(*own, counter);
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CompareNestedCanvases);
    int32_t depth = 0;
    GetSortingCanvas().AssignAbsoluteDepths(depth);
    ClearFlags(kCanvasHierarchyChanged);
    RaiseFlags(kCanvasRebuildBatches);
}

void Canvas::CollectElements(Transform& transform, int32_t& counter)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return;
    CanvasRenderer* renderer = go->QueryComponent<CanvasRenderer>();
    bool mine = false;
    if (renderer != nullptr && go->IsActiveInHierarchy())
    {
        Canvas* found = FindCanvasInParents(transform);
        if (found == this)
        {
            renderer->AttachToCanvas(*this, false);
            mine = true;
        }
        else if (found != nullptr)
        {
            Canvas* nested = found;
            while (nested != nullptr && nested->m_ParentCanvas != this)
                nested = nested->m_ParentCanvas;
            if (nested == nullptr)
                return;
            // A nested canvas that sorts on its own draws through the manager, not through a marker.
            if (nested->m_NestedOrderKey < 0.0f && !nested->m_OverrideSorting)
            {
                CanvasElement marker;
                marker.selfIndex = int32_t(m_Elements.size());
                marker.nestedCanvasMarker = 1;
                Transform* nestedTransform = TransformOf(*nested);
                Matrix4x4f localToWorld =
                    nestedTransform != nullptr ? nestedTransform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
                MultiplyMatrices3x4(m_RootWorldToLocal, localToWorld, marker.matrix);
                if (RectTransform* nestedRect = nested->GetRectTransform())
                {
                    const Rectf r = nestedRect->GetRect();
                    marker.localBounds = MinMaxAABB(Vector3f(r.x, r.y, 0), Vector3f(r.x + r.width, r.y + r.height, 0));
                }
                marker.UpdateCanvasBounds();
                m_Elements.push_back(marker);
            }
            if (nested->m_NestedOrderKey < 0.0f)
                nested->m_NestedOrderKey = float(counter++);
            return;
        }
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectElements(transform.GetChild(i), counter);
    if (mine && renderer->GetHasPopInstruction() && go->IsActiveInHierarchy())
        renderer->AttachToCanvas(*this, true);
}

void Canvas::AssignAbsoluteDepths(int32_t& counter)
{
    size_t nestedIndex = 0;
    int32_t position = 0;
    for (CanvasElementSlot* slot : m_BackLinks)
    {
        if (slot == nullptr)
            continue;
        while (slot->elementIndex > position && nestedIndex < m_NestedCanvases.size())
        {
            m_NestedCanvases[nestedIndex++]->AssignAbsoluteDepths(counter);
            ++position;
        }
        slot->absoluteDepth = counter++;
        ++position;
    }
    for (; nestedIndex < m_NestedCanvases.size(); ++nestedIndex)
        m_NestedCanvases[nestedIndex]->AssignAbsoluteDepths(counter);
}

void Canvas::UpdateBatches(bool relayout)
{
    if (m_Batch.batchFence.HasGroup())
        WaitForJobFence(m_Batch.batchFence);
    if (relayout)
        UpdateCanvasRectTransform(false);
    const float alpha = ComputeCanvasAlpha();
    SyncHierarchy();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SyncDirtyRenderers(*this);
    if (m_Flags & kCanvasRebuildBatches)
    {
        CanvasBatchSettings settings;
        settings.notWorldSpace = GetRenderMode() != kWorldSpace;
        settings.normalizedBucketSize = GetRootCanvas().m_SortingBucketNormalizedSize;
        if (settings.normalizedBucketSize == 0.0f)
            settings.normalizedBucketSize = 0.1f;
        settings.canvasBucketSize = GetSortingBucketSize();
        const bool draw = alpha > 0.0f;
        ScheduleCanvasBatchJobs(m_Batch, draw ? int32_t(m_Elements.size()) : 0, draw ? m_Elements.data() : nullptr,
                                m_VertexTotal, m_IndexTotal, settings, alpha);
        ClearFlags(kCanvasRebuildBatches);
        MarkHierarchyBoundsDirtyUpwards();
    }
    for (Canvas* nested : dynamic_array<Canvas*>(m_NestedCanvases))
        nested->UpdateBatches(relayout);
}

const MinMaxAABB& Canvas::GetHierarchyBounds()
{
    if (m_HierarchyBoundsDirty)
    {
        CompleteBatchBuild();
        m_HierarchyBounds = m_Batch.bounds;
        for (Canvas* nested : m_NestedCanvases)
            m_HierarchyBounds.Encapsulate(nested->GetHierarchyBounds());
        m_HierarchyBoundsDirty = false;
    }
    return m_HierarchyBounds;
}

// ---- Orders -------------------------------------------------------------------------------

bool CompareListedCanvases(Canvas* a, Canvas* b)
{
    const Canvas::RenderMode ma = a->GetRenderMode(), mb = b->GetRenderMode();
    if (ma != mb)
        return ma < mb;
    if (ma == Canvas::kScreenSpaceCamera && a->GetPlaneDistance() != b->GetPlaneDistance())
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (ma == Canvas::kScreenSpaceOverlay && a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    return a->GetInstanceID() < b->GetInstanceID();
}

bool CompareNestedCanvases(Canvas* a, Canvas* b)
{
    if (a->GetRenderMode() != Canvas::kScreenSpaceOverlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
        return a->GetSortingLayerValue() < b->GetSortingLayerValue();
    if (a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    const float ka = a->GetNestedOrderKey(), kb = b->GetNestedOrderKey();
    if (ka == -1.0f)
        return false;
    return ka < kb || kb == -1.0f;
}

uint32_t ComputeCanvasSortingKey(int32_t layerValue, int32_t order)
{
    return ((uint32_t(uint16_t(int16_t(layerValue))) ^ 0x8000u) << 16) | uint32_t(uint16_t(order + 32768));
}

// ---- Built-in materials -------------------------------------------------------------------

Material* Canvas::GetDefaultCanvasMaterial()
{
    return MakeBuiltinMaterial(s_DefaultMaterial, "UI/Default", "Default UI Material");
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return MakeBuiltinMaterial(s_ETC1Material, "UI/DefaultETC1", "ETC1 Supported UI Material");
}
} // namespace UI
