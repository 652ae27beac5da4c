// Battle visuals: one frame of HighlightCameraEffect with ten highlighted cubes at 320 x 240 on the
// OpenGL ES device (Mesa llvmpipe, surfaceless), against the same ten cubes (already on the
// highlight layer with the outline material) rendered by a second camera into a temporary texture
// and the same downsample, two blurs and composite issued as plain blits. And one dent of a
// 1,500-vertex hull through HullDeformer::DeformMesh, against a plain loop over the same vertex
// array with the same noise generator, then the same vertex write, normals and bounds.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleUnits/HullDeformer.h"
#include "Game/Cameras/Effects/ObjectHighlight.h"
#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/RenderTexture.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using QuellinEngine::GameObject;
using QuellinEngine::Mesh;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using Vertices = scriptrt::Array<Vector3>;

constexpr int kColumns = 30, kRows = 50; // 1,500 vertices, 0.2 apart

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<Game::HullDeformer> deformer;
    static inline Ref<Mesh> engineMesh, plainMesh;
    static inline Ref<Vertices> rest;
};

Ref<Mesh> Hull()
{
    Ref<Mesh> mesh = Mesh::New();
    Ref<Vertices> v = Vertices::New(kColumns * kRows);
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j)
            (*v)[i * kColumns + j] =
                Vector3{(j - kColumns / 2) * 0.2f, 0.05f * std::sin(float(i)), (i - kRows / 2) * 0.2f};
    Ref<scriptrt::Array<int32_t>> t = scriptrt::Array<int32_t>::New((kRows - 1) * (kColumns - 1) * 6);
    int64_t k = 0;
    for (int i = 0; i + 1 < kRows; ++i)
        for (int j = 0; j + 1 < kColumns; ++j)
        {
            const int a = i * kColumns + j, b = a + 1, c = a + kColumns, d = c + 1;
            for (int idx : {a, b, c, b, d, c})
                (*t)[k++] = idx;
        }
    mesh->set_vertices(v);
    mesh->set_triangles(t);
    return mesh;
}

// The engine with the game's scripts, the OpenGL ES device drawing into a 320 x 240 back buffer,
// and the shaders the frames use, found by name through the script mapper; false without a device.
BenchGlesDevice* s_Gles = nullptr;
constexpr int32_t kWidth = 320, kHeight = 240;

::Shader* LoadShader(const char* file)
{
    namespace fs = std::filesystem;
    std::ifstream in(fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CompiledShader compiled;
    if (!CompileVelmar(text, file, compiled).empty())
        return nullptr;
    ::Shader* built = MakeShaderAsset(compiled);
    const std::vector<uint8_t> bytes = WriteBytes(*built);
    ::Object::Destroy(built);
    ::Shader* shader = NewObject<::Shader>();
    if (!ReadBytes(*shader, bytes, false))
        return nullptr;
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    return shader;
}

bool StartEngine()
{
    static const bool started = [] {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.graphicsDevice = false;
        StartBenchEngine(options);
        UseBenchPreferencesFolder("quellin-bench-battlevisuals");
        s_Gles = new BenchGlesDevice();
        if (!s_Gles->Start())
            return false;
        s_Gles->UseOffscreenBackBuffer(kWidth, kHeight);
        CreateBuiltinTextures();
        BenchGlesDevice::ScreenSize() = {kWidth, kHeight};
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = BenchGlesDevice::ScreenSize().first;
            h = BenchGlesDevice::ScreenSize().second;
        };
        SetCameraHooks(hooks);
        auto* mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        const std::pair<const char*, const char*> shaders[] = {
            {"builtin/BlitCopy.velmar", "Hidden/BlitCopy"},
            {"builtin/Internal-Clear.velmar", "Hidden/Internal-Clear"},
            {"quellin/Unlit.velmar", "Quellin/Unlit"},
            {"game/HighlightPlain.velmar", "Game/Highlight/Plain"},
            {"game/HighlightPlainAlphaTested.velmar", "Game/Highlight/PlainAlphaTested"},
            {"game/HighlightDepth.velmar", "Game/Highlight/Depth"},
            {"game/HighlightDepthAlphaTested.velmar", "Game/Highlight/DepthAlphaTested"},
            {"game/HighlightBlur.velmar", "Game/Highlight/Blur"},
            {"game/HighlightComposite.velmar", "Game/Highlight/Composite"}};
        for (const auto& [file, name] : shaders)
        {
            ::Shader* shader = LoadShader(file);
            if (shader == nullptr)
            {
                std::fprintf(stderr, "bench_battlevisuals: %s did not compile\n", file);
                return false;
            }
            mapper->AddShader(shader, name);
        }
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        return true;
    }();
    return started;
}

void EnsureScene()
{
    static const bool started = [] {
        StartEngine();
        Ref<GameObject> hull = GameObject::New("Hull"_s);
        Ref<QuellinEngine::MeshFilter> filter = hull->AddComponent<QuellinEngine::MeshFilter>();
        filter->set_sharedMesh(Hull());
        Scene::deformer = hull->AddComponent<Game::HullDeformer>();
        Scene::deformer->deformMeshes->Add(filter);
        Scene::world->Frame(1.0 / 60.0); // Start: the rest snapshot
        Scene::engineMesh = filter->get_mesh();
        Scene::rest = (*Scene::deformer->deformRest)[0]->vertices;
        Scene::plainMesh = Hull();
        return true;
    }();
    (void)started;
}

// The same generator as the deformer's: xorshift, a uniform height and angle on the sphere.
struct PlainNoise
{
    uint32_t state = 1u * 2654435761u + 0x9E3779B9u;
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state >> 8) * (1.0f / 16777216.0f);
    }
    Vector3 Point()
    {
        const float z = 2.0f * Next() - 1.0f;
        const float angle = 6.28318531f * Next();
        const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        return Vector3{r * std::cos(angle), r * std::sin(angle), z};
    }
};

void BM_HullDeformerDeformMesh1500(benchmark::State& state)
{
    EnsureScene();
    Ref<QuellinEngine::Transform> space = Scene::deformer->get_transform();
    for (auto _ : state)
        Scene::deformer->DeformMesh(Scene::engineMesh, Scene::rest, space, Vector3{0.1f, 0, 0.3f}, Vector3{4, 4, 4});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HullDeformerDeformMesh1500);

void BM_PlainDentLoop1500(benchmark::State& state)
{
    EnsureScene();
    PlainNoise noise;
    const Vector3 p{0.1f, 0, 0.3f}, f{4, 4, 4};
    const float radius = 1.0f, noiseLength = 0.1f, limit = 0.5f;
    const Vector3* rest = Scene::rest->data();
    for (auto _ : state)
    {
        Ref<Vertices> vertices = Scene::plainMesh->get_vertices();
        Vector3* v = vertices->data();
        for (int64_t k = 0, n = vertices->get_Length(); k < n; ++k)
        {
            const float dist2 = (p - v[k]).get_sqrMagnitude();
            if (dist2 >= radius * radius)
                continue;
            v[k] = v[k] + f * ((radius - std::sqrt(dist2)) / radius) + noise.Point() * noiseLength;
            const Vector3 offset = v[k] - rest[k];
            if (offset.get_sqrMagnitude() > limit * limit)
                v[k] = rest[k] + offset.get_normalized() * limit;
        }
        Scene::plainMesh->set_vertices(vertices);
        Scene::plainMesh->RecalculateNormals();
        Scene::plainMesh->RecalculateBounds();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainDentLoop1500);

// Ten cubes in a row before a camera that draws into a 320 x 240 render texture, each with a
// constant highlight; the camera carries the highlight effect.
struct HighlightScene
{
    static inline Ref<QuellinEngine::Camera> eye, plainEye;
    static inline Ref<Game::HighlightCameraEffect> effect;
    static inline Ref<scriptrt::Array<Ref<GameObject>>> cubes;
    static inline Ref<QuellinEngine::RenderTexture> target, source, destination;
    static inline Ref<QuellinEngine::Material> plainOutline;
};

Ref<Mesh> Cube()
{
    Ref<Mesh> mesh = Mesh::New();
    Ref<Vertices> v = Vertices::New(8);
    for (int i = 0; i < 8; ++i)
        (*v)[i] = Vector3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
    const int32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    Ref<scriptrt::Array<int32_t>> t = scriptrt::Array<int32_t>::New(36);
    for (int i = 0; i < 36; ++i)
        (*t)[i] = faces[i];
    mesh->set_vertices(v);
    mesh->set_triangles(t);
    return mesh;
}

bool EnsureHighlightScene()
{
    static const bool ready = [] {
        if (!StartEngine())
            return false;
        HighlightScene::target = QuellinEngine::RenderTexture::New(kWidth, kHeight, 16);
        HighlightScene::source = QuellinEngine::RenderTexture::New(kWidth, kHeight, 0);
        HighlightScene::destination = QuellinEngine::RenderTexture::New(kWidth, kHeight, 0);
        Ref<GameObject> eye = GameObject::New("Eye"_s);
        eye->get_transform()->set_position(Vector3{0, 0, -12});
        HighlightScene::eye = eye->AddComponent<QuellinEngine::Camera>();
        HighlightScene::eye->set_enabled(false);
        HighlightScene::eye->set_targetTexture(HighlightScene::target);
        HighlightScene::effect = eye->AddComponent<Game::HighlightCameraEffect>();
        Ref<GameObject> plain = GameObject::New("PlainEye"_s);
        plain->get_transform()->set_position(Vector3{0, 0, -12});
        HighlightScene::plainEye = plain->AddComponent<QuellinEngine::Camera>();
        HighlightScene::plainEye->set_enabled(false);
        Ref<Mesh> cube = Cube();
        Ref<QuellinEngine::Material> unlit =
            QuellinEngine::Material::New(QuellinEngine::Shader::Find("Quellin/Unlit"_s));
        HighlightScene::cubes = scriptrt::Array<Ref<GameObject>>::New(10);
        for (int i = 0; i < 10; ++i)
        {
            Ref<GameObject> c = GameObject::New("Cube"_s);
            c->get_transform()->set_position(Vector3{float(i) * 1.6f - 7.2f, 0, 0});
            c->set_layer(3);
            c->AddComponent<QuellinEngine::MeshFilter>()->set_sharedMesh(cube);
            c->AddComponent<QuellinEngine::MeshRenderer>()->set_sharedMaterial(unlit);
            c->AddComponent<Game::ObjectHighlight>()->ShowConstant();
            (*HighlightScene::cubes)[i] = c;
        }
        Scene::world->Frame(1.0 / 60.0); // Awake and Start of the effect and the highlights
        HighlightScene::plainOutline =
            QuellinEngine::Material::New(QuellinEngine::Shader::Find("Game/Highlight/Plain"_s));
        HighlightScene::plainOutline->SetColor("_OutlineColor"_s, QuellinEngine::Color(1, 0.92f, 0.02f, 1));
        return HighlightScene::effect->get_enabled();
    }();
    return ready;
}

void BM_HighlightEffectFrame10(benchmark::State& state)
{
    if (!EnsureHighlightScene())
    {
        state.SkipWithError("no OpenGL ES device on Mesa, or the highlight effect did not start");
        return;
    }
    for (auto _ : state)
    {
        HighlightScene::effect->OnPreRender();
        HighlightScene::effect->OnRenderImage(HighlightScene::source, HighlightScene::destination);
        s_Gles->device->GetApi().gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HighlightEffectFrame10)->UseRealTime();

void BM_PlainCameraAndBlits10(benchmark::State& state)
{
    if (!EnsureHighlightScene())
    {
        state.SkipWithError("no OpenGL ES device on Mesa, or the highlight effect did not start");
        return;
    }
    using QuellinEngine::Graphics;
    using QuellinEngine::RenderTexture;
    // The cubes stay on the highlight layer with the outline material for the plain frames.
    for (const Ref<GameObject>& c : *HighlightScene::cubes)
    {
        c->GetComponent<Game::ObjectHighlight>()->set_enabled(false);
        c->set_layer(Game::ObjectHighlight::kHighlightLayer);
        c->GetComponent<QuellinEngine::Renderer>()->set_sharedMaterial(HighlightScene::plainOutline);
    }
    Ref<QuellinEngine::Camera> camera = HighlightScene::plainEye;
    Ref<QuellinEngine::Material> blur = Game::HighlightCameraEffect::GetBlurMaterial();
    Ref<QuellinEngine::Material> composite = Game::HighlightCameraEffect::GetCompositeMaterial();
    for (auto _ : state)
    {
        Ref<RenderTexture> buffer = RenderTexture::GetTemporary(kWidth, kHeight, 0, 0);
        camera->set_cullingMask(1 << Game::ObjectHighlight::kHighlightLayer);
        camera->set_clearFlags(QuellinEngine::CameraClearFlags::SolidColor);
        camera->set_backgroundColor(QuellinEngine::Color(0, 0, 0, 0));
        camera->set_targetTexture(buffer);
        camera->Render();
        Ref<RenderTexture> a = RenderTexture::GetTemporary(kWidth / 4, kHeight / 4, 0, 0);
        Ref<RenderTexture> b = RenderTexture::GetTemporary(kWidth / 4, kHeight / 4, 0, 0);
        blur->SetFloat("_Offset"_s, 1.0f);
        Graphics::Blit(buffer, a, blur, -1);
        blur->SetFloat("_Offset"_s, 0.65f);
        Graphics::Blit(a, b, blur, -1);
        a->DiscardContents();
        blur->SetFloat("_Offset"_s, 0.9f);
        Graphics::Blit(b, a, blur, -1);
        b->DiscardContents();
        composite->SetTexture("_HighlightTex"_s, buffer);
        composite->SetTexture("_BlurredTex"_s, a);
        Graphics::Blit(HighlightScene::source, HighlightScene::destination, composite, -1);
        RenderTexture::ReleaseTemporary(a);
        RenderTexture::ReleaseTemporary(b);
        RenderTexture::ReleaseTemporary(buffer);
        s_Gles->device->GetApi().gl.glFinish();
    }
    camera->set_targetTexture(nullptr);
    for (const Ref<GameObject>& c : *HighlightScene::cubes)
    {
        c->set_layer(3);
        c->GetComponent<Game::ObjectHighlight>()->set_enabled(true);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCameraAndBlits10)->UseRealTime();
} // namespace
