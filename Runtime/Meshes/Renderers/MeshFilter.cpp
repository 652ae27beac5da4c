#include "Runtime/Meshes/Renderers/MeshFilter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshFilter, 33, "", false, &MeshFilter::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
// A renderer added after the filter gets the filter's mesh without anyone asking.
void HandleDidAddComponent(Component* receiver, int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->NotifyMeshChanged();
}
} // namespace

void MeshFilter::InitializeClass()
{
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageHandler().RegisterMessageCallback(TypeOf<MeshFilter>(), kOnDidAddComponent, &HandleDidAddComponent,
                                                nullptr);
}

MeshFilter::MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

MeshFilter::~MeshFilter() = default;

void MeshFilter::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    NotifyMeshChanged();
}

Mesh* MeshFilter::GetSharedMeshPointer() const
{
    return m_Mesh.Resolve();
}

void MeshFilter::SendChanged()
{
    MessageData data;
    SendMessageAny(kOnMeshFilterChanged, data);
}

void MeshFilter::SetSharedMesh(int32_t meshInstanceID)
{
    m_Mesh = PPtr<Mesh>(meshInstanceID);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    // Also when the value is the one it had: the renderer re-resolves (the mesh may be new).
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(meshInstanceID);
    SendChanged();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::GetInstantiatedMesh(m_Mesh.Resolve(), *this);
    if (mesh != nullptr && mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(mesh->GetInstanceID());
    return mesh;
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void MeshFilter::NotifyMeshChanged()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        renderer != nullptr && renderer->GetSharedMesh() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    SendChanged();
}

void MeshFilter::WillDestroyGameObject()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        renderer != nullptr && renderer->GetSharedMesh() != 0)
        renderer->SetSharedMesh(0);
    SendChanged();
}
