// GPU program value buffers and the GLSL program's application of them (Mesa, surfaceless
// llvmpipe context).
//
// WriteAllValues: a layout of 8 vectors, 4 matrices and 4 textures whose values sit in two
// property sheets, written into a value buffer; MapLookupValues looks the same values up in
// std::unordered_map<int, Vector4f> / <int, Matrix4x4f> (and the texture identifiers in a map of
// their own) and appends them to a byte vector. Goal: within 1.5 times the map loop.
// ApplyUnchangedValues: an unchanged value buffer of 16 vectors applied to a linked GLSL program
// (every value a cache hit); DirectUniformCalls calls glUniform4fv for every parameter. Goal:
// within 0.5 times the direct calls.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchEngine.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const int kVectors = 8;
const int kMatrices = 4;
const int kTextures = 4;
const int kAppliedVectors = 16;

void StartEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    StartBenchEngine(options);
}

std::string Name(const char* prefix, int i)
{
    return std::string(prefix) + std::to_string(i);
}

struct SheetBench
{
    std::unique_ptr<ShaderPropertySheet> first, second;
    GpuProgramParameters layout;
    std::vector<int> vectorNames, matrixNames, textureNames;
};

SheetBench& Sheets()
{
    static SheetBench* bench = nullptr;
    if (bench != nullptr)
        return *bench;
    StartEngine();
    bench = new SheetBench;
    bench->first = std::make_unique<ShaderPropertySheet>(kMemShader);
    bench->second = std::make_unique<ShaderPropertySheet>(kMemShader);
    // Half of each kind in each sheet, with filler properties around them.
    for (int i = 0; i < kVectors; ++i)
    {
        const std::string name = Name("_BenchVector", i);
        bench->layout.AddVectorParam(name.c_str(), i, 0, kShaderParamFloat, 4, -1, nullptr);
        (i % 2 ? bench->second : bench->first)
            ->SetVector(FastPropertyName(name.c_str()), Vector4f(float(i), 1, 2, 3), 0);
        bench->first->SetVector(FastPropertyName(Name("_Filler", i).c_str()), Vector4f(0, 0, 0, 0), 0);
        bench->vectorNames.push_back(FastPropertyName(name.c_str()).index);
    }
    for (int i = 0; i < kMatrices; ++i)
    {
        const std::string name = Name("_BenchMatrix", i);
        bench->layout.AddMatrixParam(name.c_str(), i, 0, kShaderParamFloat, 4, 4, -1, nullptr);
        (i % 2 ? bench->second : bench->first)->SetMatrix(FastPropertyName(name.c_str()), Matrix4x4f::identity, 0);
        bench->matrixNames.push_back(FastPropertyName(name.c_str()).index);
    }
    for (int i = 0; i < kTextures; ++i)
    {
        const std::string name = Name("_BenchTexture", i);
        bench->layout.AddTextureParam(name.c_str(), i, -1, kTexDim2D, nullptr);
        (i % 2 ? bench->second : bench->first)->SetTextureID(FastPropertyName(name.c_str()), 10 + i, kTexDim2D, 0);
        bench->textureNames.push_back(FastPropertyName(name.c_str()).index);
    }
    bench->layout.FinishLayout();
    return *bench;
}

void WriteAllValues(benchmark::State& state)
{
    SheetBench& bench = Sheets();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (auto _ : state)
    {
        buffer.clear();
        bench.layout.WriteAllValues(bench.first.get(), bench.second.get(), buffer, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
}

template<typename T>
void AppendValue(std::vector<uint8_t>& out, const T& value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void MapLookupValues(benchmark::State& state)
{
    SheetBench& bench = Sheets();
    std::unordered_map<int, Vector4f> vectors[2];
    std::unordered_map<int, Matrix4x4f> matrices[2];
    std::unordered_map<int, uint32_t> textures[2];
    for (int i = 0; i < kVectors; ++i)
        vectors[i % 2][bench.vectorNames[size_t(i)]] = Vector4f(float(i), 1, 2, 3);
    for (int i = 0; i < kVectors; ++i)
        vectors[0][1000 + i] = Vector4f(0, 0, 0, 0);
    for (int i = 0; i < kMatrices; ++i)
        matrices[i % 2][bench.matrixNames[size_t(i)]] = Matrix4x4f::identity;
    for (int i = 0; i < kTextures; ++i)
        textures[i % 2][bench.textureNames[size_t(i)]] = uint32_t(10 + i);
    std::vector<uint8_t> buffer;
    buffer.reserve(size_t(bench.layout.GetValueBufferSize()));
    for (auto _ : state)
    {
        buffer.clear();
        for (int name : bench.vectorNames)
        {
            auto found = vectors[0].find(name);
            AppendValue(buffer, found != vectors[0].end() ? found->second : vectors[1].find(name)->second);
        }
        for (int name : bench.matrixNames)
        {
            auto found = matrices[0].find(name);
            AppendValue(buffer, found != matrices[0].end() ? found->second : matrices[1].find(name)->second);
        }
        for (int name : bench.textureNames)
        {
            auto found = textures[0].find(name);
            AppendValue(buffer, found != textures[0].end() ? found->second : textures[1].find(name)->second);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
}

struct ProgramBench
{
    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GlesApi> api;
    GpuProgram* program = nullptr;
    CreateGpuProgramOutput output;
    dynamic_array<uint8_t> values;
};

ProgramBench& Program()
{
    static ProgramBench* bench = nullptr;
    if (bench != nullptr)
        return *bench;
    StartEngine();
    bench = new ProgramBench;
    bench->context = plat::GLContext::create(3);
    if (bench->context == nullptr || !plat::GLContext::setCurrentContext(bench->context.get()))
    {
        std::fprintf(stderr, "No surfaceless OpenGL ES context; nothing can be measured.\n");
        std::abort();
    }
    bench->api = std::make_unique<GlesApi>();
    bench->api->Init(kGlesLevelES3);
    bench->api->InitCachedState();
    SetCurrentGlesApi(bench->api.get());
    RegisterGpuProgramCreatorsGLES();
    std::string text = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n";
    std::string sum = "_glesVertex";
    ShaderPropertySheet sheet(kMemShader);
    for (int i = 0; i < kAppliedVectors; ++i)
    {
        const std::string name = Name("_Applied", i);
        text += "uniform vec4 " + name + ";\n";
        sum += " + " + name;
        sheet.SetVector(FastPropertyName(name.c_str()), Vector4f(float(i), 0.5f, 0.25f, 1.0f), 0);
    }
    text += "void main() { gl_Position = " + sum +
            "; }\n#endif\n#ifdef FRAGMENT\n#version 300 es\nout vec4 c;\n"
            "void main() { c = vec4(1.0); }\n#endif\n";
    bench->program =
        new GlslGpuProgramGLES(GetGlesCaps().programTypes[0], text.c_str(), uint32_t(text.size()), bench->output);
    if (!bench->program->IsSupported())
    {
        std::fprintf(stderr, "The benchmark program did not build.\n");
        std::abort();
    }
    bench->output.parameters->WriteAllValues(&sheet, nullptr, bench->values, 0, nullptr, nullptr);
    return *bench;
}

void ApplyUnchangedValues(benchmark::State& state)
{
    ProgramBench& bench = Program();
    GlslApplyContext context;
    context.api = bench.api.get();
    GlslGpuProgramGLES* program = bench.program->AsGlslProgram();
    for (auto _ : state)
    {
        program->ApplyGpuProgram(*bench.output.parameters, bench.values.data(), context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void DirectUniformCalls(benchmark::State& state)
{
    ProgramBench& bench = Program();
    const GpuProgramParameters& layout = *bench.output.parameters;
    const GlesEntryPoints& gl = bench.api->gl;
    bench.api->UseProgram(bench.program->AsGlslProgram()->GetGLName(), false);
    // The values as a plain array, one vector per parameter.
    std::vector<float> values(size_t(kAppliedVectors) * 4);
    for (int i = 0; i < kAppliedVectors; ++i)
        std::memcpy(&values[size_t(i) * 4], bench.values.data() + size_t(i) * 20 + 4, 16);
    for (auto _ : state)
    {
        bench.api->UseProgram(bench.program->AsGlslProgram()->GetGLName(), false);
        for (size_t i = 0; i < layout.GetValueParams().size(); ++i)
            gl.glUniform4fv(layout.GetValueParams()[i].index, 1, &values[i * 4]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(WriteAllValues)->Unit(benchmark::kNanosecond);
BENCHMARK(MapLookupValues)->Unit(benchmark::kNanosecond);
BENCHMARK(ApplyUnchangedValues)->Unit(benchmark::kNanosecond);
BENCHMARK(DirectUniformCalls)->Unit(benchmark::kNanosecond);
