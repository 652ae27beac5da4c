// A data folder with many streamed textures, all loaded at once through the preload manager as
// the player loads resources asynchronously: every image is read from the companion file through
// the async upload manager and reaches the device byte-equal to the picture it was built from,
// and the manager ends idle with its staging memory freed.
// (The engine is started for this program by the builder's first test file.)
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Assets/Loading/LoadResourceOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

const int32_t kTextureCount = 50;

// Records every two-dimensional upload it receives, by texture.
class UploadRecordingDevice : public TestGfxDevice
{
public:
    void UploadTexture2D(TextureID texture, int32_t, const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, uint32_t, int32_t) override
    {
        uploads[texture].push_back({std::vector<uint8_t>(data, data + size), width, height, format, mipCount});
    }

    struct Upload
    {
        std::vector<uint8_t> bytes;
        int32_t width, height, format, mipCount;
    };
    std::map<TextureID, std::vector<Upload>> uploads;
};

// The device's asynchronous upload step is withheld until `open`: until then no streamed image
// reaches it, so no upload fence passes. Every upload remembers whether the step delivered it.
class GatedUploadDevice : public UploadRecordingDevice
{
public:
    void AsyncResourceUpload(int32_t timeSliceMs, uint32_t bufferSize, uint32_t flags) override
    {
        ++steps;
        if (!open)
            return;
        inStep = true;
        UploadRecordingDevice::AsyncResourceUpload(timeSliceMs, bufferSize, flags);
        inStep = false;
    }
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, uint32_t size, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t flags, int32_t usage) override
    {
        UploadRecordingDevice::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount, flags,
                                               usage);
        throughStep[texture].push_back(inStep);
    }

    bool open = false;
    bool inStep = false;
    int32_t steps = 0;
    std::map<TextureID, std::vector<bool>> throughStep;
};

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// Texture number i: its size and whether it has a mip chain. Sizes differ so that images of one
// size cannot pass for another's, and the chains change each image's length in the companion file.
struct Picture
{
    int32_t width, height;
    bool mipMaps;
    std::vector<uint8_t> pixels; // RGBA32, rows bottom first as textures keep them
};

Picture MakePicture(int32_t index)
{
    Picture picture;
    picture.width = 4 << (index % 4);        // 4 .. 32
    picture.height = 4 << ((index / 4) % 3); // 4 .. 16
    picture.mipMaps = index % 3 == 0;
    picture.pixels.resize(size_t(picture.width) * picture.height * 4);
    uint32_t state = 2166136261u ^ uint32_t(index * 7919);
    for (uint8_t& byte : picture.pixels)
    {
        // Noise, so that a shifted, swapped or stale image never matches.
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    for (size_t p = 3; p < picture.pixels.size(); p += 4)
        picture.pixels[p] |= 1; // no fully transparent pixel for the encoder to treat specially
    return picture;
}

std::string EncodePng(const Picture& picture)
{
    std::string file;
    WritePNG(picture.pixels.data(), picture.width, picture.height, picture.width * 4, kTexFormatRGBA32, &file,
             [](void* out, const void* bytes, size_t size) {
                 static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
             });
    return file;
}

std::string PathOf(int32_t index)
{
    char name[32];
    std::snprintf(name, sizeof(name), "fleet/flag%02d", index);
    return name;
}

class StreamedArt : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-streamed-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadBuiltData(m_Mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        if (!previousDirectory.empty())
            GetFileSystem()->SetCurrentDirectory(previousDirectory.c_str());
        fs::remove_all(folder);
    }

    void LoadData(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets", "resources.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            m_Mapped.push_back(name);
        }
        ASSERT_EQ(LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                                 (1u << ManagerContext::kTagManager) |
                                                     (1u << ManagerContext::kResourceManager)),
                  "");
    }

    // Outlives the loaded textures, which free their device textures when unloaded.
    UploadRecordingDevice device;
    Object* environmentCode = nullptr;
    fs::path folder;
    std::string previousDirectory;
    std::vector<std::string> m_Mapped;
};

TEST_F(StreamedArt, ManyStreamedTexturesLoadThroughThePreloadManagerWithTheirSourceImages)
{
    std::vector<Picture> pictures;
    const fs::path sources = folder / "Content";
    WriteMinimalContent(sources);
    for (int32_t i = 0; i < kTextureCount; ++i)
    {
        pictures.push_back(MakePicture(i));
        const fs::path file = sources / "resources" / (PathOf(i) + ".png");
        WriteBytes(file, EncodePng(pictures.back()));
        WriteBytes(fs::path(file).replace_extension(".json"),
                   std::string(R"({"streamed": true, "filter": "Point", "mipMaps": )") +
                       (pictures.back().mipMaps ? "true}" : "false}"));
    }
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    ASSERT_TRUE(fs::exists(data / "resources.assets.resS"));

    LoadData(data);
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    // The player's current directory is its data folder, where the companion file is found by name.
    previousDirectory = GetFileSystem()->SetCurrentDirectory(data.string().c_str()).c_str();

    LogRecorder log;
    std::vector<LoadResourceOperation*> operations;
    for (int32_t i = 0; i < kTextureCount; ++i)
        operations.push_back(Resources::LoadAsync(PathOf(i).c_str()));
    // Frames pass until every load is done: the preload thread reads, the main thread integrates.
    for (LoadResourceOperation* operation : operations)
        while (!operation->IsDone())
            GetPreloadManager().UpdatePreloading();
    for (LoadResourceOperation* operation : operations)
        operation->Release();

    std::vector<Texture2D*> textures;
    for (int32_t i = 0; i < kTextureCount; ++i)
    {
        Object* found = Resources::FindResource(*GetResourceManager(), PathOf(i).c_str(), TypeOf<Texture2D>());
        ASSERT_NE(found, nullptr) << PathOf(i);
        textures.push_back(static_cast<Texture2D*>(found));
    }
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << (log.lines.empty() ? "" : log.lines[0].message);

    // Every upload is complete and the manager is idle, its staging ring gone.
    AsyncUploadManager& manager = GetAsyncUploadManager();
    EXPECT_EQ(manager.GetQueuedCount(), 0);
    EXPECT_EQ(manager.GetIssuedCount(), manager.GetCompletedCount());
    EXPECT_EQ(manager.GetRingBuffer(), nullptr);
    EXPECT_FALSE(manager.HasHeldBackRequest());

    std::map<TextureID, int32_t> owners;
    for (int32_t i = 0; i < kTextureCount; ++i)
    {
        SCOPED_TRACE(PathOf(i));
        Texture2D& texture = *textures[size_t(i)];
        const Picture& picture = pictures[size_t(i)];
        EXPECT_FALSE(texture.GetStreamData().path.empty());
        EXPECT_EQ(texture.GetTextureData(), nullptr) << "a streamed texture keeps no copy";
        EXPECT_TRUE(owners.emplace(texture.GetTextureID(), i).second) << "two textures share a device texture";
        const auto uploaded = device.uploads.find(texture.GetTextureID());
        ASSERT_NE(uploaded, device.uploads.end()) << "never uploaded";
        ASSERT_EQ(uploaded->second.size(), 1u) << "uploaded more than once";
        const UploadRecordingDevice::Upload& upload = uploaded->second[0];
        EXPECT_EQ(upload.width, picture.width);
        EXPECT_EQ(upload.height, picture.height);
        EXPECT_EQ(upload.format, kTexFormatRGBA32);
        EXPECT_EQ(upload.mipCount > 1, picture.mipMaps);
        ASSERT_GE(upload.bytes.size(), picture.pixels.size());
        EXPECT_EQ(std::memcmp(upload.bytes.data(), picture.pixels.data(), picture.pixels.size()), 0)
            << "level 0 differs from the source image";
    }
}

// The player's loads wait for their streamed textures: a resource load of a streamed texture is
// not done while the device's upload step is withheld, however many frames pass after its
// reading ended, and completes once the step has put the image on the device (through the step,
// not by a synchronous upload when it integrates). A plain texture's load, with the step still
// withheld, completes as before.
class StreamedArtHold : public StreamedArt
{
protected:
    // Frames (preload steps, as the player loop's phase runs them) until the load is done or
    // `limit` frames passed; a short pause between frames lets the preload thread read.
    static int32_t FramesUntilDone(AsyncOperation& operation, int32_t limit)
    {
        int32_t frames = 0;
        while (!operation.IsDone() && frames < limit)
        {
            GetPreloadManager().UpdatePreloading();
            ++frames;
            if (!operation.IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }

    GatedUploadDevice gated;
};

TEST_F(StreamedArtHold, ALoadIsDoneOnlyOnceItsStreamedTextureIsOnTheDeviceAndAPlainOneIsNotHeld)
{
    const fs::path sources = folder / "Content";
    WriteMinimalContent(sources);
    const Picture streamed = MakePicture(5), plain = MakePicture(6);
    WriteBytes(sources / "resources" / "held" / "streamed.png", EncodePng(streamed));
    WriteBytes(sources / "resources" / "held" / "streamed.json",
               R"({"streamed": true, "filter": "Point", "mipMaps": false})");
    WriteBytes(sources / "resources" / "held" / "plain.png", EncodePng(plain));
    WriteBytes(sources / "resources" / "held" / "plain.json", R"({"filter": "Point", "mipMaps": false})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");

    LoadData(data);
    SetGfxDevice(&gated);
    SetRealGfxDevice(&gated);
    previousDirectory = GetFileSystem()->SetCurrentDirectory(data.string().c_str()).c_str();
    LogRecorder log;

    // Without the step, the plain texture loads as before.
    LoadResourceOperation* plainLoad = Resources::LoadAsync("held/plain");
    ASSERT_NE(plainLoad, nullptr);
    FramesUntilDone(*plainLoad, 5000);
    EXPECT_TRUE(plainLoad->IsDone()) << "a load without uploads waited for the withheld step";
    plainLoad->Release();
    gated.throughStep.clear(); // its image went up as it integrated

    LoadResourceOperation* load = Resources::LoadAsync("held/streamed");
    ASSERT_NE(load, nullptr);
    // Reading ends (progress 1), then three more frames: still held by the withheld upload.
    for (int32_t frame = 0; frame < 5000 && load->GetProgress() < 1.0f; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(load->GetProgress(), 1.0f);
    for (int32_t frame = 0; frame < 3; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(load->IsDone()) << "done before its texture reached the device";
    EXPECT_TRUE(gated.throughStep.empty()) << "uploaded while the step was withheld";
    EXPECT_GT(gated.steps, 3) << "the preload steps run the upload step";

    gated.open = true;
    FramesUntilDone(*load, 5000);
    ASSERT_TRUE(load->IsDone());
    load->Release();

    Object* found = Resources::FindResource(*GetResourceManager(), "held/streamed", TypeOf<Texture2D>());
    ASSERT_NE(found, nullptr);
    const Texture2D& texture = *static_cast<Texture2D*>(found);
    const auto uploads = gated.throughStep.find(texture.GetTextureID());
    ASSERT_NE(uploads, gated.throughStep.end()) << "never uploaded";
    EXPECT_EQ(uploads->second, std::vector<bool>{true}) << "once, through the asynchronous step";
    const UploadRecordingDevice::Upload& upload = gated.uploads[texture.GetTextureID()][0];
    ASSERT_GE(upload.bytes.size(), streamed.pixels.size());
    EXPECT_EQ(std::memcmp(upload.bytes.data(), streamed.pixels.data(), streamed.pixels.size()), 0);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << (log.lines.empty() ? "" : log.lines[0].message);
}
} // namespace
