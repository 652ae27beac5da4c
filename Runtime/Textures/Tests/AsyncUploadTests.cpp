#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
std::string s_Console;
// The reader thread logs its failed opens while this thread prints the failed uploads: both land
// in the capture, which must not lose either.
std::mutex s_ConsoleLock;

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    std::lock_guard<std::mutex> lock(s_ConsoleLock);
    s_Console += line;
    return false;
}

TEST(AsyncUploadRingBuffer, BlocksAreReleasedInAllocationOrderAcrossTheWrap)
{
    AsyncUploadRingBuffer ring(100); // capacity 128
    ASSERT_EQ(ring.GetCapacity(), 128u);
    uint8_t* a = ring.Allocate(60);
    uint8_t* b = ring.Allocate(40);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(b, a + 60);
    EXPECT_EQ(ring.Allocate(40), nullptr); // 28 left at the tail, the head is still in use
    ring.Release(60);
    // The tail cannot take 40 bytes: the block wraps to the start, in front of the reader.
    uint8_t* c = ring.Allocate(40);
    ASSERT_EQ(c, a);
    EXPECT_TRUE(ring.IsWrapped());
    EXPECT_EQ(ring.Allocate(30), nullptr); // only up to one byte before the reader
    ring.Release(40);                      // b: the reader reaches the end mark
    EXPECT_EQ(ring.GetReadPosition(), 100u);
    ring.Release(40); // c: the reader wraps first
    EXPECT_FALSE(ring.IsWrapped());
    EXPECT_EQ(ring.GetReadPosition(), 40u);
    EXPECT_EQ(ring.GetWritePosition(), 40u);
}

class AsyncUploadTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().maxTextureSize = 4096;
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            ownsReader = true;
        }
        path = testing::TempDir() + "async_upload_" + std::to_string(getpid()) + ".resS";
    }
    void TearDown() override
    {
        // Nothing may stay queued between tests.
        AsyncUploadManager& manager = GetAsyncUploadManager();
        for (int i = 0; i < 1000 && (manager.GetQueuedCount() != 0 || manager.GetRingBuffer() != nullptr); ++i)
        {
            manager.Update(&device, 1000, 1, 0);
            manager.WaitForCurrentRead();
        }
        for (Texture2D* texture : made)
            Object::Destroy(texture);
        if (ownsReader)
            DestroyAsyncReadManager();
        std::remove(path.c_str());
        GetGraphicsCaps().ResetToDefaults();
        TextureDeviceTest::TearDown();
    }

    // A streamed texture whose images are `bytes` at `offset` of the data file.
    Texture2D* Streamed(int32_t side, uint32_t offset, const char* name, const std::string& file)
    {
        Texture2D* texture = NewObject<Texture2D>();
        texture->ResetToDefaults();
        made.push_back(texture);
        texture->SetName(name);
        EXPECT_TRUE(texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1, -1, 0));
        texture->SetIsReadable(false);
        StreamingInfo info;
        info.offset = offset;
        info.size = uint32_t(side * side * 4);
        info.path = file.c_str();
        texture->SetStreamData(info);
        return texture;
    }
    void WriteFile(const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t((i * 2654435761u + seed) >> 13);
        return bytes;
    }
    // Steps until every queued request has completed.
    void Drain(int32_t bufferMB = 1)
    {
        AsyncUploadManager& manager = GetAsyncUploadManager();
        for (int i = 0; i < 10000 && (manager.GetQueuedCount() != 0 || manager.GetRingBuffer() != nullptr); ++i)
        {
            manager.Update(&device, 1000, bufferMB, 0);
            manager.WaitForCurrentRead();
        }
    }

    std::string path;
    bool ownsReader = false;
    std::vector<Texture2D*> made;
};

TEST_F(AsyncUploadTest, StreamedTexturesUploadTheirFileBytesAndTheManagerEmptiesAfterwards)
{
    const int kCount = 50;
    const int32_t side = 16;
    const size_t imageBytes = side * side * 4;
    const std::vector<uint8_t> file = Pattern(imageBytes * kCount, 7);
    WriteFile(file);
    for (int i = 0; i < kCount; ++i)
        Streamed(side, uint32_t(i * imageBytes), "Sail", path)->AwakeAfterLoadThreaded();
    uint32_t generation = 0;
    AsyncUploadRequest* first = GetPendingTextureUpload(made[0], generation);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(first, generation));

    AsyncUploadManager& manager = GetAsyncUploadManager();
    manager.Update(&device, 1000, 1, 0);
    EXPECT_EQ(manager.GetIssuedCount(), 32); // the 33rd waits for a free read slot
    EXPECT_TRUE(manager.HasHeldBackRequest());
    Drain();
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(first, generation));
    for (Texture2D* texture : made)
        texture->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);

    ASSERT_EQ(device.uploads.size(), size_t(kCount));
    for (const RecordingTextureDevice::Upload& upload : device.uploads)
    {
        size_t index = 0;
        while (index < made.size() && made[index]->GetTextureID() != upload.texture)
            ++index;
        ASSERT_LT(index, made.size());
        ASSERT_GE(upload.bytes.size(), imageBytes);
        EXPECT_TRUE(
            std::equal(upload.bytes.begin(), upload.bytes.begin() + imageBytes, file.begin() + index * imageBytes))
            << index;
        EXPECT_EQ(made[index]->GetTextureData(), nullptr);
    }
    EXPECT_EQ(manager.GetQueuedCount(), 0);
    EXPECT_EQ(manager.GetIssuedCount(), 0);
    EXPECT_EQ(manager.GetCompletedCount(), 0);
    EXPECT_EQ(manager.GetBufferSize(), 0u);
    EXPECT_EQ(manager.GetRingBuffer(), nullptr);
}

TEST_F(AsyncUploadTest, ZeroTimeSliceUploadsNothingButTheSynchronousWaitCompletes)
{
    WriteFile(Pattern(64 * 64 * 4, 3));
    Texture2D* texture = Streamed(64, 0, "Flag", path);
    texture->AwakeAfterLoadThreaded();
    AsyncUploadManager& manager = GetAsyncUploadManager();
    for (int i = 0; i < 5; ++i)
    {
        manager.Update(&device, 0, 1, 0);
        manager.WaitForCurrentRead();
    }
    EXPECT_TRUE(device.uploads.empty());
    texture->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile); // waits for its own upload
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].texture, texture->GetTextureID());
}

TEST_F(AsyncUploadTest, ARequestLargerThanTheBufferGrowsItToThePowerOfTwo)
{
    const int32_t side = 1024; // 4 MiB and one pixel of slack
    WriteFile(Pattern(size_t(side) * side * 4, 5));
    Streamed(side, 0, "Chart", path)->AwakeAfterLoadThreaded();
    Drain(1);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(GetAsyncUploadManager().GetPeakBufferSize(), uint32_t(side * side * 4 + 4));
}

// What a load waits on: a streamed texture's running upload answers with a fence that passes
// only once the upload has completed; a texture without one, a finished one and any object that
// is no texture never answer; without a device the fence passes at once.
TEST_F(AsyncUploadTest, TheLoadersFenceHoldsUntilTheUploadCompletes)
{
    const int32_t side = 8;
    WriteFile(Pattern(side * side * 4, 3));
    Texture2D* texture = Streamed(side, 0, "Ensign", path);
    void* record = nullptr;
    uint64_t fence = 0;
    EXPECT_FALSE(QueryPendingTextureUploadFence(texture, &record, &fence)) << "no upload started yet";
    texture->AwakeAfterLoadThreaded();
    ASSERT_TRUE(QueryPendingTextureUploadFence(texture, &record, &fence));
    uint32_t generation = 0;
    EXPECT_EQ(record, GetPendingTextureUpload(texture, generation));
    EXPECT_NE(fence, 0u);
    EXPECT_EQ(uint32_t(fence), generation);
    EXPECT_FALSE(HasTextureUploadFencePassed(record, fence));

    // Without a device nothing would ever pass it: the load must not wait.
    SetGfxDevice(nullptr);
    EXPECT_TRUE(HasTextureUploadFencePassed(record, fence));
    SetGfxDevice(&device);

    Drain();
    EXPECT_TRUE(HasTextureUploadFencePassed(record, fence));
    EXPECT_FALSE(QueryPendingTextureUploadFence(texture, &record, &fence)) << "done: nothing to wait on";

    // Neither a texture without streamed data nor an object of another class answers.
    Texture2D* plain = NewObject<Texture2D>();
    plain->ResetToDefaults();
    made.push_back(plain);
    EXPECT_FALSE(QueryPendingTextureUploadFence(plain, &record, &fence));
    RenderTexture* target = NewObject<RenderTexture>();
    EXPECT_FALSE(QueryPendingTextureUploadFence(target, &record, &fence));
    Object::Destroy(target);
}

TEST_F(AsyncUploadTest, AMissingDataFilePrintsTheNameAndPathAndTheTextureGoesOn)
{
    Texture2D* texture = Streamed(8, 0, "Pennant", path + ".missing");
    texture->AwakeAfterLoadThreaded();
    s_Console.clear();
    SetPrintfRedirect(&CaptureConsole);
    Drain();
    SetPrintfRedirect(nullptr);
    EXPECT_NE(s_Console.find("async texture load: failed to load Pennant from " + path + ".missing"), std::string::npos)
        << s_Console;
    uint32_t generation = 0;
    AsyncUploadRequest* request = GetPendingTextureUpload(texture, generation);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(request, generation));
    texture->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_TRUE(device.uploads.empty());
}

TEST_F(AsyncUploadTest, ARangeBeyondTheFileIsRefusedWithOneError)
{
    WriteFile(Pattern(100, 1));
    Texture2D* texture = Streamed(8, 0, "Torn", path); // 256 bytes named, 100 in the file
    LogRecorder log;
    texture->AwakeAfterLoadThreaded();
    EXPECT_EQ(log.Count("Torn"), 1u);
    uint32_t generation = 0;
    EXPECT_EQ(GetPendingTextureUpload(texture, generation), nullptr);
    EXPECT_EQ(GetAsyncUploadManager().GetQueuedCount(), 0);
}

// Many more images than the staging ring holds: the reads go out as space comes free, the ring
// wraps several times, and every texture still gets its own bytes, in the order queued.
TEST_F(AsyncUploadTest, ImagesThroughAWrappingRingArriveWholeAndInQueueOrder)
{
    const int kCount = 40;
    const int32_t side = 128; // 64 KiB and slack: 15 fit in the 1 MiB ring
    const size_t imageBytes = size_t(side) * side * 4;
    const std::vector<uint8_t> file = Pattern(imageBytes * kCount, 11);
    WriteFile(file);
    for (int i = 0; i < kCount; ++i)
        Streamed(side, uint32_t(i * imageBytes), "Hull", path)->AwakeAfterLoadThreaded();
    AsyncUploadManager& manager = GetAsyncUploadManager();
    bool wrapped = false;
    uint32_t capacity = 0;
    for (int i = 0; i < 10000 && (manager.GetQueuedCount() != 0 || manager.GetRingBuffer() != nullptr); ++i)
    {
        manager.Update(&device, 1000, 1, 0);
        if (const AsyncUploadRingBuffer* ring = manager.GetRingBuffer())
        {
            wrapped = wrapped || ring->IsWrapped();
            capacity = std::max(capacity, ring->GetCapacity());
        }
        EXPECT_LE(manager.GetIssuedCount() - manager.GetCompletedCount(), int32_t(AsyncUploadManager::kReadSlots));
        manager.WaitForCurrentRead();
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(capacity, 1048576u);
    ASSERT_EQ(device.uploads.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i)
    {
        const RecordingTextureDevice::Upload& upload = device.uploads[size_t(i)];
        EXPECT_EQ(upload.texture, made[size_t(i)]->GetTextureID()) << i;
        ASSERT_GE(upload.bytes.size(), imageBytes);
        EXPECT_TRUE(std::equal(upload.bytes.begin(), upload.bytes.begin() + imageBytes, file.begin() + i * imageBytes))
            << i;
    }
}

// What a texture learns about its data file holds for the batch it joins: a missing file is
// reported by each texture's read; once the manager is idle the file is looked at afresh.
TEST_F(AsyncUploadTest, TheDataFileIsLookedAtAfreshOnceTheManagerIsIdle)
{
    const int32_t side = 8;
    const size_t imageBytes = size_t(side) * side * 4;
    s_Console.clear();
    SetPrintfRedirect(&CaptureConsole);
    Streamed(side, 0, "Mast", path + ".missing")->AwakeAfterLoadThreaded();
    Streamed(side, 0, "Keel", path + ".missing")->AwakeAfterLoadThreaded();
    Drain();
    SetPrintfRedirect(nullptr);
    EXPECT_NE(s_Console.find("failed to load Mast from " + path + ".missing"), std::string::npos) << s_Console;
    EXPECT_NE(s_Console.find("failed to load Keel from " + path + ".missing"), std::string::npos) << s_Console;
    EXPECT_TRUE(device.uploads.empty());

    // One image in the file: the second texture's range is beyond it while the batch runs.
    WriteFile(Pattern(imageBytes, 2));
    uint32_t generation = 0;
    {
        LogRecorder log;
        Streamed(side, 0, "Rudder", path)->AwakeAfterLoadThreaded();
        Streamed(side, uint32_t(imageBytes), "Tiller", path)->AwakeAfterLoadThreaded();
        EXPECT_EQ(log.Count("Tiller"), 1u);
        EXPECT_EQ(GetPendingTextureUpload(made.back(), generation), nullptr);
    }
    Drain();
    EXPECT_EQ(device.uploads.size(), 1u);

    // The file has grown meanwhile; the idle manager sees the new length.
    const std::vector<uint8_t> grown = Pattern(imageBytes * 2, 4);
    WriteFile(grown);
    Texture2D* tiller = Streamed(side, uint32_t(imageBytes), "Tiller", path);
    tiller->AwakeAfterLoadThreaded();
    ASSERT_NE(GetPendingTextureUpload(tiller, generation), nullptr);
    Drain();
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_TRUE(std::equal(grown.begin() + imageBytes, grown.end(), device.uploads[1].bytes.begin()));
}

TEST_F(AsyncUploadTest, NonPowerOfTwoOnARestrictedDeviceIsConvertedBeforeUpload)
{
    GetGraphicsCaps().npotSupport = 0;
    const std::vector<uint8_t> file = Pattern(6 * 3 * 4, 9);
    WriteFile(file);
    Texture2D* texture = NewObject<Texture2D>();
    texture->ResetToDefaults();
    made.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(6, 3, kTexFormatRGBA32, 0, 1, -1, 0));
    texture->SetIsReadable(false);
    StreamingInfo info;
    info.size = uint32_t(file.size());
    info.path = path.c_str();
    texture->SetStreamData(info);
    texture->AwakeAfterLoadThreaded();
    Drain();
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].width, 8);
    EXPECT_EQ(device.uploads[1].texture, texture->GetUnscaledTextureID());
    // The padded copy keeps the first row's pixels and repeats its edge.
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 24, device.uploads[1].bytes.begin()));
    EXPECT_TRUE(std::equal(file.begin() + 20, file.begin() + 24, device.uploads[1].bytes.begin() + 24));
}

// Loading from a file starts the read of a streamed image as the object's data is read (on the
// loading thread when the load is threaded); integrating it finishes the upload with the bytes
// of the companion file, which the stored texture names by file name.
TEST_F(AsyncUploadTest, AStreamedTextureLoadedFromItsFileIsUploadedWithTheCompanionFilesBytes)
{
    PathNamePersistentManager* files = GetPathNamePersistentManager();
    ASSERT_NE(files, nullptr);
    const int32_t side = 16;
    const std::vector<uint8_t> image = Pattern(size_t(side * side * 4), 7);
    std::vector<uint8_t> companion(48, 0xAB); // the image starts past other bytes
    companion.insert(companion.end(), image.begin(), image.end());
    WriteFile(companion);
    Texture2D* stored = Streamed(side, 48, "Ensign", path);
    stored->DropImageBytes();
    SerializedFileWriter writer;
    writer.AddObject(*stored, 5);
    const std::string assets = testing::TempDir() + "streamed_texture_" + std::to_string(getpid()) + ".assets";
    ASSERT_TRUE(writer.WriteToFile(assets.c_str()));

    LogRecorder log;
    const int32_t instanceID = files->InstanceIDForPathAndLocalID(assets.c_str(), 5);
    auto* loaded = dynamic_cast<Texture2D*>(files->LoadObject(instanceID));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0].message;
    EXPECT_EQ(loaded->GetTextureData(), nullptr); // the image went to the device only
    size_t uploads = 0;
    for (const RecordingTextureDevice::Upload& upload : device.uploads)
        if (upload.texture == loaded->GetTextureID())
        {
            ++uploads;
            EXPECT_EQ(upload.width, side);
            EXPECT_TRUE(upload.bytes == image);
        }
    EXPECT_EQ(uploads, 1u);
    EXPECT_EQ(GetAsyncUploadManager().GetQueuedCount(), 0);

    Object::Destroy(loaded);
    files->UnloadStream(assets.c_str(), true);
    files->RemoveFileMappings(assets.c_str());
    std::remove(assets.c_str());
}
} // namespace
