#pragma once
// Allocated view identifiers come in batches: identifier n belongs to batch n / batch size. A
// server keeps which player owns each batch it handed out; a client keeps the batches it was
// given and hands identifiers out of them, asking for more when fewer than the minimum remain.

#include "Runtime/Networking/NetworkViewID.h"

#include <cstdint>
#include <vector>

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Reset(50, 100, 0, -1); }

    void Reset(uint32_t batchSize, int minimum, int serverIndex, int myIndex);
    // Server: a new batch owned by `playerIndex`; the batch number is its position in the table.
    uint32_t AllocateBatch(int playerIndex);
    // Client: a batch the server gave this player.
    void FeedAvailableBatch(uint32_t batch);
    int FindOwner(const NetworkViewID& viewID) const;

    // The next free identifier of this player, the unassigned identifier when none is left. A
    // server takes a new batch of its own when its ranges run dry.
    NetworkViewID AllocateViewID();
    // Client: whether to ask the server for another batch now (counting the requests already
    // under way); the caller records a request it sends with `AddOutstandingRequest`.
    bool ShouldRequestBatch() const;
    void AddOutstandingRequest() { ++m_OutstandingRequests; }
    void RequestAnswered()
    {
        if (m_OutstandingRequests > 0)
            --m_OutstandingRequests;
    }
    uint32_t AvailableCount() const;

    uint32_t BatchSize() const { return m_BatchSize; }
    int Minimum() const { return m_Minimum; }
    int OutstandingRequests() const { return m_OutstandingRequests; }
    int MyIndex() const { return m_MyIndex; }
    int ServerIndex() const { return m_ServerIndex; }
    const std::vector<int>& BatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& MyBatches() const { return m_MyBatches; }

private:
    struct Range
    {
        uint32_t first;
        uint32_t count;
    };
    std::vector<int> m_BatchOwners;
    std::vector<uint32_t> m_MyBatches;
    std::vector<Range> m_Available;
    uint32_t m_BatchSize = 50;
    int m_Minimum = 100;
    int m_OutstandingRequests = 0;
    int m_MyIndex = -1;
    int m_ServerIndex = 0;
};
