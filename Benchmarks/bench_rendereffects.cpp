// Rendered effects, per-frame costs. Each measurement has its own section below (a fixture of
// its own and its two benchmarks); the programs' shared start-up is EnsureEngine.
//
// Water reflection: ReflectiveWater's per-frame step (strength and shader level, the mirrored
// camera's settings, matrices, culling and texture hand-over; no render), against the same matrix
// products (reflection, mirrored view, camera-space clip plane, oblique projection, texture
// projection) computed directly with Matrix4x4 from values read once.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Transform.h"

namespace
{
using QuellinEngine::Camera;
using QuellinEngine::GameObject;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using scriptrt::Ref;

void EnsureEngine()
{
    StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
}

// ---- Water reflection ----

struct WaterScene
{
    static inline Ref<Camera> eye;
    static inline Ref<Game::ReflectiveWater> water;
};

void EnsureWater()
{
    static const bool made = [] {
        EnsureEngine();
        // A named shader object is enough for the material: nothing is drawn.
        ::Shader* shader =
            static_cast<::Shader*>(::Object::Produce(TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetName("Bench/Water");
        Ref<GameObject> eyeObject = GameObject::New("Eye"_s);
        eyeObject->get_transform()->set_position(Vector3{3, 6, -20});
        eyeObject->get_transform()->set_eulerAngles(Vector3{12, 25, 0});
        WaterScene::eye = eyeObject->AddComponent<Camera>();
        WaterScene::eye->set_aspect(1.5f);
        Ref<GameObject> sea = GameObject::New("Sea"_s);
        sea->get_transform()->set_position(Vector3{0, 0.5f, 10});
        sea->get_transform()->set_localScale(Vector3{80, 1, 60});
        WaterScene::water = sea->AddComponent<Game::ReflectiveWater>();
        WaterScene::water->material = QuellinEngine::Material::New(QuellinEngine::Shader::Find("Bench/Water"_s));
        WaterScene::water->sourceCamera = WaterScene::eye;
        WaterScene::water->textureSize = 64;
        WaterScene::water->UpdateReflection(); // the texture and camera are made before measuring
        return true;
    }();
    (void)made;
}

void BM_WaterFrameStep(benchmark::State& state)
{
    EnsureWater();
    for (auto _ : state)
        WaterScene::water->UpdateReflection();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterFrameStep);

void BM_WaterMatricesDirect(benchmark::State& state)
{
    EnsureWater();
    const Matrix4x4 view = WaterScene::eye->get_worldToCameraMatrix();
    const Matrix4x4 projection = WaterScene::eye->get_projectionMatrix();
    const Vector3 eye = WaterScene::eye->get_transform()->get_position();
    const Vector3 pos{0, 0.5f, 10};
    const Vector3 n{0, 1, 0};
    const Vector3 scale{80, 1, 60};
    const float offset = 0.1f;
    for (auto _ : state)
    {
        const Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, pos) - offset};
        const Matrix4x4 reflection = Game::ReflectiveWater::ReflectionMatrix(plane);
        const Vector3 mirrored = reflection.MultiplyPoint(eye);
        const Matrix4x4 mirroredView = view * reflection;
        const Vector3 cp = mirroredView.MultiplyPoint(pos + n * offset);
        const Vector3 cn = Vector3::Normalize(mirroredView.MultiplyVector(n));
        Matrix4x4 oblique = projection;
        Game::ReflectiveWater::MakeObliqueProjection(oblique, Vector4{cn.x, cn.y, cn.z, -Vector3::Dot(cp, cn)});
        const Matrix4x4 texture =
            Matrix4x4::TRS(Vector3{0.5f, 0.5f, 0.5f}, Quaternion::get_identity(), Vector3{0.5f, 0.5f, 0.5f}) *
            projection * view * Matrix4x4::Scale(Vector3{1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z});
        benchmark::DoNotOptimize(mirrored);
        benchmark::DoNotOptimize(oblique);
        benchmark::DoNotOptimize(texture);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterMatricesDirect);
} // namespace
