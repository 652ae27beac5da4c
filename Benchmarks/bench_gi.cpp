// Real-time GI benchmarks.
//
// Row 1: reading a 4 MB GI data file through QuellinGeoStream in 16-byte reads (the kit's
// deserialisers read in small pieces), against fread through a 4 KiB setvbuf buffer over the same
// file. Both read every byte once per iteration; items are bytes.
//
// Row 2: the frame step's light change check for 1,000 unchanged realtime lights (collect, hash,
// compare with what was sent), against hashing the same light records in a plain loop; items
// are lights.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/GI/EnlightenLightHashes.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/QuellinGeoStream.h"

namespace
{
constexpr size_t kFileSize = 4 * 1024 * 1024;
constexpr size_t kReadSize = 16;

// A 4 MB file in the temporary folder, written once per process and removed at exit.
const std::string& GIDataFile()
{
    static std::string path = [] {
        CreateFileSystem();
        char name[] = "/tmp/bench_gi_XXXXXX";
        const int fd = mkstemp(name);
        std::vector<unsigned char> data(kFileSize);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i * 131 + 17);
        if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
            std::abort();
        close(fd);
        std::atexit([] { unlink(GIDataFile().c_str()); });
        return std::string(name);
    }();
    return path;
}

void GeoStream16ByteReads(benchmark::State& state)
{
    const std::string& path = GIDataFile();
    unsigned char item[kReadSize];
    uint64_t sum = 0;
    for (auto _ : state)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), FileOpenMode::Read))
        {
            state.SkipWithError("cannot open the file");
            return;
        }
        QuellinGeoStream stream(file);
        for (size_t read = 0; read < kFileSize; read += kReadSize)
        {
            stream.Read(item, kReadSize, 1);
            sum += item[3];
        }
        if (!stream.IsOk())
            state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(GeoStream16ByteReads)->Unit(benchmark::kMillisecond);

void Fread16ByteReads(benchmark::State& state)
{
    const std::string& path = GIDataFile();
    unsigned char item[kReadSize];
    static char buffer[4096];
    uint64_t sum = 0;
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot open the file");
            return;
        }
        std::setvbuf(file, buffer, _IOFBF, sizeof(buffer));
        for (size_t read = 0; read < kFileSize; read += kReadSize)
        {
            if (std::fread(item, kReadSize, 1, file) != 1)
                state.SkipWithError("short read");
            sum += item[3];
        }
        std::fclose(file);
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(Fread16ByteReads)->Unit(benchmark::kMillisecond);
// ==== Light change check =========================================================================

void StartLightEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.engineClasses = true;
    options.messageHandler = true;
    StartBenchEngine(options);
}

// 1,000 realtime point and spot lights that stay where they are, for the whole program.
const std::vector<Light*>& UnchangedLights()
{
    static std::vector<Light*> lights = [] {
        std::vector<Light*> made;
        for (int i = 0; i < 1000; ++i)
        {
            GameObject* go = CreateGameObjectWithTransform("Light");
            static_cast<Transform*>(go->GetTransformComponent())
                ->SetPosition(Vector3f(float(i % 40) * 3.0f, 2.0f, float(i / 40) * 3.0f));
            Light* light = static_cast<Light*>(AddComponentOfClass(*go, 108));
            light->SetLightType(i % 4 == 0 ? kLightSpot : kLightPoint);
            light->SetLightmapping(4);
            made.push_back(light);
        }
        return made;
    }();
    return lights;
}

void LightChangeCheck1000(benchmark::State& state)
{
    StartLightEngine();
    UnchangedLights();
    EnlightenRuntimeManager manager;
    manager.UpdateLights(); // the first frame takes every light; later frames find no change
    for (auto _ : state)
        manager.UpdateLights();
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(LightChangeCheck1000);

void PlainLightHashes1000(benchmark::State& state)
{
    StartLightEngine();
    const std::vector<Light*>& lights = UnchangedLights();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (Light* light : lights)
            sum ^= ComputeLightHash(*light).u64[0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(PlainLightHashes1000);
} // namespace
