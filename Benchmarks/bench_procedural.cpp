// Procedural materials through the procedural system: one material with three 256 x 256 outputs
// queued, linked, generated on the worker, delivered and uploaded, against the kit's link and
// compute of the same outputs called directly plus the same three uploads; and the same material
// loaded from its output cache, against generating it. Items are materials.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using namespace proctex;

constexpr int32_t kLog2 = 8;

uint32_t g_Next = 0x1000;

uint32_t AddOutput(Graph& g, const char* name, uint32_t node, uint32_t usage)
{
    Output o;
    o.id = ++g_Next;
    o.name = name;
    o.node = node;
    o.usage = usage;
    g.outputs.push_back(o);
    return o.id;
}

Node MakeNode(NodeType type, std::vector<uint32_t> refs = {})
{
    Node n;
    n.type = type;
    const NodeSchema& schema = Schema(type);
    refs.resize(schema.refCount, kNoNode);
    n.refs = refs;
    n.params.resize(ParamSlots(type));
    for (uint32_t p = 0; p < schema.paramCount; ++p)
        for (uint32_t c = 0; c < schema.params[p].components; ++c)
            n.params[ParamSlot(type, p) + c].value = schema.params[p].defaults[c];
    return n;
}

struct Bench
{
    static Bench& Get()
    {
        static Bench bench;
        return bench;
    }

    Bench()
    {
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.memoryManager = true;
        options.memoryManagerShutdown = false;
        options.fileSystem = true;
        options.classRegistrations = {&RegisterClasses};
        StartBenchEngine(options);
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        folder = std::filesystem::temp_directory_path() / ("quellin-bench-procedural-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("quellin-bench-procedural-" + std::to_string(getpid())),
                                        ignored);
        });
        SetContainerFolder(folder.string().c_str());
        CreateSubstanceSystem();

        Graph g;
        g.name = "Bench";
        Input size;
        size.id = ++g_Next;
        size.name = "$outputsize";
        size.kind = kSubstanceKindInt2;
        size.type = kSubstanceInputInt2;
        size.defaults[0] = size.defaults[1] = kLog2;
        g.inputs.push_back(size);
        Node noise = MakeNode(NodeType::Noise);
        noise.params[ParamSlot(NodeType::Noise, 1)].value = 4; // octaves
        g.nodes.push_back(noise);
        g.nodes.push_back(MakeNode(NodeType::Bricks));
        g.nodes.push_back(MakeNode(NodeType::Blend, {0, 1}));
        g.nodes.push_back(MakeNode(NodeType::Normal, {1}));
        outputs = {AddOutput(g, "diffuse", 2, kSubstanceUsageDiffuse), AddOutput(g, "normal", 3, kSubstanceUsageNormal),
                   AddOutput(g, "height", 1, kSubstanceUsageHeight)};
        package.graphs.push_back(g);
        assembly = WriteAssembly(package);
        archive = static_cast<SubstanceArchive*>(
            Object::Produce(TypeOf<SubstanceArchive>(), 0, kMemBaseObject, kCreateObjectDefault));
        archive->ResetToDefaults();
        archive->SetAssembly(assembly.data(), assembly.size());
    }

    static void RegisterClasses()
    {
        RegisterClass_EditorExtension();
        RegisterClass_NamedObject();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_ScriptMapper();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_SubstanceArchive();
        RegisterClass_ProceduralMaterial();
        RegisterClass_ProceduralTexture();
    }

    // A loaded material: its textures awoken first, then itself (which queues its generation).
    ProceduralMaterial* Load(int32_t behavior, uint8_t hashByte)
    {
        const Graph& g = package.graphs[0];
        auto* material = static_cast<ProceduralMaterial*>(
            Object::Produce(TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetSubstancePackage(PPtr<SubstanceArchive>(archive->GetInstanceID()));
        material->SetPrototypeName(g.name);
        material->SetLoadingBehavior(behavior);
        Hash128 hash;
        reinterpret_cast<uint8_t*>(hash.u64)[0] = hashByte;
        material->SetHash(hash);
        SubstanceInput input;
        input.name = "$outputsize";
        input.internalType = kSubstanceInputInt2;
        input.internalIdentifier = g.inputs[0].id;
        input.value.scalar[0] = input.value.scalar[1] = kLog2;
        material->GetInputs().push_back(input);
        for (uint32_t id : outputs)
        {
            auto* texture = static_cast<ProceduralTexture*>(
                Object::Produce(TypeOf<ProceduralTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
            texture->ResetToDefaults();
            texture->GetOutputBlock().textureUID = uint64_t(id) << 32;
            texture->GetOutputBlock().format = 1;
            texture->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material->GetInstanceID()));
            texture->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        }
        material->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        return material;
    }

    static void Unload(ProceduralMaterial* material)
    {
        std::vector<Object*> textures;
        for (const PPtr<ProceduralTexture>& texture : material->GetTextures())
            textures.push_back(texture);
        Object::Destroy(material);
        for (Object* texture : textures)
            Object::Destroy(texture);
    }

    TestGfxDevice device;
    std::filesystem::path folder;
    Package package;
    std::vector<uint32_t> outputs;
    std::vector<uint8_t> assembly;
    SubstanceArchive* archive = nullptr;
};

void* Allocate(void*, size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void Release(void*, void* block)
{
    std::free(block);
}
struct Uploader
{
    TextureID texture = 0;
};
void DeliverAndUpload(void* user, SubstanceHandle*, const SubstanceOutputData* output)
{
    Texture2DUploadRecord record;
    record.texture = static_cast<Uploader*>(user)->texture;
    record.data = static_cast<const uint8_t*>(output->pixels);
    record.dataSize = output->size;
    record.width = int32_t(output->descriptor & 0xFFFF);
    record.height = int32_t((output->descriptor >> 16) & 0xFFFF);
    record.mipCount = 1;
    record.format = kTexFormatRGBA32;
    UploadTexture2DData(record);
    std::free(output->pixels);
}

void ThroughTheSystem(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    SubstanceSystem& system = *GetSubstanceSystem();
    for (auto _ : state)
    {
        ProceduralMaterial* material = bench.Load(kSubstanceLoadGenerate, 0);
        system.WaitForAllSubstances();
        benchmark::DoNotOptimize(material->GetPendingGenerations());
        state.PauseTiming();
        Bench::Unload(material);
        system.WaitForAllSubstances();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

void KitDirectly(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    Uploader uploader;
    uploader.texture = bench.device.CreateTextureID();
    for (auto _ : state)
    {
        SubstanceLinkerContext* lc = nullptr;
        SubstanceLinkerHandle* lh = nullptr;
        SubstanceLinker::ContextInit(&lc, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform);
        SubstanceLinker::HandleInit(lc, &lh);
        substanceLinkerHandlePushAssemblyMemory(lh, bench.assembly.data(), bench.assembly.size());
        for (uint32_t id : bench.outputs)
            substanceLinkerHandleSelectOutputs(lh, kSubstanceSelectOutput, id);
        const void* linked = nullptr;
        size_t size = 0;
        substanceLinkerHandleLink(lh, &linked, &size);
        const SubstanceEngineCallbacks callbacks{&uploader, &Allocate, &Release, &DeliverAndUpload};
        SubstanceContext* ec = nullptr;
        SubstanceEngine::ContextInit(&ec, &callbacks);
        SubstanceHandle* handle = nullptr;
        substanceHandleInit(&handle, ec, linked, size, nullptr);
        SubstanceEngine::HandlePushOutputs(handle, kSubstancePushIdentifiers, bench.outputs.data(),
                                           uint32_t(bench.outputs.size()), nullptr);
        SubstanceEngine::HandleCompute(handle, 0);
        SubstanceEngine::HandleRelease(handle);
        SubstanceEngine::ContextRelease(ec);
        SubstanceLinker::HandleOpA(lh);
        SubstanceLinker::ContextRelease(lc);
    }
    state.SetItemsProcessed(state.iterations());
}

void FromTheCache(benchmark::State& state)
{
    Bench& bench = Bench::Get();
    SubstanceSystem& system = *GetSubstanceSystem();
    // The first load writes the cache.
    Bench::Unload(bench.Load(kSubstanceLoadCache, 1));
    system.WaitForAllSubstances();
    for (auto _ : state)
    {
        ProceduralMaterial* material = bench.Load(kSubstanceLoadCache, 1);
        system.WaitForAllSubstances();
        benchmark::DoNotOptimize(material->GetPendingGenerations());
        state.PauseTiming();
        Bench::Unload(material);
        system.WaitForAllSubstances();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(ThroughTheSystem)->Unit(benchmark::kMillisecond);
BENCHMARK(KitDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(FromTheCache)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
