#include "Runtime/Assets/Loading/PreloadData.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(PreloadData, 150, "")

PreloadData::PreloadData(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(kMemDynamicArray)
{
}

PreloadData::~PreloadData()
{
}

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
    // Reference remapping visits the assets only.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TRANSFER(m_Dependencies);
}

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void PreloadData::GetAssets(dynamic_array<int32_t>& out) const
{
    out.resize_uninitialized(m_Assets.size());
    for (size_t i = 0; i < m_Assets.size(); ++i)
        out[i] = m_Assets[i].GetInstanceID();
}

void PreloadData::SetAssets(const dynamic_array<int32_t>& instanceIDs)
{
    m_Assets.clear();
    for (int32_t id : instanceIDs)
        m_Assets.push_back(PPtr<Object>(id));
}

namespace
{
void CopyPreloadDataAssets(Object* preloadData, dynamic_array<int32_t>& out)
{
    if (preloadData != nullptr && preloadData->IsDerivedFrom(TypeOf<PreloadData>()))
        static_cast<PreloadData*>(preloadData)->GetAssets(out);
}
} // namespace

void InstallPreloadDataAssetsFunction()
{
    SetPreloadDataAssetsFunction(&CopyPreloadDataAssets);
}

void RemovePreloadDataAssetsFunction()
{
    SetPreloadDataAssetsFunction(nullptr);
}
