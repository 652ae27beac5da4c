#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstdio>
#include <sched.h>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// How long a wait for a read yields the processor before it sleeps. Long enough for the reads
// queued ahead of it on a busy machine: a thread that sleeps there can wait milliseconds for a
// processor after the read is done.
const uint64_t kReadYieldNs = 2000000;

uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

int32_t FloorLog2(int32_t value)
{
    int32_t result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}

uint32_t Slack(int32_t format)
{
    return TextureFormatIsCompressed(format) ? 0u : uint32_t(GetTextureFormatBytesPerPixel(format));
}

uint64_t ImagesBytes(const AsyncUploadImage& image)
{
    return uint64_t(image.imageSize) * uint64_t(std::max(image.imageCount, 0)) + Slack(image.format);
}

// One level of one image of the loaded data, written into a destination descriptor: padded
// (blit mode 0, edges extended) or decoded and scaled (blit mode 2).
void ConvertLevel(const AsyncUploadRequest& request, const AsyncUploadImage& destination, int32_t image, int32_t level,
                  int32_t blitMode)
{
    const int32_t sourceWidth = request.width;
    const int32_t sourceHeight = request.height;
    if (sourceWidth == 0 || sourceHeight == 0 || destination.data == nullptr)
        return;
    const int32_t width = std::max(destination.width >> level, 1);
    const int32_t height = std::max(destination.height >> level, 1);
    const int32_t sourceMips = std::max<int32_t>(request.GetMipLevels(), 1);
    const int32_t sourceLevel =
        std::min(std::max({FloorLog2(sourceWidth) - FloorLog2(width), FloorLog2(sourceHeight) - FloorLog2(height), 0}),
                 sourceMips - 1);
    const int32_t format = int32_t(request.format);
    const uint8_t* loaded = request.ownedData != nullptr ? request.ownedData : request.staging;
    const uint8_t* source = loaded + uint64_t(image) * uint64_t(request.imageSize) +
                            CalculateImageMipMapSize(sourceWidth, sourceHeight, format, sourceLevel);
    const int32_t levelWidth = std::max(sourceWidth >> sourceLevel, 1);
    const int32_t levelHeight = std::max(sourceHeight >> sourceLevel, 1);
    uint8_t* target = destination.data + uint64_t(image) * destination.imageSize +
                      CalculateImageMipMapSize(destination.width, destination.height, destination.format, level);
    if (blitMode == kImageBlitCopy && TextureFormatIsCompressed(destination.format))
    {
        CopyBlockImage(destination.format, source, levelWidth, levelHeight, target, width, height, true);
        return;
    }
    const ImageReference destinationLevel(width, height, GetTextureFormatRowBytes(width, destination.format),
                                          destination.format, target);
    if (TextureFormatIsCompressed(format))
    {
        const int32_t paddedWidth = (levelWidth + 3) / 4 * 4;
        const int32_t paddedHeight = (levelHeight + 3) / 4 * 4;
        Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
        if (!DecompressNativeTextureFormat(format, kTexFormatRGBA32, levelWidth, levelHeight, source,
                                           GetDecompressionSourceSize(format, levelWidth, levelHeight), paddedWidth,
                                           paddedHeight, decoded.GetImageData()))
            return;
        BlitImage(destinationLevel, decoded.ClipImage(0, 0, levelWidth, levelHeight), false, blitMode);
    }
    else
    {
        const ImageReference sourceLevelImage(levelWidth, levelHeight, GetTextureFormatRowBytes(levelWidth, format),
                                              format, const_cast<uint8_t*>(source));
        BlitImage(destinationLevel, sourceLevelImage, false, blitMode);
    }
    if (blitMode == kImageBlitCopy)
        PadImageEdges(destinationLevel, levelWidth, levelHeight);
}
} // namespace

// ---- Ring buffer ---------------------------------------------------------------------------------

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint32_t size) : m_Capacity(NextPowerOfTwo(std::max(size, 1u)))
{
    m_Data = static_cast<uint8_t*>(LabeledMalloc(m_Capacity, 16, kMemGfxDevice, 0, __FILE__, __LINE__));
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    LabeledFree(m_Data, kMemGfxDevice);
}

uint8_t* AsyncUploadRingBuffer::Allocate(uint32_t n)
{
    if (m_Data == nullptr)
        return nullptr;
    uint32_t start = m_Write;
    uint32_t space;
    if (m_Wrapped != 0)
        space = m_Read > m_Write ? m_Read - m_Write - 1 : 0;
    else if (m_Read > m_Write)
        space = 0;
    else
    {
        const uint32_t tail = m_Capacity - m_Write;
        const uint32_t head = m_Read == m_Write ? m_Capacity : m_Read;
        if (tail >= n || head < n)
            space = tail;
        else
        {
            start = 0;
            space = head;
        }
    }
    if (space < n)
        return nullptr;
    if (start == 0 && m_Write != 0)
    {
        m_EndMark = m_Write;
        m_Write = 0;
        ++m_Wrapped;
    }
    m_Write = start + n;
    return m_Data + start;
}

void AsyncUploadRingBuffer::Release(uint32_t n)
{
    uint32_t readable;
    if (m_Wrapped != 0)
    {
        readable = m_EndMark - m_Read;
        if (readable == 0 && m_Write != 0)
        {
            m_Read = 0;
            --m_Wrapped;
            readable = m_Write;
        }
    }
    else
        readable = m_Write - m_Read;
    m_Read += std::min(n, readable);
}

// ---- Manager -------------------------------------------------------------------------------------

AsyncUploadManager::AsyncUploadManager()
{
    for (int i = 0; i < 32; ++i)
        m_Pool.push_back(new AsyncUploadRequest());
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads still in flight write into the ring: they finish before it goes.
    for (AsyncReadCommand& slot : m_Slots)
        if (slot.GetStatus() == kAsyncReadQueued)
            AsyncReadWaitDone(&slot);
    for (AsyncUploadRequest* request : m_Pool)
        delete request;
    for (AsyncUploadRequest* request : m_New)
        delete request;
    for (AsyncUploadRequest* request : m_Ready)
        delete request;
    for (AsyncUploadRequest* request : m_SlotRequests)
        delete request;
    delete m_HeldBack;
    delete m_Ring;
}

AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    AsyncUploadRequest* request = nullptr;
    {
        MutexLockGuard lock(m_Lock);
        if (!m_Pool.empty())
        {
            request = m_Pool.back();
            m_Pool.pop_back();
        }
    }
    if (request == nullptr)
        request = new AsyncUploadRequest();
    if (request->generation.load() == 0)
        request->generation.store(1);
    return request;
}

uint32_t AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    {
        // Counted under the lock: the device thread's reset to idle decides on this count and
        // must never miss a request queued from the loading thread meanwhile.
        MutexLockGuard lock(m_Lock);
        m_New.push_back(request);
        m_Queued.fetch_add(1);
    }
    return request->generation.load();
}

bool AsyncUploadManager::GetDataFileLength(const std::string& path, uint64_t& length)
{
    {
        MutexLockGuard lock(m_Lock);
        if (m_Queued.load() != 0)
        {
            const auto known = m_DataFiles.find(path);
            if (known != m_DataFiles.end())
            {
                length = known->second.length;
                return known->second.exists;
            }
        }
    }
    // Asked outside the lock: the loading thread must not hold up the device thread's steps.
    DataFile file;
    file.exists = FileExists(path);
    file.length = file.exists ? GetFileLength(path) : 0;
    {
        // Kept only while a batch is outstanding: the idle reset drops the answers under this
        // lock, and an answer kept while idle could outlive a change of the file.
        MutexLockGuard lock(m_Lock);
        if (m_Queued.load() != 0)
            m_DataFiles.emplace(path, file);
    }
    length = file.length;
    return file.exists;
}

AsyncUploadRequest* AsyncUploadManager::PopNew()
{
    MutexLockGuard lock(m_Lock);
    if (m_New.empty())
        return nullptr;
    AsyncUploadRequest* request = m_New.front();
    m_New.pop_front();
    return request;
}

AsyncUploadRequest* AsyncUploadManager::PopReady()
{
    MutexLockGuard lock(m_Lock);
    if (m_Ready.empty())
        return nullptr;
    AsyncUploadRequest* request = m_Ready.front();
    m_Ready.pop_front();
    return request;
}

void AsyncUploadManager::Complete(AsyncUploadRequest* request)
{
    ++m_Completed;
    if (request->ownedData != nullptr)
        LabeledFree(request->ownedData, kMemTempJobAlloc);
    request->ownedData = nullptr;
    request->staging = nullptr;
    request->conversionScheduled = false;
    request->texture = nullptr;
    request->generation.fetch_add(1, std::memory_order_acq_rel);
    MutexLockGuard lock(m_Lock);
    m_Pool.push_back(request);
}

void AsyncUploadManager::Update(GfxDevice* device, int32_t timeSliceMs, int32_t bufferSizeMB, TextureID stopTexture)
{
    const uint64_t start = GetMonotonicTicks();
    const double slice = double(timeSliceMs) / 1000.0;
    m_LastBufferSizeMB = bufferSizeMB;
    ProcessCompletedReads();
    while (TicksToNanoseconds(GetMonotonicTicks() - start) * 1e-9 < slice)
    {
        AsyncUploadRequest* request = PopReady();
        if (request == nullptr)
            break;
        const TextureID uploaded = request->textureID;
        if (!UploadRequest(device, *request))
            LogErrorMessage("AsyncResourceUpload failed.");
        if (m_Ring != nullptr)
            m_Ring->Release(request->stagingSize);
        Complete(request);
        if (stopTexture != 0 && uploaded == stopTexture)
            break;
    }
    MaintainBuffer(bufferSizeMB);
    IssueReads();
}

void AsyncUploadManager::SyncUpload(GfxDevice* device, TextureID texture, AsyncUploadRequest* request,
                                    uint32_t generation, int32_t bufferSizeMB)
{
    while (!IsRequestDone(request, generation))
    {
        Update(device, 2, bufferSizeMB, texture);
        if (!IsRequestDone(request, generation) && m_Queued.load() != 0)
            WaitForCurrentRead();
    }
}

void AsyncUploadManager::WaitForCurrentRead()
{
    AsyncReadCommand& slot = m_Slots[m_CompletionCursor];
    // A read takes the reader some tens of microseconds. Meanwhile this thread hands its
    // processor on rather than sleeping on the read: the reader, often put on the same processor,
    // runs at once and finishes without a wake-up call per read, and the next step finds
    // several reads done. A longer wait sleeps.
    const uint64_t start = GetMonotonicTicks();
    while (slot.GetStatus() == kAsyncReadQueued && TicksToNanoseconds(GetMonotonicTicks() - start) < kReadYieldNs)
        sched_yield();
    if (slot.GetStatus() == kAsyncReadQueued)
        AsyncReadWaitDone(&slot);
}

void AsyncUploadManager::ConvertRequest(AsyncUploadRequest& request)
{
    const int32_t mips = std::max<int32_t>(request.GetMipLevels(), 1);
    for (int32_t image = 0; image < std::max(request.imageCount, 0); ++image)
        for (int32_t level = 0; level < mips; ++level)
        {
            if (request.GetUsageMode() != 6 && level < request.converted.mipCount)
                ConvertLevel(request, request.converted, image, level, kImageBlitBilinear);
            if (level < request.padded.mipCount)
                ConvertLevel(request, request.padded, image, level, kImageBlitCopy);
        }
}

void AsyncUploadManager::ProcessCompletedReads()
{
    for (int i = 0; i < kReadSlots; ++i)
    {
        AsyncReadCommand& slot = m_Slots[m_CompletionCursor];
        AsyncUploadRequest* request = m_SlotRequests[m_CompletionCursor];
        const int32_t status = slot.GetStatus();
        if (status == kAsyncReadDone && request != nullptr)
        {
            // The conversion runs here, on the device's thread, before the request is ready.
            if ((request->flags & AsyncUploadRequest::kConvertBit) && !request->conversionScheduled)
            {
                request->conversionScheduled = true;
                ConvertRequest(*request);
            }
            {
                MutexLockGuard lock(m_Lock);
                m_Ready.push_back(request);
            }
        }
        else if (status == kAsyncReadFailed && request != nullptr)
        {
            if (m_Ring != nullptr)
                m_Ring->Release(request->stagingSize);
            PrintConsole("async texture load: failed to load %s from %s\n", request->textureName.c_str(),
                         request->filePath.c_str());
            Complete(request);
        }
        else
            break;
        slot.status.store(kAsyncReadIdle);
        slot.fileName.clear();
        slot.buffer = nullptr;
        slot.size = slot.offset = 0;
        m_SlotRequests[m_CompletionCursor] = nullptr;
        m_CompletionCursor = (m_CompletionCursor + 1) % kReadSlots;
    }
}

bool AsyncUploadManager::UploadRequest(GfxDevice* device, AsyncUploadRequest& request)
{
    GLTextureSettings settings;
    settings.Reset();
    settings.m_FilterMode = int32_t(request.Field(AsyncUploadRequest::kFilterShift, 3));
    settings.m_Aniso = int32_t(request.Field(AsyncUploadRequest::kAnisoShift, 6));
    settings.m_WrapMode = int32_t(request.Field(AsyncUploadRequest::kWrapShift, 2));
    settings.m_MipBias = request.mipBias;
    const int32_t colorSpace = int32_t(request.Field(AsyncUploadRequest::kColorSpaceShift, 2));
    const bool hasMips = (request.flags & AsyncUploadRequest::kHasMipsBit) != 0;
    const int32_t mips = std::max<int32_t>(request.GetMipLevels(), 1);
    const uint8_t* loaded = request.ownedData != nullptr ? request.ownedData : request.staging;
    auto upload = [&](TextureID id, const uint8_t* data, uint64_t size, int32_t width, int32_t height, int32_t format,
                      int32_t mipCount, bool notPowerOfTwo) {
        Texture2DUploadRecord record;
        record.texture = id;
        record.data = data;
        record.dataSize = size;
        record.width = width;
        record.height = height;
        record.format = format;
        record.mipCount = mipCount;
        record.uploadFlags = request.uploadFlags;
        record.usageMode = int32_t(request.GetUsageMode());
        record.colorSpace = colorSpace;
        record.masterTextureLimit = Texture::GetMasterTextureLimit();
        record.device = device;
        UploadTexture2DData(record);
        settings.Apply(id, kTexDim2D, hasMips, colorSpace, 2, notPowerOfTwo);
    };
    auto npot = [](int32_t w, int32_t h) { return (w & (w - 1)) != 0 || (h & (h - 1)) != 0; };
    bool ok = true;
    if (request.GetDimension() == kTexDim2D)
    {
        if ((request.flags & AsyncUploadRequest::kConvertBit) == 0)
        {
            upload(request.textureID, loaded, uint64_t(request.imageSize), request.width, request.height,
                   int32_t(request.format), mips, npot(request.width, request.height));
            if (request.flags & AsyncUploadRequest::kSecondUploadBit)
                upload(request.secondTextureID, loaded, uint64_t(request.imageSize), request.width, request.height,
                       int32_t(request.format), mips, npot(request.width, request.height));
        }
        else if (request.GetUsageMode() == 6)
            upload(request.textureID, request.padded.data, request.padded.imageSize, request.padded.width,
                   request.padded.height, request.padded.format, request.padded.mipCount, false);
        else
        {
            const AsyncUploadImage& c = request.converted;
            upload(request.textureID, c.data, c.imageSize, c.width, c.height, c.format, c.mipCount,
                   npot(c.width, c.height));
            if (request.flags & AsyncUploadRequest::kSecondUploadBit)
            {
                const AsyncUploadImage& p = request.padded;
                upload(request.secondTextureID, p.data, p.imageSize, p.width, p.height, p.format, p.mipCount,
                       npot(p.width, p.height));
            }
        }
    }
    else if (request.GetDimension() == kTexDimCube)
    {
        if (device != nullptr)
            device->UploadTextureCube(request.textureID, loaded, uint32_t(request.imageSize), request.faceSize,
                                      request.width, int32_t(request.format), mips, request.uploadFlags, colorSpace);
        settings.Apply(request.textureID, kTexDimCube, hasMips, colorSpace, 2, false);
    }
    else
        ok = false;
    if (device != nullptr && !request.textureName.empty())
        device->SetTextureName(request.textureID, request.textureName.c_str());
    return ok;
}

void AsyncUploadManager::MaintainBuffer(int32_t bufferSizeMB)
{
    if (m_Completed < m_Issued)
        return;
    {
        // Every queued request issued and completed: the counters start again and the ring is
        // freed. Decided and reset under the queue lock so that a request queued in between keeps
        // its count (a lost count would leave the manager never idle again).
        MutexLockGuard lock(m_Lock);
        if (m_Queued.load() == m_Issued && m_HeldBack == nullptr)
        {
            delete m_Ring;
            m_Ring = nullptr;
            m_BufferSize = m_WantedSize = 0;
            m_Issued = m_Completed = 0;
            m_Queued.store(0);
            m_DataFiles.clear();
            return;
        }
    }
    m_WantedSize = std::max(m_WantedSize, uint32_t(std::max(bufferSizeMB, 0)) * 1048576u);
    if (m_WantedSize > m_BufferSize || m_Ring == nullptr)
    {
        delete m_Ring;
        m_BufferSize = std::max(m_WantedSize, 1u);
        m_PeakBufferSize = std::max(m_PeakBufferSize, m_BufferSize);
        m_Ring = new AsyncUploadRingBuffer(m_BufferSize);
    }
}

void AsyncUploadManager::IssueReads()
{
    if (m_Ring == nullptr)
        return;
    // The reads of this step reach the reader together, with one wake: the reader then works
    // through them while this thread uploads, instead of both taking turns at the queue's lock.
    AsyncReadCommand* issued[kReadSlots];
    size_t issuedCount = 0;
    for (;;)
    {
        AsyncUploadRequest* request = m_HeldBack != nullptr ? m_HeldBack : PopNew();
        m_HeldBack = nullptr;
        if (request == nullptr)
            break;
        AsyncReadCommand& slot = m_Slots[m_IssueCursor];
        if (slot.GetStatus() != kAsyncReadIdle || m_SlotRequests[m_IssueCursor] != nullptr)
        {
            m_HeldBack = request;
            break;
        }
        const uint64_t loadedBytes =
            uint64_t(std::max<int64_t>(request->imageSize, 0)) * uint64_t(std::max(request->imageCount, 0)) +
            Slack(int32_t(request->format));
        uint64_t total = loadedBytes;
        const bool convert = (request->flags & AsyncUploadRequest::kConvertBit) != 0;
        if (convert)
            total += ImagesBytes(request->converted) + ImagesBytes(request->padded);
        total = (total + 3) & ~uint64_t(3);
        if (total >= 0x80000000ull)
        {
            // No staging buffer can hold it: the request completes without an upload.
            PrintConsole("async texture load: failed to load %s from %s\n", request->textureName.c_str(),
                         request->filePath.c_str());
            ++m_Issued;
            Complete(request);
            continue;
        }
        if (total >= m_BufferSize)
            m_WantedSize = std::max(m_WantedSize, uint32_t(total));
        uint8_t* block = total <= m_Ring->GetCapacity() ? m_Ring->Allocate(uint32_t(total)) : nullptr;
        if (block == nullptr)
        {
            m_HeldBack = request;
            break;
        }
        request->staging = block;
        request->stagingSize = uint32_t(total);
        if (convert)
        {
            request->converted.data = block + loadedBytes;
            request->padded.data = request->converted.data + ImagesBytes(request->converted);
        }
        slot.fileName = request->filePath;
        slot.buffer = block;
        slot.size = uint64_t(request->imageSize) * uint64_t(std::max(request->imageCount, 0));
        slot.offset = request->fileOffset;
        slot.kind = kAsyncReadCommandRead;
        m_SlotRequests[m_IssueCursor] = request;
        issued[issuedCount++] = &slot;
        ++m_Issued;
        m_IssueCursor = (m_IssueCursor + 1) % kReadSlots;
    }
    AsyncReadRequest(issued, issuedCount);
}

AsyncUploadManager& GetAsyncUploadManager()
{
    static AsyncUploadManager* s_Manager = new AsyncUploadManager();
    return *s_Manager;
}

void AsyncUploadStep(GfxDevice& device, int32_t timeSliceMs, uint32_t bufferSizeMB, uint32_t flags)
{
    GetAsyncUploadManager().Update(&device, timeSliceMs, int32_t(bufferSizeMB), TextureID(flags));
}
