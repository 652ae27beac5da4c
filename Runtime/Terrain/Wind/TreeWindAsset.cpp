#include "Runtime/Terrain/Wind/TreeWindAsset.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(TreeWindAsset, 1180, "", false, nullptr, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TreeWindAsset)
IMPLEMENT_OBJECT_CLASS_FULL(TreeWindComponent, 1181, "", false, nullptr, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TreeWindComponent)

TreeWindAsset::TreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

TreeWindAsset::~TreeWindAsset()
{
    Unregister();
}

void TreeWindAsset::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    ApplyParameters();
}

void TreeWindAsset::CleanupBeforeDestroy()
{
    Unregister();
    Super::CleanupBeforeDestroy();
}

void TreeWindAsset::ApplyParameters()
{
    m_Shared = TreeWindState(m_Parameters);
    m_Used = false;
    if (TreeWindManager* manager = GetTreeWindManager())
    {
        manager->RegisterSharedWind(this, &m_Shared, &m_Used);
        manager->SetAssetParameters(this, &m_Parameters);
        m_Registered = true;
    }
}

void TreeWindAsset::Unregister()
{
    if (!m_Registered)
        return;
    if (TreeWindManager* manager = GetTreeWindManager())
    {
        manager->UnregisterSharedWind(this);
        manager->SetAssetParameters(this, nullptr);
    }
    m_Registered = false;
}

TreeWindComponent::TreeWindComponent(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}
TreeWindComponent::~TreeWindComponent() = default;

TreeWindAsset* TreeWindComponent::GetWindAsset() const
{
    Object* object = Object::IDToPointer(m_WindAsset.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom<TreeWindAsset>() ? static_cast<TreeWindAsset*>(object) : nullptr;
}
