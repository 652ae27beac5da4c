#pragma once
// SubstanceArchive: a package of procedural-texture graphs as the content builder stores it: the
// kit's assembly bytes; at run time its shared data also keeps, by prototype name, linked data
// of earlier links. Every material
// of the package holds the package's shared data object, which outlives the asset while any
// material or worker snapshot still holds it.
//
//     SubstancePackageData* data = archive->GetPackageData();   // one reference for the caller
//     ... data->assembly, data->linked ...
//     data->Release(kMemSubstance);
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

// What the materials and the link pass share of one package.
class SubstancePackageData : public ThreadSharedObject
{
public:
    std::vector<uint8_t> assembly;
    // Linked data kept in the package, by prototype name (32-byte aligned blocks, label 77).
    struct LinkedBlock
    {
        void* data = nullptr;
        size_t size = 0;
    };
    std::map<std::string, LinkedBlock> linked;
    Mutex linkedLock;
    // The state of one link pass.
    bool pushed = false;
    std::set<std::string> pushedNames;

    // The stored block for the prototype, or null.
    const LinkedBlock* FindLinked(const std::string& prototype);
    // Stores a copy; false (with its warning) when the prototype has linked data already or the
    // copy cannot be allocated.
    bool StoreLinked(const std::string& prototype, const void* data, size_t size);

protected:
    ~SubstancePackageData() override;
};

class SubstanceArchive : public NamedObject
{
    QUELLIN_OBJECT_CLASS(SubstanceArchive, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    void AwakeAfterLoad(int32_t mode) override;

    // Replaces the assembly (the builder and tests); materials made afterwards see the new bytes.
    void SetAssembly(const void* bytes, size_t size);
    const std::vector<uint8_t>& GetAssembly() const { return m_PackageData; }
    // The shared data with one reference added for the caller.
    SubstancePackageData* GetPackageData();

private:
    void RebuildShared();

    std::vector<uint8_t> m_PackageData;
    SubstancePackageData* m_Shared = nullptr;
};

void RegisterClass_SubstanceArchive();
