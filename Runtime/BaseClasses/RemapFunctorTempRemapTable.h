#pragma once
// RemapFunctorTempRemapTable: redirects references from cloned sources to their copies. It holds
// the table of (source identifier, copy identifier) pairs of one clone operation; once the table
// is sorted, every reference to a source answers with its copy's identifier and every other
// reference is left as it was.
//
//     RemapFunctorTempRemapTable remap(kMemTempAlloc);
//     remap.Add(source->GetInstanceID(), copy->GetInstanceID());
//     remap.Sort();
//     ReferenceRemapTransfer transfer(kIgnoreHierarchyLinks, true);
//     transfer.SetGenerateIDFunctor(&remap);
//     copy->VirtualRedirectTransfer(transfer);

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

struct TempRemapPair
{
    int32_t source;
    int32_t copy;
};

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(MemLabelIdentifier label);

    void Reserve(size_t count) { m_Pairs.reserve(count); }
    // Pairs are recorded in production order; Sort before any lookup.
    void Add(int32_t source, int32_t copy) { m_Pairs.push_back(TempRemapPair{source, copy}); }
    // Ascending by source identifier.
    void Sort();

    // The copy's identifier when `instanceID` is a recorded source, else `instanceID`.
    int32_t RemapInstanceID(int32_t instanceID) const;
    // Index of the pair whose source is `instanceID`; -1 when none.
    int32_t Find(int32_t instanceID) const;
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        return RemapInstanceID(instanceID);
    }

    const dynamic_array<TempRemapPair>& GetPairs() const { return m_Pairs; }
    size_t GetCount() const { return m_Pairs.size(); }

private:
    dynamic_array<TempRemapPair> m_Pairs;
};
