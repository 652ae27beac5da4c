#pragma once
// DataBufferGLES: one GL buffer object of the back end (vertex, index, constant, compute or
// counter data) with the frames it was written and used in. BufferManagerGLES: the process-wide
// keeper of released buffers: a buffer the GPU may still read is held until its frame has
// finished (fences, or a fixed lag without them), then pooled by usage and size for reuse, and
// pools are trimmed of buffers that stayed unused.
//
//     DataBufferGLES* buffer = GetBufferManagerGLES().AcquireBuffer(4096, kGlesUsageVertexDynamic, false);
//     buffer->Upload(0, 4096, vertices);
//     buffer->RecordUse();                      // a draw reads it this frame
//     buffer->Release();                        // back to the manager
//     GetBufferManagerGLES().AdvanceFrame();    // end of frame
//
// GL thread only; the manager has no lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

enum GlesBufferUsage : int32_t
{
    kGlesUsageVertexStatic = 0,
    kGlesUsageVertexDynamic = 1,
    kGlesUsageVertexStream = 2,
    kGlesUsageVertexGpuWritten = 3,
    kGlesUsageIndexStatic = 4,
    kGlesUsageIndexDynamic = 5,
    kGlesUsageIndexStream = 6,
    kGlesUsageUnused = 7,
    kGlesUsageConstant = 8,
    kGlesUsageCompute = 9,
    kGlesUsageCounter = 10,
    kGlesUsageCount = 11,
};

class BufferManagerGLES;

class DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& manager, int32_t size, int32_t usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // Hands the buffer to the manager; the owner must not use it afterwards.
    void Release();
    void Recreate(int32_t size, const void* data);
    void EnsureSize(int32_t size);
    void Upload(int32_t offset, int32_t size, const void* data);
    void RecordWrite();
    void* Map(int32_t offset, int32_t length, uint32_t access);
    void FlushMappedRange(int32_t offset, int32_t length);
    void Unmap();
    void CopySubData(DataBufferGLES& source, int32_t sourceOffset, int32_t destinationOffset, int32_t size);
    void RecordUse();
    bool IsInUse() const;

    uint32_t GetName() const { return m_Name; }
    // Forgets the GL object (gone with its context) without deleting it.
    void ForgetName() { m_Name = 0; }
    int32_t GetSize() const { return m_Size; }
    int32_t GetUsage() const { return m_Usage; }
    uint32_t GetUsageHint() const { return m_UsageHint; }
    bool IsAllocated() const { return m_Allocated; }
    // The buffer-target index this usage binds through.
    uint32_t GetTarget() const;
    uint32_t GetAllocationFrame() const { return m_AllocationFrame; }
    uint32_t GetLastWriteFrame() const { return m_LastWriteFrame; }
    uint32_t GetLastUseFrame() const { return m_LastUseFrame; }

private:
    BufferManagerGLES* m_Manager;
    uint32_t m_Name;
    int32_t m_Size;
    int32_t m_Usage;
    uint32_t m_UsageHint;
    bool m_Allocated;
    bool m_ReadOnlyMapping;
    uint32_t m_AllocationFrame;
    uint32_t m_LastWriteFrame;
    uint32_t m_LastUseFrame;
};

class BufferManagerGLES
{
public:
    BufferManagerGLES();
    ~BufferManagerGLES();
    BufferManagerGLES(const BufferManagerGLES&) = delete;
    BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

    DataBufferGLES* AcquireBuffer(int32_t size, int32_t usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void AdvanceFrame();
    // The GL objects are gone with their context: drops every held buffer without deleting.
    void ForgetAll();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetPooledCount(int32_t usage) const;
    size_t GetFenceCount() const { return m_Fences.size(); }

private:
    struct Fence
    {
        void* sync;
        uint32_t frame;
    };
    using PoolMap = std::multimap<int32_t, DataBufferGLES*>;

    void Pool(DataBufferGLES* buffer);
    void Trim();

    uint32_t m_CurrentFrame;
    std::vector<DataBufferGLES*> m_Pending;
    PoolMap m_Pools[kGlesUsageCount];
    // Map nodes of buffers taken out of a pool, reused when a buffer goes back: a buffer
    // acquired and released every frame then allocates nothing.
    std::vector<PoolMap::node_type> m_SpareNodes;
    std::deque<Fence> m_Fences;
    uint32_t m_CompletedFrame;
};

BufferManagerGLES& GetBufferManagerGLES();
void ReleaseBufferManagerGLES();
