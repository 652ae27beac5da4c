#include "Runtime/BaseClasses/RemapFunctorTempRemapTable.h"

#include <algorithm>

RemapFunctorTempRemapTable::RemapFunctorTempRemapTable(MemLabelIdentifier label) : m_Pairs(label)
{
}

void RemapFunctorTempRemapTable::Sort()
{
    std::sort(m_Pairs.begin(), m_Pairs.end(),
              [](const TempRemapPair& a, const TempRemapPair& b) { return a.source < b.source; });
}

int32_t RemapFunctorTempRemapTable::Find(int32_t instanceID) const
{
    const TempRemapPair* found =
        std::lower_bound(m_Pairs.begin(), m_Pairs.end(), instanceID,
                         [](const TempRemapPair& pair, int32_t id) { return pair.source < id; });
    if (found == m_Pairs.end() || found->source != instanceID)
        return -1;
    return static_cast<int32_t>(found - m_Pairs.begin());
}

int32_t RemapFunctorTempRemapTable::RemapInstanceID(int32_t instanceID) const
{
    const int32_t index = Find(instanceID);
    return index < 0 ? instanceID : m_Pairs[index].copy;
}
