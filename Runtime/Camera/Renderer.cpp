// Renderer: scene membership through the pending-update lists, dirty marking, transform data,
// materials, sorting and the visibility notifications.
#include "Runtime/Camera/Renderer.h"

#include "Runtime/Shaders/Material.h"

#include <algorithm>

#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Sentinels of the two circular lists.
RendererUpdateNode s_Pending;
RendererUpdateNode s_Deferred;

void InitList(RendererUpdateNode& list)
{
    if (list.next == nullptr)
        list.prev = list.next = &list;
}

void Unlink(RendererUpdateNode& node)
{
    if (node.prev == nullptr)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

void InsertAfter(RendererUpdateNode& where, RendererUpdateNode& node)
{
    node.prev = &where;
    node.next = where.next;
    where.next->prev = &node;
    where.next = &node;
}

void InsertBefore(RendererUpdateNode& where, RendererUpdateNode& node)
{
    InsertAfter(*where.prev, node);
}

void HandleTransformChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(receiver)->MarkTransformDirty();
}

void HandleLayersChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(receiver)->OnLayersChanged();
}

// Bit 4 of the game object's supported-messages word: a component implements OnWillRenderObject.
constexpr uint32_t kWillRenderObjectMessageBit = 0x10;
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(Renderer, 25, "", true, &Renderer::InitializeClass, nullptr, &Renderer::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)

void Renderer::InitializeClass()
{
    InitList(s_Pending);
    InitList(s_Deferred);
    GetMessageHandler().RegisterMessageCallback(TypeOf<Renderer>(), kOnTransformChanged, &HandleTransformChanged,
                                                nullptr);
    GetMessageHandler().RegisterMessageCallback(TypeOf<Renderer>(), kOnLayersChanged, &HandleLayersChanged, nullptr);
}

void Renderer::CleanupClass()
{
}

Renderer::Renderer(uint32_t rendererType, MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode)
    , BaseRenderer(rendererType)
    , m_SceneHandle(-1)
    , m_Materials(label)
    , m_Enabled(true)
    , m_Renderable(true)
    , m_SortingLayerID(0)
    , m_SortingOrder(0)
    , m_SortingLayerValue(0)
{
    m_UpdateNode.owner = this;
    SetReflectionProbeUsage(1);
    SetLightProbeUsage(1);
}

Renderer::~Renderer()
{
    UnlinkFromUpdateList();
    if (m_Data.m_CustomProperties != nullptr)
    {
        m_Data.m_CustomProperties->Release(kMemShader);
        m_Data.m_CustomProperties = nullptr;
    }
}

void Renderer::ResetToDefaults()
{
    Super::ResetToDefaults();
}

const char* Renderer::GetRendererName() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetName() : "<null>";
}

uint32_t Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0;
}

// ---- scene membership ------------------------------------------------------------------------------

bool Renderer::WantsToBeInScene() const
{
    GameObject* go = GetGameObjectPtr();
    return m_Enabled && m_Renderable && go != nullptr && go->IsActiveInHierarchy();
}

void Renderer::UnlinkFromUpdateList()
{
    Unlink(m_UpdateNode);
}

void Renderer::LinkFrontOfPending()
{
    InitList(s_Pending);
    InitList(s_Deferred);
    if (s_Pending.next == &m_UpdateNode)
        return;
    Unlink(m_UpdateNode);
    InsertAfter(s_Pending, m_UpdateNode);
}

void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable;
    const bool wanted = WantsToBeInScene();
    const bool registered = m_SceneHandle != -1;
    if (wanted == registered)
        return;
    if (wanted)
    {
        if (!IsInUpdateList())
            LinkFrontOfPending();
        return;
    }
    RemoveFromScene();
    UnlinkFromUpdateList();
    GetEventManager().InvokeEvent(*this, 1);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetRenderable(m_Renderable);
}

void Renderer::SetInUpdateList(bool inList)
{
    if (IsInUpdateList() == inList)
        return;
    if (inList)
        LinkFrontOfPending();
    else
        UnlinkFromUpdateList();
}

void Renderer::UpdatePendingRenderers(bool includeDeferred)
{
    InitList(s_Pending);
    InitList(s_Deferred);
    if (includeDeferred)
        while (s_Deferred.next != &s_Deferred)
        {
            RendererUpdateNode& node = *s_Deferred.next;
            Unlink(node);
            InsertBefore(s_Pending, node);
        }
    // Renderers queued during the walk are inserted at the front and so are not visited now.
    RendererUpdateNode* node = s_Pending.next;
    while (node != &s_Pending)
    {
        RendererUpdateNode* next = node->next;
        Unlink(*node);
        node->owner->UpdateVisibilityRegistration();
        node = next;
    }
    // What was queued during the walk waits in the deferred list for the next pre-render update.
    while (s_Pending.next != &s_Pending)
    {
        RendererUpdateNode& queued = *s_Pending.next;
        Unlink(queued);
        InsertBefore(s_Deferred, queued);
    }
}

void Renderer::UpdateVisibilityRegistration()
{
    if (WantsToBeInScene())
    {
        AddToScene();
        UpdateSceneRecord();
    }
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle == -1)
        m_SceneHandle = GetRendererScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    const bool wasVisible = IsVisibleInScene();
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::UpdateSceneRecord()
{
    if (m_SceneHandle == -1)
        return;
    RendererScene& scene = GetRendererScene();
    GetWorldAABB(scene.GetBounds(m_SceneHandle));
    SceneRendererRecord& record = scene.GetRecord(m_SceneHandle);
    record.flags &= ~SceneRendererRecord::kBoundsDirty;
    GameObject* go = GetGameObjectPtr();
    const bool wantsWillRender = go != nullptr && (go->GetSupportedMessages() & kWillRenderObjectMessageBit) != 0;
    record.flags = static_cast<uint8_t>((record.flags & ~SceneRendererRecord::kWantsWillRender) |
                                        (wantsWillRender ? SceneRendererRecord::kWantsWillRender : 0));
    record.layer = GetLayer();
    record.lodReference = m_LODReference;
}

void Renderer::SetLODReference(uint32_t group, uint8_t levelMask)
{
    m_LODReference = group == 0 ? 0 : ((uint64_t(levelMask) << 32) | (uint64_t(group & 0xFFFF) << 16));
    if (m_SceneHandle != -1)
        GetRendererScene().GetRecord(m_SceneHandle).lodReference = m_LODReference;
}

void Renderer::OnComponentFlagsChanged()
{
    if (m_SceneHandle == -1)
        return;
    GameObject* go = GetGameObjectPtr();
    SceneRendererRecord& record = GetRendererScene().GetRecord(m_SceneHandle);
    const bool wants = go != nullptr && (go->GetSupportedMessages() & kWillRenderObjectMessageBit) != 0;
    record.flags = static_cast<uint8_t>((record.flags & ~SceneRendererRecord::kWantsWillRender) |
                                        (wants ? SceneRendererRecord::kWantsWillRender : 0));
}

void Renderer::OnLayersChanged()
{
    if (m_SceneHandle != -1)
        GetRendererScene().GetRecord(m_SceneHandle).layer = GetLayer();
}

void Renderer::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    UnlinkFromUpdateList();
}

void Renderer::CleanupBeforeDestroy()
{
    UnlinkFromUpdateList();
    Super::CleanupBeforeDestroy();
}

void Renderer::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 1) == 0)
        SetRenderable(m_Renderable);
    if ((mode & 0xD) != 0)
    {
        TagManager* tags = GetTagManager();
        m_SortingLayerValue =
            tags != nullptr && m_SortingLayerID != 0
                ? static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)))
                : 0;
    }
    GameObject* go = GetGameObjectPtr();
    SetInUpdateList(go != nullptr && go->IsActiveInHierarchy());
    UpdateSortingKey();
}

void Renderer::UpdateSortingKey()
{
    m_Data.m_SortingKey = ComputeSortingKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_Data.m_StaticBatchSubMeshCount =
        static_cast<uint16_t>(std::min<int32_t>(GetMaterialCount(), m_Data.m_StaticBatchSubMeshCount));
}

// ---- dirty marking and transform data ---------------------------------------------------------------

void Renderer::SetDirty()
{
    m_BoundsDirty = 1;
    if (m_SceneHandle != -1)
        GetRendererScene().MarkDirty(m_SceneHandle);
}

void Renderer::MarkTransformDirty()
{
    m_TransformDirty = 1;
    SetDirty();
}

void Renderer::ClearStaticBatchInfo()
{
    m_Data.m_StaticBatchFirstSubMesh = 0;
    m_Data.m_StaticBatchSubMeshCount = 0;
    SetDirty();
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_Data.m_StaticBatchFirstSubMesh = firstSubMesh;
    m_Data.m_StaticBatchSubMeshCount = subMeshCount;
    SetDirty();
}

Transform* Renderer::GetTransformForRendering() const
{
    GameObject* go = GetGameObjectPtr();
    if (m_Data.m_StaticBatchSubMeshCount == 0)
        return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
    Object* root = Object::IDToPointer(m_StaticBatchRoot.GetInstanceID());
    if (root != nullptr && root->IsDerivedFrom<Transform>())
        return static_cast<Transform*>(root);
    // No identity-transform object exists here: the renderer draws with the identity matrix.
    return nullptr;
}

void Renderer::UpdateTransformData()
{
    if (m_TransformDirty != 0)
    {
        Transform* t = GetTransformForRendering();
        if (t != nullptr)
            m_Data.m_WorldMatrix = t->GetLocalToWorldMatrix();
        else
            m_Data.m_WorldMatrix.SetIdentity();
        m_Data.m_TransformType = m_Data.m_WorldMatrix.ComputeScaleType(1e-5f);
    }
    if (m_BoundsDirty != 0)
        UpdateLocalAABB();
    TransformAABB(m_Data.m_LocalAABB, m_Data.m_WorldMatrix, m_Data.m_WorldAABB);
}

// ---- materials -----------------------------------------------------------------------------------

void Renderer::SetMaterialCount(int32_t count)
{
    count = std::max(count, 0);
    if (count == GetMaterialCount())
        return;
    m_Materials.resize_initialized(static_cast<size_t>(count), MaterialPPtr(0));
    m_Data.m_StaticBatchSubMeshCount =
        static_cast<uint16_t>(std::min<int32_t>(count, m_Data.m_StaticBatchSubMeshCount));
    SetDirty();
}

Material* Renderer::GetMaterialArray(int32_t index, int32_t flags)
{
    if (index < 0)
        return nullptr;
    Material* instance = nullptr;
    if (index < GetMaterialCount())
    {
        Material* shared = GetSharedMaterial(index);
        instance = Material::CreateInstance(shared, this, flags);
        if (instance == shared)
            return instance;
    }
    else
        instance = Material::CreateInstance(nullptr, this, flags);
    if (instance == nullptr)
        return nullptr;
    SetMaterialCount(std::max(GetMaterialCount(), index + 1));
    SetMaterial(instance->GetInstanceID(), index);
    return instance;
}

ShaderPropertySheet& Renderer::UnsharePropertySheet()
{
    ShaderPropertySheet*& sheet = m_Data.m_CustomProperties;
    if (sheet == nullptr)
        sheet =
            new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, alignof(ShaderPropertySheet), __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader);
    else if (sheet->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy =
            new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, alignof(ShaderPropertySheet), __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader, *sheet);
        sheet->Release(kMemShader);
        sheet = copy;
    }
    return *sheet;
}

Material* Renderer::GetSharedMaterial(int32_t index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return nullptr;
    return dynamic_cast<Material*>(m_Materials[size_t(index)].Resolve());
}

int32_t Renderer::GetSubsetIndex(int32_t materialIndex) const
{
    const int32_t c = m_Data.m_StaticBatchSubMeshCount;
    const int32_t i = c != 0 && materialIndex >= c ? c - 1 : materialIndex;
    return i + m_Data.m_StaticBatchFirstSubMesh;
}

// ---- visibility notifications ----------------------------------------------------------------------

void Renderer::RendererBecameVisible()
{
    m_Data.m_Flags |= kVisibleBit;
    GetEventManager().InvokeEvent(*this, 0);
    MessageData data;
    SendMessageAny(kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    m_Data.m_Flags &= ~kVisibleBit;
    MessageData data;
    SendMessageAny(kOnBecameInvisible, data);
    GetEventManager().InvokeEvent(*this, 1);
}

void Renderer::OnWillRenderObject()
{
    MessageData data;
    SendMessageAny(kOnWillRenderObject, data);
}
