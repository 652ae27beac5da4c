#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
IMPLEMENT_OBJECT_CLASS_FULL(CanvasRenderer, 222, "UI", false, &CanvasRenderer::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(CanvasRenderer)

namespace
{
void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleGroupChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

void HandleHierarchyChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->DetachFromCanvas();
}

const char* kMaterialIndexError = "Failed setting material. Index is out of bounds.";
} // namespace

void CanvasRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasGroupChanged, &HandleGroupChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasHierarchyChanged, &HandleHierarchyChanged,
                                    nullptr);
}

CanvasRenderer::CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode), m_SubMeshes(label), m_Materials(label), m_PopMaterials(label)
{
    m_MainSlot.renderer = this;
    m_PopSlot.renderer = this;
    m_PopSlot.isPop = true;
}

CanvasRenderer::~CanvasRenderer()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release(kMemVertexData);
}

Transform* CanvasRenderer::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

void CanvasRenderer::Queue()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkRendererDirty(*this);
}

// ---- Managed API --------------------------------------------------------------------------

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    // Even the same colour rebuilds: the UI library relies on it to refresh its element.
    RaiseDirty(kRendererColor | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::EnableRectClipping(const Vector4f& rect)
{
    if (m_RectClipping && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.z == rect.z &&
        m_ClipRect.w == rect.w)
        return;
    m_RectClipping = true;
    m_ClipRect = rect;
    RaiseDirty(kRendererClip | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    RaiseDirty(kRendererClip | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::SetHasPopInstruction(bool pop)
{
    if (pop == m_HasPopInstruction)
        return;
    m_HasPopInstruction = pop;
    if (m_Canvas != nullptr)
        m_Canvas->RaiseFlags(kCanvasHierarchyChanged);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    count = std::max(0, count);
    if (count == GetMaterialCount())
        return;
    m_Materials.resize_initialized(size_t(count), 0);
    RaiseDirty(kRendererMaterials | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    count = std::max(0, count);
    if (count == GetPopMaterialCount())
        return;
    m_PopMaterials.resize_initialized(size_t(count), 0);
    RaiseDirty(kRendererMaterials | kRendererNeedsRebuild);
    Queue();
}

bool CanvasRenderer::SetMaterialIn(dynamic_array<int32_t>& list, Material* material, int32_t index)
{
    if (index < 0 || index >= int32_t(list.size()))
    {
        LogMessage(kMaterialIndexError, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (list[index] == id)
        return false;
    list[index] = id;
    RaiseDirty(kRendererMaterials | kRendererNeedsRebuild);
    Queue();
    return true;
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_PopMaterials, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? int32_t(texture->GetTextureID()) : 0;
    const bool alphaOnly = texture != nullptr && texture->GetType() == TypeOf<Texture2D>() &&
                           static_cast<Texture2D*>(texture)->GetTextureFormat() == 1;
    m_TextureInfo = texture != nullptr ? Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                                  float(texture->GetDataWidth()), float(texture->GetDataHeight()))
                                       : Vector4f(0, 0, 0, 0);
    if (id == m_TextureID && alphaOnly == m_AlphaOnlyTexture)
        return;
    m_TextureID = id;
    m_AlphaOnlyTexture = alphaOnly;
    RaiseDirty(kRendererMaterials | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? int32_t(texture->GetTextureID()) : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    RaiseDirty(kRendererMaterials | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    if (m_MeshData != nullptr)
        m_MeshData->Release(kMemVertexData);
    m_MeshData = nullptr;
    m_SubMeshes.clear();
    m_LocalBounds.Init();
    if (mesh != nullptr)
    {
        // The geometry as it is now: later edits of the mesh reach the renderer with the next call.
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetBounds();
        m_LocalBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
        const int32_t count = mesh->GetSubMeshCount();
        if (count > kCanvasMaxSubmeshes)
            LogMessage(FormatString("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                    mesh->GetName(), int(kCanvasMaxSubmeshes))
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, mesh->GetInstanceID());
        for (int32_t i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMesh(i));
    }
    RaiseDirty(kRendererBounds | kRendererLocalBounds | kRendererGeometry | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    if (!(m_Color.r == 1 && m_Color.g == 1 && m_Color.b == 1 && m_Color.a == 1))
        m_Color = ColorRGBAf(1, 1, 1, 1);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    RaiseDirty(kRendererBounds | kRendererLocalBounds | kRendererMaterials | kRendererGeometry | kRendererColor |
               kRendererSyncWhenInactive | kRendererNeedsRebuild);
    Queue();
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    RaiseDirty(kRendererCullFlag | kRendererNeedsRebuild);
    Queue();
}

// ---- Canvas side --------------------------------------------------------------------------

void CanvasRenderer::UpdateGeometryCounts()
{
    if (m_Canvas == nullptr)
        return;
    int32_t vertices = 0, indices = 0;
    if (!m_Cull)
    {
        const size_t n = std::min<size_t>(kCanvasMaxSubmeshes, m_SubMeshes.size());
        for (size_t i = 0; i < n; ++i)
        {
            vertices += int32_t(m_SubMeshes[i].vertexCount);
            indices += int32_t(m_SubMeshes[i].indexCount);
        }
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    Canvas* owner = m_MainSlot.owner != nullptr ? m_MainSlot.owner : m_Canvas;
    owner->VertexTotal() += vertices - m_VertexContribution;
    owner->IndexTotal() += indices - m_IndexContribution;
    m_VertexContribution = vertices;
    m_IndexContribution = indices;
}

void CanvasRenderer::SyncSlot(CanvasElementSlot& slot, uint16_t flags)
{
    Canvas& owner = *slot.owner;
    CanvasElement& element = owner.GetElements()[slot.elementIndex];
    const bool rebuild = (flags & kRendererNeedsRebuild) != 0;
    auto raise = [&](bool always) {
        if (always || rebuild)
            owner.RaiseFlags(kCanvasRebuildBatches);
    };
    if (flags & kRendererElementIndex)
    {
        element.selfIndex = slot.elementIndex;
        raise(true);
    }
    if (flags & kRendererMatrix)
    {
        Transform* t = GetTransformPtr();
        MultiplyMatrices3x4(owner.GetRootWorldToLocal(),
                            t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f::identity, element.matrix);
        raise(false);
    }
    if (flags & kRendererCullFlag)
    {
        element.cull = m_Cull ? 1 : 0;
        raise(true);
    }
    if (flags & kRendererGeometry)
    {
        element.ReleaseMeshData();
        element.meshData = m_MeshData;
        if (m_MeshData != nullptr)
            m_MeshData->AddRef();
        const int32_t copied = int32_t(std::min<size_t>(kCanvasMaxSubmeshes, m_SubMeshes.size()));
        for (int32_t i = 0; i < kCanvasMaxSubmeshes; ++i)
            element.submeshes[i] = i < copied ? m_SubMeshes[i] : SubMesh();
        const int32_t materials = slot.isPop ? GetPopMaterialCount() : GetMaterialCount();
        element.usedCount = std::min(copied, std::min(materials, int32_t(kCanvasMaxSubmeshes)));
        raise(true);
    }
    if (flags & kRendererLocalBounds)
    {
        element.localBounds = m_LocalBounds;
        raise(true);
    }
    if (flags & kRendererBounds)
    {
        element.UpdateCanvasBounds();
        raise(false);
    }
    if (flags & kRendererClip)
    {
        element.clipEnabled = m_RectClipping ? 1 : 0;
        element.clipRect = m_ClipRect;
        raise(false);
    }
    if (flags & kRendererColor)
    {
        element.color = m_Color;
        raise(true);
    }
    if (flags & kRendererInheritedAlpha)
    {
        GameObject* canvasObject = owner.GetGameObjectPtr();
        Transform* stop =
            canvasObject != nullptr ? static_cast<Transform*>(canvasObject->GetTransformComponent()) : nullptr;
        element.inheritedAlpha = ComputeGroupAlpha(GetTransformPtr(), stop, 1.0f);
        raise(true);
    }
    if (flags & kRendererMaterials)
    {
        const dynamic_array<int32_t>& list = slot.isPop ? m_PopMaterials : m_Materials;
        for (int32_t i = 0; i < kCanvasMaxSubmeshes; ++i)
            element.materials[i] = i < int32_t(list.size()) ? list[i] : 0;
        element.usedCount =
            std::min(int32_t(list.size()), std::min(int32_t(m_SubMeshes.size()), int32_t(kCanvasMaxSubmeshes)));
        element.textureID = m_TextureID;
        element.alphaTextureID = m_AlphaTextureID;
        element.textureInfo = m_TextureInfo;
        element.alphaOnlyTexture = m_AlphaOnlyTexture ? 1 : 0;
        raise(true);
    }
}

void CanvasRenderer::SyncToCanvas()
{
    if (!m_MainSlot.IsAttached() || m_Dirty == 0)
        return;
    GameObject* go = GetGameObjectPtr();
    if ((go == nullptr || !go->IsActiveInHierarchy()) && !(m_Dirty & kRendererSyncWhenInactive))
        return;
    const uint16_t flags = m_Dirty;
    if (flags & (kRendererCullFlag | kRendererGeometry))
        UpdateGeometryCounts();
    SyncSlot(m_MainSlot, flags);
    if (m_PopSlot.IsAttached())
        SyncSlot(m_PopSlot, flags);
    m_Dirty = 0;
}

void CanvasRenderer::AttachToCanvas(Canvas& canvas, bool pop)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (&canvas != m_Canvas && m_Canvas != nullptr && manager != nullptr)
        manager->UnmarkRendererDirty(*this, m_Canvas);
    m_Canvas = &canvas;
    CanvasElementSlot& slot = pop ? m_PopSlot : m_MainSlot;
    slot.owner = &canvas;
    slot.elementIndex = int32_t(canvas.GetElements().size());
    slot.backLinkIndex = int32_t(canvas.GetBackLinks().size());
    canvas.GetElements().push_back(CanvasElement());
    canvas.GetBackLinks().push_back(&slot);
    canvas.RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
    if (!pop)
    {
        // The canvas's totals were reset by its collection: this renderer adds its share again.
        m_VertexContribution = 0;
        m_IndexContribution = 0;
    }
    else if (m_MainSlot.IsAttached())
    {
        // The main slot's sync counted both halves; the pop element is filled by the same sync.
    }
    RaiseDirty(kRendererAllButSyncWhenInactive);
    Queue();
}

void CanvasRenderer::ReleaseSlot(CanvasElementSlot& slot)
{
    if (!slot.IsAttached())
        return;
    Canvas& owner = *slot.owner;
    if (owner.GetBatchData().batchFence.HasGroup())
        WaitForJobFence(owner.GetBatchData().batchFence);
    dynamic_array<CanvasElement>& elements = owner.GetElements();
    if (slot.elementIndex >= 0 && slot.elementIndex < int32_t(elements.size()))
        elements[slot.elementIndex].ReleaseMeshData();
    dynamic_array<CanvasElementSlot*>& links = owner.GetBackLinks();
    if (slot.backLinkIndex >= 0 && slot.backLinkIndex < int32_t(links.size()))
        links[slot.backLinkIndex] = nullptr;
    if (!slot.isPop)
    {
        owner.VertexTotal() -= m_VertexContribution;
        owner.IndexTotal() -= m_IndexContribution;
        m_VertexContribution = m_IndexContribution = 0;
    }
    slot.owner = nullptr;
    slot.elementIndex = slot.backLinkIndex = slot.absoluteDepth = -1;
    owner.RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void CanvasRenderer::RaiseHierarchyChangedUpwards(Canvas* from)
{
    for (Canvas* c = from; c != nullptr; c = c->GetParentCanvas())
    {
        c->RaiseFlags(kCanvasHierarchyChanged);
        if (!c->GetElements().empty())
            break;
    }
}

void CanvasRenderer::UpdateCanvas()
{
    Transform* t = GetTransformPtr();
    Canvas* canvas = t != nullptr ? FindCanvasInParents(*t) : nullptr;
    if (canvas != m_Canvas)
    {
        if (m_Canvas != nullptr)
            if (CanvasManager* manager = GetCanvasManagerPtr())
                manager->UnmarkRendererDirty(*this, m_Canvas);
        m_Canvas = canvas;
    }
}

void CanvasRenderer::DetachFromCanvas()
{
    if (m_Canvas == nullptr)
        return;
    RaiseHierarchyChangedUpwards(m_Canvas);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->UnmarkRendererDirty(*this, m_Canvas);
    m_Canvas = nullptr;
}

bool CanvasRenderer::IsPixelSnapped()
{
    return m_Canvas != nullptr && m_Canvas->GetRenderMode() != Canvas::kWorldSpace && m_Canvas->GetPixelPerfect();
}

void CanvasRenderer::OnTransformChanged(uint32_t flags)
{
    if (m_MovedWithCanvas)
    {
        m_MovedWithCanvas = false;
        if ((flags & Transform::kChangedThroughParent) && !IsPixelSnapped())
        {
            RaiseDirty(kRendererBounds | kRendererMatrix | kRendererClip);
            Queue();
            return;
        }
    }
    bool raiseFlags = true;
    if (flags & Transform::kParentChanged)
    {
        UpdateCanvas();
        if (m_Canvas != nullptr)
        {
            m_Canvas->RaiseFlags(kCanvasHierarchyChanged);
            if (m_MainSlot.IsAttached() && m_MainSlot.owner != m_Canvas)
                m_MainSlot.owner->RaiseFlags(kCanvasHierarchyChanged);
            RaiseHierarchyChangedUpwards(m_Canvas->GetParentCanvas());
            raiseFlags = false;
        }
        else if (m_MainSlot.IsAttached())
        {
            m_MainSlot.owner->RaiseFlags(kCanvasHierarchyChanged);
            raiseFlags = false;
        }
    }
    if ((flags & Transform::kChildrenChangedRequest) && m_MainSlot.IsAttached())
    {
        m_MainSlot.owner->RaiseFlags(kCanvasHierarchyChanged);
        raiseFlags = false;
    }
    if ((flags & (Transform::kPositionChanged | Transform::kRotationChanged | Transform::kScaleChanged)) &&
        IsPixelSnapped())
        if (GameObject* go = GetGameObjectPtr())
        {
            MessageData data;
            go->SendMessageAny(kOnRectTransformDimensionsChange, data);
        }
    if (raiseFlags)
    {
        RaiseDirty(kRendererBounds | kRendererMatrix | kRendererClip | kRendererNeedsRebuild);
        Queue();
    }
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    RaiseDirty(kRendererInheritedAlpha | kRendererNeedsRebuild);
    Queue();
}

// ---- Life cycle ---------------------------------------------------------------------------

void CanvasRenderer::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && !(mode & 0x1) && !m_MainSlot.IsAttached())
    {
        UpdateCanvas();
        RaiseHierarchyChangedUpwards(m_Canvas);
    }
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainSlot.IsAttached())
        m_MainSlot.owner->RaiseFlags(kCanvasHierarchyChanged);
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    ReleaseSlot(m_MainSlot);
    ReleaseSlot(m_PopSlot);
    Clear();
    if (m_Canvas != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRendererDirty(*this, m_Canvas);
    m_Canvas = nullptr;
    Super::CleanupBeforeDestroy();
}

void CanvasRenderer::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    if (m_MainSlot.IsAttached())
        m_MainSlot.owner->RaiseFlags(kCanvasRebuildBatches | kCanvasHierarchyChanged);
}

void CanvasRenderer::WillDestroyGameObject()
{
    if (m_Canvas != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRendererDirty(*this, m_Canvas);
    m_Canvas = nullptr;
}
} // namespace UI
