#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Reset(uint32_t batchSize, int minimum, int serverIndex, int myIndex)
{
    m_BatchSize = batchSize;
    m_Minimum = minimum;
    m_BatchOwners.clear();
    m_MyBatches.clear();
    m_Available.clear();
    m_OutstandingRequests = 0;
    m_ServerIndex = serverIndex;
    m_MyIndex = myIndex;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int playerIndex)
{
    m_BatchOwners.push_back(playerIndex);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::FeedAvailableBatch(uint32_t batch)
{
    m_MyBatches.push_back(batch);
    m_Available.push_back({batch * m_BatchSize, m_BatchSize});
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kScene)
        return m_ServerIndex;
    const uint32_t batch = m_BatchSize == 0 ? 0 : viewID.id / m_BatchSize;
    if (m_MyBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    if (std::find(m_MyBatches.begin(), m_MyBatches.end(), batch) != m_MyBatches.end())
        return m_MyIndex;
    return m_ServerIndex;
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    while (!m_Available.empty() && m_Available.front().count == 0)
        m_Available.erase(m_Available.begin());
    if (m_Available.empty() && m_MyBatches.empty() && m_MyIndex == m_ServerIndex && m_MyIndex >= 0 && m_BatchSize > 0)
    {
        // A server's own batches stay in the owner table only, so its answers keep coming from
        // there.
        const uint32_t batch = AllocateBatch(m_MyIndex);
        m_Available.push_back({batch * m_BatchSize, m_BatchSize});
    }
    if (m_Available.empty())
        return NetworkViewID::Unassigned();
    Range& range = m_Available.front();
    const NetworkViewID id = NetworkViewID::Allocated(range.first);
    ++range.first;
    --range.count;
    return id;
}

uint32_t NetworkViewIDAllocator::AvailableCount() const
{
    uint32_t count = 0;
    for (const Range& range : m_Available)
        count += range.count;
    return count;
}

bool NetworkViewIDAllocator::ShouldRequestBatch() const
{
    if (m_MyIndex == m_ServerIndex || m_BatchSize == 0)
        return false;
    const uint64_t coming =
        static_cast<uint64_t>(AvailableCount()) + static_cast<uint64_t>(m_OutstandingRequests) * m_BatchSize;
    return coming < static_cast<uint64_t>(m_Minimum < 0 ? 0 : m_Minimum);
}
