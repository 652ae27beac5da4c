#pragma once
// The objects a device client hands to the engine for what the real device creates later, on the
// render thread: the client returns the wrapper at once and records the creation; the worker
// stores the real object into it, and every later command naming the wrapper reaches the real
// object through it. A client that forwards directly fills the real object in at once.
//
//     GfxBuffer* vertices = client.CreateVertexBuffer();   // a ThreadedBuffer, real buffer null
//     client.UpdateBuffer(vertices, ...);                  // the worker creates, then fills it
//     RealBuffer(vertices);                                // the back end's buffer, once created
//
// Wrappers are allocated with memory label GfxThread, 16-byte aligned. Only the worker writes the
// real-object field while the client is threaded; the commands that read it follow the creation
// in the same stream, so no lock is needed.

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDevice;

class ThreadedBuffer : public GfxBuffer
{
public:
    explicit ThreadedBuffer(GfxBufferKind kind) : GfxBuffer(kind) {}
    ~ThreadedBuffer() override
    {
        if (staging != nullptr)
            LabeledFree(staging, kMemGfxThread);
    }

    // What the client last told the real buffer.
    int32_t usage = 0;
    int32_t mode = 0;
    // The client's write window between BeginBufferWrite and EndBufferWrite.
    uint8_t* staging = nullptr;
    uint32_t writeOffset = 0;
    uint32_t writeSize = 0;
    // The back end's buffer: null until the creation ran, and null for good when it was refused.
    GfxBuffer* realBuffer = nullptr;
};

class ThreadedGPUSkinPoseBuffer : public GpuSkinPoseBuffer
{
public:
    uint32_t GetBoneCount() const override { return boneCount; }

    uint32_t boneCount = 0;
    GpuSkinPoseBuffer* realBuffer = nullptr;
};

// The client's compute program: what the engine holds as its ComputeProgram*.
struct ClientComputeProgram
{
    ComputeProgram* realProgram = nullptr;
};
inline ComputeProgram* AsComputeProgram(ClientComputeProgram* record)
{
    return reinterpret_cast<ComputeProgram*>(record);
}
inline ClientComputeProgram* AsClientComputeProgram(ComputeProgram* program)
{
    return reinterpret_cast<ClientComputeProgram*>(program);
}

// A compute constant buffer as the client hands it out: the engine holds the client's identifier,
// the worker (or the direct path) stores the device's identifier here; 0 until created, and 0 for
// good when the device made none.
struct ClientConstantBuffer
{
    ComputeBufferID realId = 0;
    uint32_t size = 0;
};
// The device takes at most this many constant buffers a call; longer lists go in several.
constexpr uint32_t kMaxConstantBuffersPerCall = 16;

// Allocation of the wrappers (GfxThread, 16-byte aligned) and their destruction.
template<class T, class... Args>
T* NewThreadedResource(Args... args)
{
    void* memory = LabeledNew(sizeof(T), kMemGfxThread, 16, __FILE__, __LINE__);
    return new (memory) T(args...);
}
template<class T>
void DeleteThreadedResource(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabeledDelete(object, kMemGfxThread);
}

// The real object behind a wrapper; null stays null.
inline GfxBuffer* RealBuffer(const GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<const ThreadedBuffer*>(buffer)->realBuffer : nullptr;
}
inline GpuSkinPoseBuffer* RealPoseBuffer(const GpuSkinPoseBuffer* buffer)
{
    return buffer != nullptr ? static_cast<const ThreadedGPUSkinPoseBuffer*>(buffer)->realBuffer : nullptr;
}

// The client's vertex declaration: the layout it stands for, and the real device's declaration
// once something drew with it (the worker, or the client's direct path).
class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelsInfo& layout) : key(layout) {}

    VertexDeclaration* realDeclaration = nullptr;
    VertexChannelsInfo key;
};

// The real declaration behind a client declaration, asked of `device` on first use and kept.
VertexDeclaration* ResolveVertexDeclaration(GfxDevice& device, VertexDeclaration* declaration);

// One cache of client declarations serves every client: the first client makes it, each further
// one adds a reference, and the last one to let go destroys it.
//
//     ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Acquire();
//     VertexDeclaration* declaration = cache->GetVertexDeclaration(channels);  // no device call
//     ThreadedVertexDeclarationCache::Release(cache);   // merges, then drops the reference
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { ClearDeclarations(); }

    static ThreadedVertexDeclarationCache* Acquire();
    static void Release(ThreadedVertexDeclarationCache* cache);
    // The shared cache, null while no client holds it.
    static ThreadedVertexDeclarationCache* GetShared();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override
    {
        return NewThreadedResource<ThreadedVertexDeclaration>(key);
    }
    // The real declaration stays the real device's cache's.
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        DeleteThreadedResource(static_cast<ThreadedVertexDeclaration*>(declaration));
    }

private:
    std::atomic<int32_t> m_ReferenceCount{0};
};
