// Texture pixel access: GetPixels32 of a readable 1024x1024 RGBA32 texture against a memcpy of its
// bytes (the least any read of the level can cost). Items are pixels.
// Streaming: 64 streamed 256x256 RGBA32 textures through the asynchronous upload manager (on a
// device that takes the uploads and keeps nothing) against reading the same ranges with pread and
// uploading each; beside them, without a goal, the same reads into a staging-sized buffer. Items
// are textures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kSide = 1024;

Texture2D* BenchTexture()
{
    static Texture2D* texture = [] {
        StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_Texture,
                               &RegisterClass_Texture2D});
        Texture2D* made = CreateTexture2D(kSide, kSide, kTexFormatRGBA32, false);
        uint8_t* bytes = made->GetTextureData()->GetData();
        for (size_t i = 0; i < size_t(kSide) * kSide * 4; ++i)
            bytes[i] = uint8_t(i * 2654435761u >> 24);
        return made;
    }();
    return texture;
}

void BM_TextureGetPixels32(benchmark::State& state)
{
    Texture2D* texture = BenchTexture();
    std::vector<ColorRGBA32> colors(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        texture->GetPixels32(0, colors.data(), int32_t(colors.size()));
        benchmark::DoNotOptimize(colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_TextureGetPixels32);

void BM_MemcpyTextureBytes(benchmark::State& state)
{
    Texture2D* texture = BenchTexture();
    std::vector<ColorRGBA32> colors(size_t(kSide) * kSide);
    const uint8_t* bytes = texture->GetTextureData()->GetData();
    for (auto _ : state)
    {
        std::memcpy(colors.data(), bytes, colors.size() * 4);
        benchmark::DoNotOptimize(colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_MemcpyTextureBytes);

const int kStreamed = 64;
const int kStreamSide = 256;
const size_t kStreamBytes = size_t(kStreamSide) * kStreamSide * 4;

// The engine with a file system and the reader thread, a device that takes uploads, and the data file.
struct StreamWorld
{
    StreamWorld()
    {
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.fileSystem = true;
        options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterClass_NamedObject,
                                      &RegisterClass_Texture, &RegisterClass_Texture2D};
        StartBenchEngine(options);
        if (GetAsyncReadManager() == nullptr)
            CreateAsyncReadManager();
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().maxTextureSize = 4096;
        path = "/tmp/bench_textures_" + std::to_string(getpid()) + ".resS";
        std::vector<uint8_t> bytes(kStreamBytes * kStreamed);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 2654435761u >> 24);
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        for (int i = 0; i < kStreamed; ++i)
        {
            Texture2D* texture = CreateTexture2D(kStreamSide, kStreamSide, kTexFormatRGBA32, false);
            texture->SetIsReadable(false);
            StreamingInfo info;
            info.offset = uint32_t(i * kStreamBytes);
            info.size = uint32_t(kStreamBytes);
            info.path = path.c_str();
            texture->SetStreamData(info);
            textures.push_back(texture);
        }
    }
    ~StreamWorld() { std::remove(path.c_str()); }

    TestGfxDevice device;
    std::string path;
    std::vector<Texture2D*> textures;
};

StreamWorld& World()
{
    static StreamWorld* world = new StreamWorld();
    return *world;
}

void BM_AsyncUploadStreamedTextures(benchmark::State& state)
{
    StreamWorld& world = World();
    AsyncUploadManager& manager = GetAsyncUploadManager();
    for (auto _ : state)
    {
        for (Texture2D* texture : world.textures)
            texture->AwakeAfterLoadThreaded();
        while (manager.GetQueuedCount() != 0 || manager.GetRingBuffer() != nullptr)
        {
            manager.Update(&world.device, 1000, 4, 0);
            manager.WaitForCurrentRead();
        }
    }
    state.SetItemsProcessed(state.iterations() * kStreamed);
}
BENCHMARK(BM_AsyncUploadStreamedTextures)->UseRealTime();

void BM_PreadAndUploadStreamedTextures(benchmark::State& state)
{
    StreamWorld& world = World();
    std::vector<uint8_t> buffer(kStreamBytes + 4);
    for (auto _ : state)
    {
        const int fd = ::open(world.path.c_str(), O_RDONLY);
        for (int i = 0; i < kStreamed; ++i)
        {
            if (::pread(fd, buffer.data(), kStreamBytes, off_t(i * kStreamBytes)) != ssize_t(kStreamBytes))
                state.SkipWithError("short read");
            Texture2DUploadRecord record;
            record.texture = world.textures[i]->GetTextureID();
            record.data = buffer.data();
            record.dataSize = kStreamBytes;
            record.width = record.height = kStreamSide;
            record.format = kTexFormatRGBA32;
            record.uploadFlags = 1;
            record.device = &world.device;
            UploadTexture2DData(record);
        }
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * kStreamed);
}
BENCHMARK(BM_PreadAndUploadStreamedTextures)->UseRealTime();

// No goal: the same reads with pread into a 4 MiB buffer taken in turn, as the upload manager's
// staging ring of the default buffer size is. The copies into memory that no longer stays in the
// core's cache set the least the upload manager can take.
void BM_PreadIntoFourMiBInTurn(benchmark::State& state)
{
    StreamWorld& world = World();
    const size_t blockBytes = kStreamBytes + 4; // with a pixel of slack, as staged
    std::vector<uint8_t> ring(size_t(4) << 20);
    const size_t blocks = ring.size() / blockBytes;
    size_t next = 0;
    for (auto _ : state)
    {
        const int fd = ::open(world.path.c_str(), O_RDONLY);
        for (int i = 0; i < kStreamed; ++i)
        {
            uint8_t* into = ring.data() + (next++ % blocks) * blockBytes;
            if (::pread(fd, into, kStreamBytes, off_t(i * kStreamBytes)) != ssize_t(kStreamBytes))
                state.SkipWithError("short read");
        }
        ::close(fd);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStreamed);
}
BENCHMARK(BM_PreadIntoFourMiBInTurn)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
