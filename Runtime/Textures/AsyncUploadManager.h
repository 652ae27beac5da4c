#pragma once
// AsyncUploadManager: uploads the images of streamed textures (images in a separate data file
// named by "m_StreamData"). A texture queues an AsyncUploadRequest from the loading thread; each
// step on the device's thread issues file reads straight into a staging ring buffer (32 reads in
// flight at most), converts images the device cannot take (padding, decoding, scaling), and
// uploads ready requests within a time slice. The staging buffer exists only while requests are
// outstanding and grows to the largest request.
//
//     AsyncUploadRequest* request = GetAsyncUploadManager().AcquireRequest();
//     ... fill it (Texture2D::AwakeAfterLoadThreaded) ...
//     uint32_t generation = GetAsyncUploadManager().QueueRequest(request);
//     GetAsyncUploadManager().Update(device, timeSliceMs, bufferSizeMB, 0);      // once per frame
//     GetAsyncUploadManager().SyncUpload(device, textureID, request, generation, bufferSizeMB);
//
// Queueing may run on any thread (the queues and pools are guarded by one mutex); everything else
// runs on the thread that owns the real device.

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Texture;

// One image set in staging memory.
struct AsyncUploadImage
{
    uint8_t* data = nullptr;
    uint32_t imageSize = 0; // one image with its mip chain
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
    int32_t mipCount = 0;
};

struct AsyncUploadRequest
{
    // Flags word fields.
    enum : uint32_t
    {
        kMipLevelsMask = 0xFF,
        kAnisoShift = 8,
        kDimensionShift = 14,
        kUsageShift = 18,
        kFilterShift = 22,
        kWrapShift = 25,
        kColorSpaceShift = 27,
        kConvertBit = 1u << 29,
        kSecondUploadBit = 1u << 30,
        kHasMipsBit = 1u << 31,
    };
    uint32_t Field(uint32_t shift, uint32_t bits) const { return (flags >> shift) & ((1u << bits) - 1); }
    void SetField(uint32_t shift, uint32_t bits, uint32_t value)
    {
        const uint32_t mask = ((1u << bits) - 1) << shift;
        flags = (flags & ~mask) | ((value << shift) & mask);
    }
    void SetMipLevels(uint32_t count) { SetField(0, 8, count); }
    uint32_t GetMipLevels() const { return Field(0, 8); }
    uint32_t GetUsageMode() const { return Field(kUsageShift, 4); }
    uint32_t GetDimension() const { return Field(kDimensionShift, 4); }

    TextureID textureID = 0;
    TextureID secondTextureID = 0;
    int64_t imageSize = 0;
    uint32_t faceSize = 0;
    int32_t imageCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t dataWidth = 0;
    uint32_t dataHeight = 0;
    uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    uint32_t format = 0;
    uint32_t flags = 0;
    uint8_t* staging = nullptr;
    uint8_t* ownedData = nullptr;
    AsyncUploadImage padded;
    AsyncUploadImage converted;
    Texture* texture = nullptr;
    uint32_t fileOffset = 0;
    std::atomic<uint32_t> generation{1};
    uint32_t stagingSize = 0;
    std::string filePath;
    std::string textureName;
    bool conversionScheduled = false;
};

// The staging memory: a power-of-two ring whose blocks are released in allocation order.
class AsyncUploadRingBuffer
{
public:
    explicit AsyncUploadRingBuffer(uint32_t size);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    // Null when the free space cannot take n bytes.
    uint8_t* Allocate(uint32_t n);
    void Release(uint32_t n);
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_Read; }
    uint32_t GetWritePosition() const { return m_Write; }
    bool IsWrapped() const { return m_Wrapped != 0; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Read = 0;
    uint32_t m_Write = 0;
    int32_t m_Wrapped = 0;
    uint32_t m_EndMark = 0;
};

class AsyncUploadManager
{
public:
    enum
    {
        kReadSlots = 32,
    };

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    AsyncUploadRequest* AcquireRequest();
    // Queues the request; answers its generation, which changes once it has completed.
    uint32_t QueueRequest(AsyncUploadRequest* request);
    static bool IsRequestDone(const AsyncUploadRequest* request, uint32_t generation)
    {
        return request == nullptr || request->generation.load(std::memory_order_acquire) != generation;
    }

    // One step: finished reads, uploads within the time slice (stopping after stopTexture),
    // buffer maintenance with bufferSizeMB mebibytes, new reads.
    void Update(GfxDevice* device, int32_t timeSliceMs, int32_t bufferSizeMB, TextureID stopTexture);
    // Steps until the request has completed, waiting for reads in between.
    void SyncUpload(GfxDevice* device, TextureID texture, AsyncUploadRequest* request, uint32_t generation,
                    int32_t bufferSizeMB);
    // Waits for the read at the completion cursor.
    void WaitForCurrentRead();

    // The length of a streamed data file; false when there is no such file. While requests are
    // outstanding the answer is kept per path, so the textures of one batch, which name the same
    // few files, ask the file system once per file rather than each; the kept answers go when
    // the manager becomes idle. Any thread.
    bool GetDataFileLength(const std::string& path, uint64_t& length);

    // The buffer size of the last step, for synchronous uploads outside the frame's step.
    int32_t GetLastBufferSizeMB() const { return m_LastBufferSizeMB; }
    int32_t GetIssuedCount() const { return m_Issued; }
    int32_t GetCompletedCount() const { return m_Completed; }
    int32_t GetQueuedCount() const { return m_Queued.load(); }
    uint32_t GetBufferSize() const { return m_BufferSize; }
    uint32_t GetPeakBufferSize() const { return m_PeakBufferSize; }
    const AsyncUploadRingBuffer* GetRingBuffer() const { return m_Ring; }
    bool HasHeldBackRequest() const { return m_HeldBack != nullptr; }

private:
    void ProcessCompletedReads();
    bool UploadRequest(GfxDevice* device, AsyncUploadRequest& request);
    void ConvertRequest(AsyncUploadRequest& request);
    void MaintainBuffer(int32_t bufferSizeMB);
    void IssueReads();
    void Complete(AsyncUploadRequest* request);
    AsyncUploadRequest* PopNew();
    AsyncUploadRequest* PopReady();

    Mutex m_Lock; // the queues and the pool
    std::deque<AsyncUploadRequest*> m_New;
    std::deque<AsyncUploadRequest*> m_Ready;
    std::vector<AsyncUploadRequest*> m_Pool;
    AsyncUploadRequest* m_HeldBack = nullptr;
    AsyncReadCommand m_Slots[kReadSlots];
    AsyncUploadRequest* m_SlotRequests[kReadSlots] = {};
    int32_t m_IssueCursor = 0;
    int32_t m_CompletionCursor = 0;
    int32_t m_Issued = 0;
    int32_t m_Completed = 0;
    std::atomic<int32_t> m_Queued{0};
    uint32_t m_BufferSize = 0;
    uint32_t m_WantedSize = 0;
    uint32_t m_PeakBufferSize = 0;
    int32_t m_LastBufferSizeMB = 4;
    AsyncUploadRingBuffer* m_Ring = nullptr;
    struct DataFile
    {
        bool exists = false;
        uint64_t length = 0;
    };
    std::unordered_map<std::string, DataFile> m_DataFiles; // guarded by m_Lock; kept while not idle
};

AsyncUploadManager& GetAsyncUploadManager();
// The device hook's step (installed with the Texture2D class): one Update with no stop texture.
void AsyncUploadStep(GfxDevice& device, int32_t timeSliceMs, uint32_t bufferSizeMB, uint32_t flags);
