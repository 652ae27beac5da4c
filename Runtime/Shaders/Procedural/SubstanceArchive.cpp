#include "Runtime/Shaders/Procedural/SubstanceArchive.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(SubstanceArchive, 183, "")

SubstancePackageData::~SubstancePackageData()
{
    for (auto& entry : linked)
        LabeledFree(entry.second.data, kMemSubstance);
}

const SubstancePackageData::LinkedBlock* SubstancePackageData::FindLinked(const std::string& prototype)
{
    MutexLockGuard lock(linkedLock);
    auto it = linked.find(prototype);
    return it == linked.end() ? nullptr : &it->second;
}

bool SubstancePackageData::StoreLinked(const std::string& prototype, const void* data, size_t size)
{
    MutexLockGuard lock(linkedLock);
    if (linked.count(prototype) != 0)
    {
        LogWarningMessage("Trying to save linked substance data to a package that already has it");
        return false;
    }
    void* copy = LabeledMalloc(size, 32, kMemSubstance, 0, __FILE__, __LINE__);
    if (copy == nullptr)
    {
        LogWarningMessage("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(copy, data, size);
    linked[prototype] = LinkedBlock{copy, size};
    return true;
}

SubstanceArchive::SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

SubstanceArchive::~SubstanceArchive()
{
    if (m_Shared != nullptr)
        m_Shared->Release(kMemSubstance);
}

void SubstanceArchive::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    RebuildShared();
}

void SubstanceArchive::SetAssembly(const void* bytes, size_t size)
{
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    m_PackageData.assign(b, b + size);
    RebuildShared();
}

void SubstanceArchive::RebuildShared()
{
    if (m_Shared != nullptr)
        m_Shared->Release(kMemSubstance);
    m_Shared =
        new (LabeledNew(sizeof(SubstancePackageData), kMemSubstance, 16, __FILE__, __LINE__)) SubstancePackageData();
    m_Shared->assembly = m_PackageData;
}

SubstancePackageData* SubstanceArchive::GetPackageData()
{
    if (m_Shared == nullptr)
        RebuildShared();
    m_Shared->AddRef();
    return m_Shared;
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)
