// Materials: applying a pass of 8 values and 2 textures through Material::ApplyPass on a
// recording device, against the same device calls (the pass's four states and the program's
// values) made in a plain loop; and a property write on a material whose record a renderer holds
// (the copy-on-write copy plus the renderer's new acquire), against copying a std::vector<float>
// the size of the sheet.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
const char* const kValueNames[8] = {"_V0", "_V1", "_V2", "_V3", "_V4", "_V5", "_V6", "_V7"};
const char* const kTextureNames[2] = {"_T0", "_T1"};

// A program reading 8 vectors and 2 textures.
GpuProgram* CreateProgram(int32_t, const void*, uint32_t, CreateGpuProgramOutput& output)
{
    GpuProgramParameters& params = output.CreateParameters();
    for (int i = 0; i < 8; ++i)
        params.AddVectorParam(kValueNames[i], i * 16, 0, kShaderParamFloat, 4, -1, nullptr);
    for (int i = 0; i < 2; ++i)
        params.AddTextureParam(kTextureNames[i], i, i, kTexDim2D, nullptr);
    params.FinishLayout();
    return new GpuProgram();
}

// Writes the bound program's values as a device does when programs are bound.
class ValueDevice : public TestGfxDevice
{
public:
    void SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet* local,
                              const ShaderPropertySheet* global) override
    {
        values.clear();
        for (const GfxShadersSetup::Stage& stage : shaders.stages)
            if (stage.parameters != nullptr)
                stage.parameters->WriteAllValues(local, global, values, 0, nullptr, nullptr);
    }
    void SetBlendState(const DeviceBlendState* state) override { benchmark::DoNotOptimize(state); }
    void SetStencilState(const DeviceStencilState* state, int32_t) override { benchmark::DoNotOptimize(state); }
    dynamic_array<uint8_t> values;
};

struct Scene
{
    ValueDevice device;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Velmar::Pass* pass = nullptr;
};

Scene& TheScene()
{
    static Scene* scene = [] {
        StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_Shader,
                               &RegisterClass_Material});
        auto* s = new Scene();
        SetGfxDevice(&s->device);
        SetRealGfxDevice(&s->device);
        GpuProgramCreator creator;
        creator.create = &CreateProgram;
        RegisterGpuProgramCreator(4, creator);
        InstallGpuProgramFactoryHooks(true);
        GlobalShaderState::Create();

        SerializedShader parsed;
        parsed.m_Name = "Bench/Values";
        for (const char* name : kValueNames)
        {
            SerializedProperty property;
            property.m_Name = name;
            property.m_Type = kSerializedPropertyVector;
            parsed.m_PropInfo.m_Props.push_back(property);
        }
        SerializedProperty glossiness;
        glossiness.m_Name = "_Glossiness";
        glossiness.m_Type = kSerializedPropertyFloat;
        parsed.m_PropInfo.m_Props.push_back(glossiness);
        for (const char* name : kTextureNames)
        {
            SerializedProperty property;
            property.m_Name = name;
            property.m_Type = kSerializedPropertyTexture;
            parsed.m_PropInfo.m_Props.push_back(property);
        }
        SerializedSubProgram variant;
        variant.m_GpuProgramType = 4;
        variant.code = {'x'};
        SerializedPass pass;
        pass.m_State.m_Name = "P";
        pass.m_ProgramMask = 6;
        pass.programs[1].m_SubPrograms.push_back(variant);
        pass.programs[2].m_SubPrograms.push_back(variant);
        parsed.m_SubShaders.resize(1);
        parsed.m_SubShaders[0].m_Passes.push_back(pass);

        s->shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        *s->shader->GetParsedForm() = parsed;
        s->shader->AfterDataRead();
        s->shader->AwakeAfterLoad(0);
        s->material = Material::CreateMaterial(s->shader, 0);
        s->pass = s->shader->GetRuntimeShader()->GetActiveSubShader().passes[0];
        return s;
    }();
    return *scene;
}

void BM_MaterialApplyPass(benchmark::State& state)
{
    Scene& scene = TheScene();
    GlobalShaderState& context = *GetGlobalShaderState();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.material->ApplyPass(*scene.pass, context, scene.shader));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialApplyPass);

// The device calls alone: the pass's four states and the bound program's values.
void BM_DeviceCallsOfAPass(benchmark::State& state)
{
    Scene& scene = TheScene();
    GlobalShaderState& context = *GetGlobalShaderState();
    scene.material->ApplyPass(*scene.pass, context, scene.shader);
    const Velmar::StateRecord& record = *scene.pass->state.FindStateRecord(0);
    Velmar::SubProgram* vertex = scene.pass->state.GetProgram(1)->GetSubProgramAt(0);
    Velmar::SubProgram* fragment = scene.pass->state.GetProgram(2)->GetSubProgramAt(0);
    GfxShadersSetup setup = {};
    setup.stages[1] = {vertex->gpuProgram, &vertex->params, 1};
    setup.stages[2] = {fragment->gpuProgram, &fragment->params, 2};
    const ShaderPropertySheet& sheet = scene.material->GetSharedMaterialData()->properties;
    for (auto _ : state)
    {
        scene.device.SetShadersMainThread(setup, &sheet, &context.properties);
        scene.device.SetBlendState(record.blend);
        scene.device.SetDepthState(record.depth);
        scene.device.SetRasterState(record.raster);
        scene.device.SetStencilState(record.stencil, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceCallsOfAPass);

void BM_SetFloatOnAHeldRecordThenAcquire(benchmark::State& state)
{
    Scene& scene = TheScene();
    const FastPropertyName name("_Glossiness");
    SharedMaterialData* held = scene.material->AcquireSharedMaterialData();
    float value = 0.0f;
    for (auto _ : state)
    {
        scene.material->SetFloat(name, value);
        SharedMaterialData* fresh = scene.material->AcquireSharedMaterialData();
        held->Release(kMemMaterial);
        held = fresh;
        value += 1.0f;
    }
    held->Release(kMemMaterial);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetFloatOnAHeldRecordThenAcquire);

void BM_CopySheetSizedVector(benchmark::State& state)
{
    Scene& scene = TheScene();
    const size_t floats = scene.material->GetSharedMaterialData()->properties.GetValueBufferSize() / 4;
    std::vector<float> source(floats, 1.0f);
    for (auto _ : state)
    {
        std::vector<float> copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopySheetSizedVector);
} // namespace

BENCHMARK_MAIN();
