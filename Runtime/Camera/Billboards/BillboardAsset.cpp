#include "Runtime/Camera/Billboards/BillboardAsset.h"

#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS_FULL(BillboardAsset, 226, "", false, nullptr, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(BillboardAsset)

BillboardAsset::BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Data(BillboardData::Create(kMemRenderer))
{
}

BillboardAsset::~BillboardAsset()
{
    m_Data->Release(m_Data->GetLabel());
}

BillboardData& BillboardAsset::GetDataForEdit()
{
    if (m_Data->GetRefCount() > 1)
    {
        BillboardData* copy = BillboardData::Create(m_Data->GetLabel());
        copy->width = m_Data->width;
        copy->height = m_Data->height;
        copy->bottom = m_Data->bottom;
        copy->imageTexCoords = m_Data->imageTexCoords;
        copy->vertices = m_Data->vertices;
        copy->indices = m_Data->indices;
        m_Data->Release(m_Data->GetLabel());
        m_Data = copy;
    }
    return *m_Data;
}

void BillboardAsset::SetSize(float width, float height, float bottom)
{
    BillboardData& data = GetDataForEdit();
    data.width = width;
    data.height = height;
    data.bottom = bottom;
}

Material* BillboardAsset::GetMaterial() const
{
    Object* object = Object::IDToPointer(m_Material.GetInstanceID());
    return object != nullptr ? dynamic_cast<Material*>(object) : nullptr;
}

AABB BillboardAsset::GetBounds() const
{
    const BillboardData& d = *m_Data;
    return AABB(Vector3f(0, d.bottom + d.height * 0.5f, 0), Vector3f(d.width * 0.5f, d.height * 0.5f, d.width * 0.5f));
}
