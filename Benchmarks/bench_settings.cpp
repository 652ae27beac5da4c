// The settings managers' records read from memory: the player, build, graphics and quality
// settings and the run-on-load methods, each written once and read back into the same objects,
// with the binary read and with the type-tree read through their stored trees. Goal: the type-tree
// read of records stored with the running layout within 3x of the binary read
// (BM_SettingsTypeTreeRead against BM_SettingsBinaryRead). For reference, the same records with one
// field under its old name, so that every field is found by name (BM_SettingsTypeTreeReadByName).
//
// The build settings' scene lookup over 1,000 scenes, for a name that matches the last scene, within
// 2x of a case-insensitive compare loop over short names worked out in advance
// (BM_SceneIndexLookup against BM_ShortNameCompareLoop).

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
void NoExit(int)
{
}

void StartSettingsEngine()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.persistentManager = false;
    options.asyncReadManager = false;
    StartBenchEngine(options);
    SetBuildSettingsExitHook(&NoExit);
    SetQualitySettingsHooks(QualitySettingsHooks());
}

template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

struct StoredRecord
{
    Object* object;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    TypeTree tree;
    TypeTree renamedTree; // one field under an old name
};

// The five managers with the sizes a shipped game has: a few scenes, logos, levels and methods.
std::vector<StoredRecord>& Records()
{
    static std::vector<StoredRecord> records = [] {
        StartSettingsEngine();
        PlayerSettings* player = Make<PlayerSettings>();
        player->m_CompanyName = "Quellin Studios";
        player->m_ProductName = "Quellin Wars";
        player->m_SplashScreenSettings.m_SplashScreenLogos.resize_initialized(3, SplashScreenLogo());
        BuildSettings* build = Make<BuildSettings>();
        for (int i = 0; i < 12; ++i)
        {
            char scene[64];
            std::snprintf(scene, sizeof(scene), "Assets/Scenes/Chapter%02d.quellin", i);
            build->m_Scenes.emplace_back(scene);
        }
        build->m_Version = "5.5.0p2";
        build->m_RuntimeClassHashes = {{TypeOf<PlayerSettings>(), Hash128()}, {TypeOf<BuildSettings>(), Hash128()}};
        build->m_GraphicsAPIs = {8, 11};
        GraphicsSettings* graphics = Make<GraphicsSettings>();
        graphics->m_AlwaysIncludedShaders.push_back(ShaderPPtr(2));
        QualitySettings* quality = Make<QualitySettings>();
        RuntimeInitializeOnLoadManager* methods = Make<RuntimeInitializeOnLoadManager>();
        methods->m_AssemblyNames = {"QuellinEngine.dll", "Game.dll"};
        methods->m_NamespaceNames = {"QuellinEngine", "Game"};
        methods->m_ClassInfos.resize(4);
        methods->m_ClassMethodInfos.resize(6);
        methods->m_BeforeMethodExecutionOrders = {0, 1, 2};

        const char* const renamed[] = {"productName", "m_Version", "m_LensFlare", "m_CurrentQuality",
                                       "m_AssemblyNames"};
        std::vector<StoredRecord> result(5);
        Object* objects[] = {player, build, graphics, quality, methods};
        for (int i = 0; i < 5; ++i)
        {
            StoredRecord& record = result[i];
            record.object = objects[i];
            WriteObjectToMemory(*record.object, record.bytes, 0);
            GenerateTypeTree(*record.object, record.tree, 0);
            record.renamedTree = record.tree;
            record.renamedTree.SetName(record.renamedTree.Root().FindByPath(renamed[i]), "m_FormerName");
        }
        return result;
    }();
    return records;
}

void BM_SettingsBinaryRead(benchmark::State& state)
{
    std::vector<StoredRecord>& records = Records();
    for (auto _ : state)
        for (StoredRecord& record : records)
            benchmark::DoNotOptimize(ReadObjectFromMemory(*record.object, record.bytes, 0));
}
BENCHMARK(BM_SettingsBinaryRead);

void BM_SettingsTypeTreeRead(benchmark::State& state)
{
    std::vector<StoredRecord>& records = Records();
    for (auto _ : state)
        for (StoredRecord& record : records)
            benchmark::DoNotOptimize(
                ReadObjectWithTypeTree(*record.object, record.tree, record.bytes.data(), record.bytes.size(), 0));
}
BENCHMARK(BM_SettingsTypeTreeRead);

void BM_SettingsTypeTreeReadByName(benchmark::State& state)
{
    std::vector<StoredRecord>& records = Records();
    for (auto _ : state)
        for (StoredRecord& record : records)
            benchmark::DoNotOptimize(ReadObjectWithTypeTree(*record.object, record.renamedTree, record.bytes.data(),
                                                            record.bytes.size(), 0));
}
BENCHMARK(BM_SettingsTypeTreeReadByName);

constexpr int kScenes = 1000;

BuildSettings& ThousandScenes()
{
    static BuildSettings* build = [] {
        StartSettingsEngine();
        BuildSettings* b = Make<BuildSettings>();
        for (int i = 0; i < kScenes; ++i)
        {
            char scene[64];
            std::snprintf(scene, sizeof(scene), "Assets/Scenes/Region%02d/Level%03d.quellin", i % 20, i);
            b->m_Scenes.emplace_back(scene);
        }
        return b;
    }();
    return *build;
}

void BM_SceneIndexLookup(benchmark::State& state)
{
    BuildSettings& build = ThousandScenes();
    for (auto _ : state)
        benchmark::DoNotOptimize(build.GetSceneIndex("level999"));
    if (build.GetSceneIndex("level999") != kScenes - 1)
        state.SkipWithError("the lookup did not find the last scene");
}
BENCHMARK(BM_SceneIndexLookup);

bool EqualsIgnoreCaseASCII(const std::string& a, const char* b, size_t length)
{
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char x = a[i];
        char y = b[i];
        x = x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<char>(y + 32) : y;
        if (x != y)
            return false;
    }
    return true;
}

void BM_ShortNameCompareLoop(benchmark::State& state)
{
    std::vector<std::string> shortNames;
    for (int i = 0; i < kScenes; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "Level%03d", i);
        shortNames.emplace_back(name);
    }
    const char* wanted = "level999";
    const size_t length = std::char_traits<char>::length(wanted);
    for (auto _ : state)
    {
        int found = -1;
        for (int i = 0; i < kScenes; ++i)
            if (EqualsIgnoreCaseASCII(shortNames[i], wanted, length))
            {
                found = i;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ShortNameCompareLoop);
} // namespace
