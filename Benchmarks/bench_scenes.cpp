// Scene loading.
//   - A scene of 50,000 objects (250 roots with 99 children each: game objects and transforms)
//     through the forced path (read on the preload thread, registered, awoken, activated), against
//     LoadFileForStartup reading and integrating the same file. Goals: within 1.5x of the
//     reference, and at least 200,000 objects per second.
//   - The player's boot scene: 100,000 game objects with identifiers hashed as the content
//     builder writes them, through the same path. Goal: within 2x of the forced path's time per
//     object.
//   - The asynchronous path: a scene whose preload data names 50,000 text assets, loaded frame by
//     frame. Counter overshoot_objects: the largest time by which a frame's integration exceeded
//     its budget, in units of the time one asset takes to integrate (goal: at most 1); frames
//     the scheduler switched the thread out of are left out of it and counted in preempted_frames.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

namespace
{
constexpr int kRoots = 250;
constexpr int kPlayerRoots = 1000; // the player's boot scene: 100,000 game objects
constexpr int kPerRoot = 100;      // the root and its children
constexpr int kAssets = 50000;

std::string TempPath(const char* stem)
{
    return std::string("/tmp/bench_scenes_") + std::to_string(::getpid()) + "_" + stem;
}

// Local identifiers as the content builder gives them: 64-bit hashes of each object's path,
// positive, scattered over the whole range (the loader numbers such a file's objects by rank).
int64_t HashedLocalID(int64_t n)
{
    uint64_t x = static_cast<uint64_t>(n) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    const int64_t id = static_cast<int64_t>(x & 0x7fffffffffffffffull);
    return id == 0 ? 1 : id;
}

// Game object n at 2n + 1, its transform at 2n + 2; with `hashed`, at the hashes of those.
void WriteScene(const std::string& path, int roots, bool hashed)
{
    auto id = [hashed](int64_t plain) { return hashed ? HashedLocalID(plain) : plain; };
    SerializedFileWriter writer;
    for (int root = 0; root < roots; ++root)
        for (int k = 0; k < kPerRoot; ++k)
        {
            const int64_t n = int64_t(root) * kPerRoot + k;
            const int64_t rootTransform = 2 * (int64_t(root) * kPerRoot) + 2;
            StoredBytes gameObject;
            gameObject.I32(1).Ref(0, id(2 * n + 2)).I32(0).Str("Object" + std::to_string(n));
            const uint16_t tag = 0;
            const uint8_t active = 1;
            gameObject.Raw(&tag, 2).Raw(&active, 1);
            writer.AddRawObject(id(2 * n + 1), 1, gameObject.bytes.data(), gameObject.bytes.size());

            StoredBytes transform;
            transform.Ref(0, id(2 * n + 1));
            for (float value : {0.0f, 0.0f, 0.0f, 1.0f, float(k), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
                transform.F32(value);
            if (k == 0)
            {
                transform.I32(kPerRoot - 1);
                for (int c = 1; c < kPerRoot; ++c)
                    transform.Ref(0, id(rootTransform + 2 * c));
                transform.Ref(0, 0);
            }
            else
            {
                transform.I32(0).Ref(0, id(rootTransform));
            }
            writer.AddRawObject(id(2 * n + 2), 4, transform.bytes.data(), transform.bytes.size());
        }
    writer.WriteToFile(path.c_str());
}

// Preload data at 1 naming the text assets at 2, 3, ...
void WriteSharedAssets(const std::string& path)
{
    SerializedFileWriter writer;
    StoredBytes preload;
    preload.Str("").I32(kAssets);
    for (int i = 0; i < kAssets; ++i)
        preload.Ref(0, 2 + i);
    preload.I32(0);
    writer.AddRawObject(1, 150, preload.bytes.data(), preload.bytes.size());
    for (int i = 0; i < kAssets; ++i)
    {
        StoredBytes text;
        text.Str("Text" + std::to_string(i)).Str("some text of the asset").Str("");
        writer.AddRawObject(2 + i, 49, text.bytes.data(), text.bytes.size());
    }
    writer.WriteToFile(path.c_str());
}

struct Fixture
{
    std::string level = TempPath("level");
    std::string playerLevel = TempPath("player");
    std::string smallLevel = TempPath("small");
    std::string shared = TempPath("shared");

    Fixture()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        StartBenchEngine(options);
        WriteScene(level, kRoots, false);
        WriteScene(playerLevel, kPlayerRoots, true);
        WriteSharedAssets(shared);
        SerializedFileWriter small;
        small.WriteToFile(smallLevel.c_str());
        GetRuntimeSceneManager()->ActivateFirstScene();
    }
    ~Fixture()
    {
        std::remove(level.c_str());
        std::remove(playerLevel.c_str());
        std::remove(smallLevel.c_str());
        std::remove(shared.c_str());
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Between timed loads the unloaded scene's objects are deleted on the batch-deletion thread; it
// is waited for, so that a load does not share the cores with the deletion of the previous one
// (a player's first scene is loaded with nothing being deleted).
void ForgetFile(const std::string& path)
{
    GetPathNamePersistentManager()->UnloadStream(path.c_str(), true);
    GetPathNamePersistentManager()->RemoveFileMappings(path.c_str());
    FlushBatchDeleteObjects();
}

void DestroyAllGameObjects()
{
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, false);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (Object* object : all)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectChecked(object, true);
}

void BM_LoadFileForStartup(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        if (GetPathNamePersistentManager()->LoadFileForStartup(fixture.level.c_str()) != 0)
        {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        DestroyAllGameObjects();
        ForgetFile(fixture.level);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRoots * kPerRoot * 2);
}
BENCHMARK(BM_LoadFileForStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSceneForced(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        QuellinScene* scene =
            LoadSceneSync("Assets/Bench.quellin", fixture.level.c_str(), "", nullptr, -1, kLoadSceneAdditive);
        if (scene == nullptr || scene->GetRootCount() != kRoots)
        {
            state.SkipWithError("the scene did not load");
            break;
        }
        state.PauseTiming();
        GetRuntimeSceneManager()->UnloadScene(scene);
        ForgetFile(fixture.level);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRoots * kPerRoot * 2);
}
BENCHMARK(BM_LoadSceneForced)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player's first scene: the same forced path the player's start-up takes, on a level as the
// content builder writes it (identifiers hashed from paths, so numbered by rank) and four times
// the size: 100,000 game objects, 200,000 objects with their transforms.
void BM_LoadScenePlayerPath(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        QuellinScene* scene =
            LoadSceneSync("Assets/Boot.quellin", fixture.playerLevel.c_str(), "", nullptr, -1, kLoadSceneAdditive);
        if (scene == nullptr || scene->GetRootCount() != kPlayerRoots)
        {
            state.SkipWithError("the scene did not load");
            break;
        }
        state.PauseTiming();
        GetRuntimeSceneManager()->UnloadScene(scene);
        ForgetFile(fixture.playerLevel);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPlayerRoots * kPerRoot * 2);
}
BENCHMARK(BM_LoadScenePlayerPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double ThreadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The processor time a reading of the thread clock adds to the interval it closes (a system
// call, a microsecond or more on some machines: more than one integration).
double ThreadClockReadMs()
{
    double least = 1e9;
    for (int i = 0; i < 32; ++i)
    {
        const double first = ThreadCpuMs();
        least = std::min(least, ThreadCpuMs() - first);
    }
    return least;
}

// The number of times the calling thread has been switched out against its will.
long InvoluntarySwitches()
{
    rusage usage;
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nivcsw : 0;
}

// A frame is measured on the monotonic clock the budget is kept on, read right around the update.
// The thread's processor clock is read outside that interval and taken instead when it is the
// smaller. Inside the interval the processor clock would add its own reading (a system call of one
// to several microseconds, slowest after a frame has cooled the caches: more than the tolerance).
// A frame during which the scheduler switched the thread out (other programs on the machine) is
// left out of the worst: its processor time still holds the switch and the cold caches after it,
// tens of microseconds that are no work over budget. Such frames are counted (preempted_frames);
// they stay in the per-object average, and in the wall-clock overshoot reported beside.
void BM_LoadSceneAsyncFrameBudget(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const double clockReadMs = ThreadClockReadMs();
    double worstOvershootObjects = 0.0;
    double worstWallOvershootMs = 0.0;
    double preemptedFrames = 0.0;
    for (auto _ : state)
    {
        LoadSceneOperation* load =
            CreateLoadSceneOperation("Assets/Small.quellin", fixture.smallLevel.c_str(), fixture.shared.c_str(),
                                     nullptr, -1, kLoadSceneAdditive, false);
        std::vector<double> frames;
        std::vector<bool> preempted;
        const double budgetMs = LoadingTimeBudget(GetPreloadManager().GetThreadPriority());
        double wallOvershoot = 0.0;
        while (!load->IsDone())
        {
            const long switchesBefore = InvoluntarySwitches();
            const double cpuStart = ThreadCpuMs();
            const uint64_t start = GetMonotonicTicks();
            GetPreloadManager().UpdatePreloading();
            const double wall = static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - start)) / 1e6;
            if (!load->IsDone())
            {
                const double cpu = ThreadCpuMs() - cpuStart - clockReadMs;
                frames.push_back(std::min(wall, cpu));
                preempted.push_back(InvoluntarySwitches() != switchesBefore);
                wallOvershoot = std::max(wallOvershoot, wall - budgetMs);
            }
            if (load->GetStatus() != PreloadManagerOperation::kStatusPerformed)
                usleep(200);
        }
        // The activation frame is not counted: it brings the scene's objects to life at once.
        double integrating = 0.0;
        double worst = 0.0;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            integrating += frames[i];
            if (preempted[i])
                ++preemptedFrames;
            else
                worst = std::max(worst, frames[i] - budgetMs);
        }
        const double perObject = integrating / kAssets;
        worstOvershootObjects = std::max(worstOvershootObjects, perObject > 0 ? worst / perObject : 0.0);
        worstWallOvershootMs = std::max(worstWallOvershootMs, wallOvershoot);
        QuellinScene* scene = GetRuntimeSceneManager()->GetScenes().back();
        load->Release();
        state.PauseTiming();
        GetRuntimeSceneManager()->UnloadScene(scene);
        dynamic_array<Object*> texts(kMemTempAlloc);
        FindObjectsOfType(TypeManager::Get().ClassNameToRTTI("TextAsset", false), texts, false);
        for (Object* text : texts)
            Object::Destroy(text);
        ForgetFile(fixture.shared);
        ForgetFile(fixture.smallLevel);
        state.ResumeTiming();
    }
    state.counters["overshoot_objects"] = worstOvershootObjects;
    state.counters["wall_overshoot_ms"] = worstWallOvershootMs;
    state.counters["preempted_frames"] = preemptedFrames;
    state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_LoadSceneAsyncFrameBudget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

BENCHMARK_MAIN();
