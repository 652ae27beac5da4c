// Image filters and command buffers on the OpenGL ES device (Mesa, surfaceless): Graphics::Blit of
// a 1024 x 1024 render texture against one textured quad drawn with the same program straight on
// the device; and a command buffer of 1,000 DrawMesh commands run at a camera event against the
// same 1,000 draws issued by a plain loop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"

namespace
{
namespace fs = std::filesystem;

constexpr int32_t kBlitSize = 1024;
constexpr int kDraws = 1000;

struct BlitScene
{
    bool Start()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        StartBenchEngine(options);
        if (!gles.Start())
            return false;

        std::ifstream file(fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin" / "BlitCopy.velmar");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        CompiledShader compiled;
        if (!CompileVelmar(text, "BlitCopy.velmar", compiled).empty())
            return false;
        Shader* built = MakeShaderAsset(compiled);
        const std::vector<uint8_t> bytes = WriteBytes(*built);
        Object::Destroy(built);
        shader = NewObject<Shader>();
        if (!ReadBytes(*shader, bytes, false))
            return false;
        shader->AfterDataRead();
        shader->AwakeAfterLoad(0);
        auto* mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        mapper->AddShader(shader, "Hidden/BlitCopy");
        material = ImageFilters::GetBlitCopyMaterial();

        for (RenderTexture** texture : {&source, &destination})
        {
            *texture = NewObject<RenderTexture>();
            (*texture)->SetWidth(kBlitSize);
            (*texture)->SetHeight(kBlitSize);
            (*texture)->AwakeAfterLoad(0);
            if (!(*texture)->Create())
                return false;
        }
        quad = NewObject<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0.5f}, {0, 0.01f, 0.5f}, {0.01f, 0.01f, 0.5f}, {0.01f, 0, 0.5f}};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        quad->SetVertices(corners, 4);
        quad->SetIndices32(indices, 6, 0, 0, true);
        return material != nullptr;
    }
    void Finish() { gles.device->GetApi().gl.glFinish(); }

    BenchGlesDevice gles;
    Shader* shader = nullptr;
    Material* material = nullptr;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
    Mesh* quad = nullptr;
};

BlitScene* Scene()
{
    static BlitScene* s_Scene = [] {
        auto* scene = new BlitScene();
        if (!scene->Start())
        {
            std::fprintf(stderr, "No OpenGL ES device on Mesa: nothing to measure.\n");
            std::exit(1);
        }
        return scene;
    }();
    return s_Scene;
}

void GraphicsBlit1024(benchmark::State& state)
{
    BlitScene& scene = *Scene();
    for (auto _ : state)
    {
        Graphics::Blit(*GetGlobalShaderState(), scene.source, scene.destination);
        scene.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(GraphicsBlit1024)->UseRealTime();

// The same program and quad, the target bound once and the texture set straight on the device.
void DirectQuad1024(benchmark::State& state)
{
    BlitScene& scene = *Scene();
    GfxDevice& device = *scene.gles.device;
    RenderTexture::SetActive(scene.destination, 0, -1, 0, 0);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    Velmar::Pass& pass = *scene.shader->GetRuntimeShader()->subShaders[0]->passes[0];
    ShaderPropertySheet sheet(kMemTempAlloc);
    ShaderTextureInfo info;
    scene.source->GetShaderTextureInfo(info);
    sheet.SetTexture(FastPropertyName("_MainTex"), &info);
    for (auto _ : state)
    {
        scene.material->ApplyPass(pass, *GetGlobalShaderState(), scene.shader);
        device.SetShaderPropertiesCopied(sheet);
        DrawImmediateQuad(device, false, 0, 0, 1, 1);
        scene.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(DirectQuad1024)->UseRealTime();

void CommandBuffer1000DrawMesh(benchmark::State& state)
{
    BlitScene& scene = *Scene();
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("Bench");
    for (int i = 0; i < kDraws; ++i)
    {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(float(i % 40) * 0.02f, float(i / 40) * 0.02f, 0));
        buffer->DrawMesh(scene.quad->GetInstanceID(), world, scene.material->GetInstanceID(), 0, 0);
    }
    RenderTexture::SetActive(scene.destination, 0, -1, 0, 0);
    for (auto _ : state)
    {
        buffer->Prepare(nullptr);
        buffer->Execute(*GetGlobalShaderState());
        buffer->Reset();
        scene.Finish();
    }
    buffer->Release(kMemRenderer);
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}
BENCHMARK(CommandBuffer1000DrawMesh)->UseRealTime();

void PlainLoop1000DrawMesh(benchmark::State& state)
{
    BlitScene& scene = *Scene();
    GfxDevice& device = *scene.gles.device;
    RenderTexture::SetActive(scene.destination, 0, -1, 0, 0);
    Velmar::Pass& pass = *scene.shader->GetRuntimeShader()->subShaders[0]->passes[0];
    std::vector<Matrix4x4f> worlds(kDraws);
    for (int i = 0; i < kDraws; ++i)
        worlds[size_t(i)].SetTranslate(Vector3f(float(i % 40) * 0.02f, float(i / 40) * 0.02f, 0));
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            device.SetWorldMatrix(worlds[size_t(i)]);
            const Velmar::SubProgram* applied = scene.material->ApplyPass(pass, *GetGlobalShaderState(), scene.shader);
            MeshBuffers buffers;
            scene.quad->GetMeshBuffers(buffers, applied != nullptr ? applied->sourceMap | 1u : 1u, nullptr, false);
            const SubMeshDrawParameters p = scene.quad->GetSubMeshDrawParameters(0, false);
            const DrawBuffersRange range = {p.topology, p.firstByte, p.indexCount, 0, p.firstVertex, p.vertexCount, 1};
            device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                               buffers.vertexDeclaration);
        }
        scene.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}
BENCHMARK(PlainLoop1000DrawMesh)->UseRealTime();
} // namespace
