// The content builder. Goal: filling 10,000 mixed records from their JSON text and writing them
// with the serialized-file writer within 3x of writing the same objects, already made and filled,
// with the writer (BM_FillFromJsonAndWrite against BM_WriteMadeObjects). The records are the
// global managers the sources describe: time managers, build settings, player and quality
// settings, each with the members a source sets, in turn.
//
// Building the boot folder from the repository's sources, the whole program run as the make
// target runs it (start-up, build, shut-down), under 1 second (BM_BuildBootFolder).
//
// Script fields: filling 10,000 fields of one behaviour class from their JSON source, through
// the builder's conversion and fill (BM_FillScriptFieldsInBuilder), within 1.5x of the engine's
// JSON read of script objects filling the same fields of the same object (BM_FillScriptFieldsByJsonUtility).
// The whole build of Content/ by the program, on one core, under 5 s (BM_BuildBootFolder).
//
// Large sources build in time proportional to their size: a scene whose objects nest as deep as
// the builder allows within 3x the time per object of a scene of as many root objects
// (BM_BuildDeepScene against BM_BuildFlatScene), and a scene of one object named by 16 MB of
// text at 40 MB/s or more (BM_BuildLongName).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/Serialization/JsonUtility.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ScriptFieldSource.h"
#include "scriptrt/Array.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace BenchFixture
{
using scriptrt::Ref;
enum class Hull : int32_t
{
    Destroyer = 1,
    Cruiser = 2,
};
SCRIPT_ENUM(Hull, "BenchFixture", Destroyer, Cruiser);

class Crew : public System::Object
{
    SCRIPT_CLASS(Crew, System::Object);

public:
    int32_t level;
    Ref<System::String> captain;
};

class Record : public System::Object
{
    SCRIPT_CLASS(Record, System::Object);

public:
    int32_t typeId;
    Ref<Crew> crew;
};

// Ten fields of the kinds a placeholder holds.
class Loadout : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Loadout, QuellinEngine::CodeBehaviour);

public:
    bool flag;
    int32_t count;
    float ratio;
    Ref<System::String> label;
    Hull hull;
    QuellinEngine::Vector3 v3;
    QuellinEngine::Quaternion heading;
    QuellinEngine::Color tint;
    Ref<scriptrt::Array<int32_t>> numbers;
    Ref<Record> data;
};
} // namespace BenchFixture

SCRIPT_REFLECT(BenchFixture::Crew, "BenchFixture", SCRIPT_FIELD(level), SCRIPT_FIELD(captain), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(BenchFixture::Record, "BenchFixture", SCRIPT_FIELD(typeId), SCRIPT_FIELD(crew), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(BenchFixture::Loadout, "BenchFixture", SCRIPT_FIELD(flag), SCRIPT_FIELD(count), SCRIPT_FIELD(ratio),
               SCRIPT_FIELD(label), SCRIPT_FIELD(hull), SCRIPT_FIELD(v3), SCRIPT_FIELD(heading), SCRIPT_FIELD(tint),
               SCRIPT_FIELD(numbers), SCRIPT_FIELD(data));

namespace
{
const int kRecords = 10000;
const uint32_t kFileFlags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;

void StartBuilderEngine()
{
    EngineStartupOptions options;
    options.graphicsDevice = false;
    options.playerPreferences = false;
    // The images quellin-content lists: the project's scenes and prefabs name the game's and the
    // UI's classes. The script-field benchmarks name this program's own behaviour class.
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll",
                                "QuellinEngine.UI.dll", "GameScriptAssembly.dll"};
    StartBenchEngine(options);
}

struct RecordSource
{
    const RTTI* type;
    std::string json;
};

std::vector<RecordSource> Sources()
{
    return {
        {TypeOf<TimeManager>(),
         "{\"Fixed Timestep\": 0.02, \"Maximum Allowed Timestep\": 0.3333333, \"m_TimeScale\": 1}"},
        {TypeOf<BuildSettings>(),
         "{\"scenes\": [\"Assets/Scenes/Boot.quellin\", \"Assets/Scenes/Battle.quellin\"], "
         "\"usesOnMouseEvents\": false, \"m_Version\": \"5.5.0p2\", \"m_GraphicsAPIs\": [11, 8]}"},
        {TypeOf<PlayerSettings>(), "{\"companyName\": \"Quellin\", \"productName\": \"Quellin Naval\", "
                                   "\"m_ShowQuellinSplashScreen\": false, \"defaultScreenWidth\": 1024, "
                                   "\"defaultScreenHeight\": 768, \"runInBackground\": true}"},
        {TypeOf<QualitySettings>(), "{\"m_CurrentQuality\": 5}"},
    };
}

// 10,000 objects in their reset state, the four classes in turn.
std::vector<Object*> MakeRecords(const std::vector<RecordSource>& sources)
{
    std::vector<Object*> objects;
    objects.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        objects.push_back(Object::Produce(sources[i % sources.size()].type, 0, kMemBaseObject, kCreateObjectDefault));
    return objects;
}

void DestroyRecords(std::vector<Object*>& objects)
{
    for (Object* object : objects)
        Object::Destroy(object);
    objects.clear();
}

void BM_FillFromJsonAndWrite(benchmark::State& state)
{
    StartBuilderEngine();
    const std::vector<RecordSource> sources = Sources();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeRecords(sources);
        state.ResumeTiming();

        SerializedFileWriter writer;
        const std::string where = "bench";
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        for (int i = 0; i < kRecords; ++i)
        {
            const RecordSource& source = sources[i % sources.size()];
            JsonReadTransfer document(source.json.data(), source.json.size(), uint32_t(0),
                                      MemLabelIdentifier(kMemTempAlloc));
            // As the builder stores a filled object: the bytes it was read back from.
            const std::string error =
                FillObjectFromJson(*objects[i], document.GetDocument(), where, kFileFlags, &stored);
            if (!error.empty())
            {
                state.SkipWithError(error.c_str());
                break;
            }
            writer.AddRawObject(i + 1, objects[i]->GetType()->persistentTypeID, stored.data(), stored.size());
        }
        dynamic_array<uint8_t> file(kMemTempAlloc);
        writer.Write(file);
        benchmark::DoNotOptimize(file.data());

        state.PauseTiming();
        DestroyRecords(objects);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FillFromJsonAndWrite)->Unit(benchmark::kMillisecond);

void BM_WriteMadeObjects(benchmark::State& state)
{
    StartBuilderEngine();
    const std::vector<RecordSource> sources = Sources();
    std::vector<Object*> objects = MakeRecords(sources);
    for (int i = 0; i < kRecords; ++i)
    {
        const RecordSource& source = sources[i % sources.size()];
        JsonReadTransfer document(source.json.data(), source.json.size(), uint32_t(0),
                                  MemLabelIdentifier(kMemTempAlloc));
        FillObjectFromJson(*objects[i], document.GetDocument(), "bench", kFileFlags);
    }
    for (auto _ : state)
    {
        SerializedFileWriter writer;
        for (int i = 0; i < kRecords; ++i)
            writer.AddObject(*objects[i], i + 1);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        writer.Write(file);
        benchmark::DoNotOptimize(file.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    DestroyRecords(objects);
}
BENCHMARK(BM_WriteMadeObjects)->Unit(benchmark::kMillisecond);

// The program as `make run` starts it, into a fresh folder each time.
void BM_BuildBootFolder(benchmark::State& state)
{
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("quellin-bench-content-" + std::to_string(getpid()));
    const std::string command =
        std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + QUELLIN_CONTENT_SOURCES + "\" \"" + out.string() + "\"";
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("quellin-content failed");
            break;
        }
    }
    std::filesystem::remove_all(out);
}
BENCHMARK(BM_BuildBootFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ten fields of a Loadout in the stored JSON form both readers take.
const char kLoadoutSource[] =
    "{\"flag\": true, \"count\": 3, \"ratio\": 0.5, \"label\": \"Harrier\", \"hull\": 2, "
    "\"v3\": {\"x\": 1, \"y\": 2, \"z\": 3}, \"heading\": {\"x\": 0, \"y\": 0.7071068, \"z\": 0, \"w\": 0.7071068}, "
    "\"tint\": {\"r\": 1, \"g\": 0.5, \"b\": 0.25, \"a\": 1}, \"numbers\": [1, 2, 3], "
    "\"data\": {\"typeId\": 3, \"crew\": {\"level\": 12, \"captain\": \"Holm\"}}}";
constexpr int kFieldsPerFill = 10;
constexpr int kFills = 10000 / kFieldsPerFill;

// One Loadout behaviour on an inactive game object, bound to its script; gone with the fixture.
class LoadoutObject
{
public:
    LoadoutObject()
    {
        StartBuilderEngine();
        m_Script =
            static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Script->Init(EngineString(), "Loadout", "BenchFixture", "Assembly-CSharp.dll", false);
        m_Script->RebindClass();
        m_Object = CreateGameObjectWithComponentList("Bench", false, 0, "Transform", nullptr);
        behaviour = static_cast<CodeBehaviour*>(AddComponentOfClass(*m_Object, kCodeBehaviourClassID));
        behaviour->SetScript(PPtr<CodeScript>(m_Script->GetInstanceID()), nullptr);
    }
    ~LoadoutObject()
    {
        DestroyObjectChecked(m_Object, true);
        Object::Destroy(m_Script);
    }
    CodeBehaviour* behaviour = nullptr;

private:
    CodeScript* m_Script = nullptr;
    GameObject* m_Object = nullptr;
};

void BM_FillScriptFieldsInBuilder(benchmark::State& state)
{
    LoadoutObject loadout;
    if (!loadout.behaviour->HasInstance())
    {
        state.SkipWithError("the behaviour has no script instance");
        return;
    }
    const ScriptFieldSourceContext context;
    const std::string text(kLoadoutSource);
    for (auto _ : state)
        for (int i = 0; i < kFills; ++i)
        {
            JsonReadTransfer source(text.data(), text.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
            JsonDocument converted;
            std::string error =
                ConvertScriptFieldSource(source.GetDocument(), loadout.behaviour->GetClass(), context, converted);
            if (error.empty())
                error = FillObjectFromJson(*loadout.behaviour, converted, "bench", kIgnoreHierarchyLinks);
            if (!error.empty())
            {
                state.SkipWithError(error.c_str());
                return;
            }
        }
    state.SetItemsProcessed(state.iterations() * kFills * kFieldsPerFill);
}
BENCHMARK(BM_FillScriptFieldsInBuilder)->Unit(benchmark::kMillisecond);

void BM_FillScriptFieldsByJsonUtility(benchmark::State& state)
{
    LoadoutObject loadout;
    ScriptingObjectPtr instance = loadout.behaviour->GetCachedScriptObject();
    if (instance == nullptr)
    {
        state.SkipWithError("the behaviour has no script instance");
        return;
    }
    std::vector<char> buffer;
    for (auto _ : state)
        for (int i = 0; i < kFills; ++i)
        {
            // The read parses in place: a fresh copy of the text each time.
            buffer.assign(kLoadoutSource, kLoadoutSource + sizeof(kLoadoutSource));
            EngineString error;
            if (!JsonUtility::FromJsonOverwrite(buffer.data(), instance, error, 0))
            {
                state.SkipWithError(error.c_str());
                return;
            }
        }
    state.SetItemsProcessed(state.iterations() * kFills * kFieldsPerFill);
}
BENCHMARK(BM_FillScriptFieldsByJsonUtility)->Unit(benchmark::kMillisecond);

// A copy of the repository's sources whose boot scene is `scene`, built into a folder beside it
// on each iteration.
class SceneBuild
{
public:
    explicit SceneBuild(const std::string& scene, const std::string& tag = "scene")
        : m_Folder(std::filesystem::temp_directory_path() / ("quellin-bench-" + tag + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        std::filesystem::copy(QUELLIN_CONTENT_SOURCES, m_Folder / "Content", std::filesystem::copy_options::recursive);
        std::FILE* file = std::fopen((m_Folder / "Content" / "scenes" / "Boot.json").string().c_str(), "wb");
        std::fwrite(scene.data(), 1, scene.size(), file);
        std::fclose(file);
    }
    ~SceneBuild() { std::filesystem::remove_all(m_Folder); }

    void Run(benchmark::State& state)
    {
        StartBuilderEngine();
        for (auto _ : state)
            if (!BuildOnce(state))
                break;
    }

    // One build, timed; false (the state told why) when it failed.
    bool BuildOnce(benchmark::State& state, double* seconds = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string error = BuildContentFolder((m_Folder / "Content").string(), (m_Folder / "Data").string());
        if (seconds != nullptr)
            *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!error.empty())
            state.SkipWithError(error.substr(0, 300).c_str());
        return error.empty();
    }

private:
    std::filesystem::path m_Folder;
};

// `count` objects, each the only child of the one before (`deep`), or all of them roots.
std::string ObjectsScene(size_t count, bool deep)
{
    std::string text = "{\"objects\": [";
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += deep ? ", \"children\": [" : "}, ";
        text += "{\"name\": \"O" + std::to_string(i) + "\"";
    }
    for (size_t i = 1; deep && i < count; ++i)
        text += "}]";
    return text + "}]}";
}

void BM_BuildDeepScene(benchmark::State& state)
{
    SceneBuild build(ObjectsScene(kMaxSceneDepth, true));
    build.Run(state);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMaxSceneDepth));
}
BENCHMARK(BM_BuildDeepScene)->Unit(benchmark::kMillisecond);

void BM_BuildFlatScene(benchmark::State& state)
{
    SceneBuild build(ObjectsScene(kMaxSceneDepth, false));
    build.Run(state);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMaxSceneDepth));
}
BENCHMARK(BM_BuildFlatScene)->Unit(benchmark::kMillisecond);

// The name's own cost: each iteration builds the sources with the long-named object and with a
// one-letter name, and counts the difference (the rest of Content/ takes the same time in both and
// would otherwise hide the name).
void BM_BuildLongName(benchmark::State& state)
{
    const size_t size = 16u << 20;
    SceneBuild build("{\"objects\": [{\"name\": \"" + std::string(size, 'x') + "\"}]}", "long-name");
    SceneBuild shortName("{\"objects\": [{\"name\": \"x\"}]}", "short-name");
    StartBuilderEngine();
    for (auto _ : state)
    {
        double longSeconds = 0;
        double shortSeconds = 0;
        if (!build.BuildOnce(state, &longSeconds) || !shortName.BuildOnce(state, &shortSeconds))
            break;
        state.SetIterationTime(std::max(longSeconds - shortSeconds, 1e-9));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_BuildLongName)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
