#pragma once
// RenderTexturePool: temporary render textures for a few draw calls. A released texture keeps its
// surfaces and waits in a free list; a later request with exactly the same description gets it
// back without creating surfaces, and textures nobody asked for during 15 frames are destroyed.
//
//     RenderTexturePool& pool = GetRenderTextureTempManager();
//     RenderTexture* blur = pool.GetTemporary(256, 256, 0, 7, 0, 0, 0, 1);   // "TempBuffer 1 256x256"
//     ...
//     pool.ReleaseTemporary(blur);
//     pool.GarbageCollect(15);                                              // once per frame
//
// Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"

class MemoryPool;
class RenderTexture;

// GetTemporary flag bits.
enum : uint32_t
{
    kRTPoolCube = 0x01,
    kRTPoolFromScript = 0x02,
    kRTPoolDepthSurfaceFlag = 0x04,
};

class RenderTexturePool
{
public:
    struct Key
    {
        int32_t depthFormat;
        int32_t colorFormat;
        int32_t dimension;
        bool sRGB;
        int32_t vrUsage;
        int32_t antiAliasing;
        bool depthSurfaceFlag;
        int32_t width;
        int32_t height;
        bool operator==(const Key&) const = default;
    };
    struct FreeEntry
    {
        FreeEntry* prev;
        FreeEntry* next;
        int32_t stamp;
        PPtr<RenderTexture> texture;
        Key key;
    };

    RenderTexturePool() = default;
    ~RenderTexturePool();
    RenderTexturePool(const RenderTexturePool&) = delete;
    RenderTexturePool& operator=(const RenderTexturePool&) = delete;

    // Null for invalid anti-aliasing, a cube that is not square with a power-of-two side, or a
    // camera-relative size (0 or -n) without a current camera (no message).
    RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat, uint32_t flags,
                                int32_t readWrite, int32_t vrUsage, int32_t antiAliasing);
    void ReleaseTemporary(RenderTexture* texture);
    // Destroys free textures older than `maximumAge` collections (0: every free texture).
    void GarbageCollect(int32_t maximumAge);
    // Destroys every texture of the pool, taken or free (shut-down).
    void ReleaseAll();
    FreeEntry* RemoveFreeEntry(FreeEntry* entry);

    int32_t GetFreeCount() const { return m_FreeCount; }
    int32_t GetTakenCount() const { return int32_t(m_Taken.size()); }
    int32_t GetCreatedCount() const { return m_CreatedCount; }
    int32_t GetScriptVRUsage() const { return m_ScriptVRUsage; }

    // The free entries' nodes: one element each, in 32 KB blocks, made on first use and freed
    // with the pool.
    MemoryPool& GetNodeAllocator();

private:
    MemoryPool* m_Nodes = nullptr;
    FreeEntry* m_FreeHead = nullptr;
    FreeEntry* m_FreeTail = nullptr;
    int32_t m_FreeCount = 0;
    struct Taken
    {
        int32_t instanceID;
        Key key;
    };
    // Ordered by instance identifier: a handed-out texture is found by binary search, and taking
    // or returning one reuses the vector's storage instead of allocating a node.
    std::vector<Taken> m_Taken;
    std::vector<Taken>::iterator FindTaken(int32_t instanceID);
    void AddTaken(int32_t instanceID, const Key& key);
    int32_t m_ScriptVRUsage = 0;
    int32_t m_CreatedCount = 0;
    int32_t m_FrameCounter = 0;
};

// The process-wide pool (made on first use; DestroyRenderTextureTempManager releases it).
RenderTexturePool& GetRenderTextureTempManager();
void DestroyRenderTextureTempManager();
// Depth format for a script's depth-buffer bits: 0 for 0 or less, 1 up to 16, else 2.
int32_t DepthFormatFromBits(int32_t bits);
