// Particle effect behaviours: the release of a finished effect in its three modes, the particle
// mesh turned to each camera, and the mirror camera's target.
#include <gtest/gtest.h>

#include "Game/Cameras/Effects/CameraFacingBillboard.h"
#include "Game/Cameras/Effects/ReflectionCameraHelper.h"
#include "Game/Cameras/Effects/ReflectiveWater.h"
#include "Game/Cameras/Effects/SelfDestructs.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/ParticleSystemRenderer.h"
#include "ScriptAPI/RenderTexture.h"
#include "Tests/Support/LogRecorder.h"

namespace EffectsTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;

class ParticleEffects : public EffectsScene
{
};

TEST_F(ParticleEffects, AFinishedEffectIsDestroyedPooledOrDeactivated)
{
    struct Case
    {
        const char* name;
        bool onlyDeactivate, returnToPool;
    };
    for (const Case& c : {Case{"destroy", false, false}, Case{"pool", true, true}, Case{"deactivate", true, false}})
    {
        SCOPED_TRACE(c.name);
        // A pooled copy when the case pools, so that the pool knows where it goes back to.
        Ref<GameObject> prefab = Make("Splash");
        prefab->SetActive(false);
        prefab->AddComponent<QuellinEngine::ParticleSystem>();
        Ref<Game::ParticleAutoRelease> release = prefab->AddComponent<Game::ParticleAutoRelease>();
        release->onlyDeactivate = c.onlyDeactivate;
        release->returnToPool = c.returnToPool;
        Ref<GameObject> effect = prefab;
        if (c.returnToPool)
            effect = Pooling::Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
        else
            effect->SetActive(true);
        auto* native =
            static_cast<::ParticleSystem*>(effect->GetComponent<QuellinEngine::ParticleSystem>()->GetCachedPtr());
        native->GetMainSettings().looping = false;
        native->Stop(false); // nothing alive: released at the first look, 0.5 s on
        Run(0.4);
        ASSERT_TRUE(effect != nullptr);
        EXPECT_TRUE(effect->get_activeSelf());
        Run(0.2);
        if (!c.onlyDeactivate)
        {
            EXPECT_TRUE(effect == nullptr);
            continue;
        }
        ASSERT_TRUE(effect != nullptr);
        EXPECT_FALSE(effect->get_activeSelf());
        if (c.returnToPool)
        {
            Ref<GameObject> again = Pooling::Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
            EXPECT_EQ(again.get(), effect.get()) << "back in the pool";
            native->Stop(false); // it played again on activation
            Run(0.6);
            EXPECT_FALSE(again->get_activeSelf()) << "watched again after its reuse";
            QuellinEngine::Object::Destroy(again);
        }
        else
        {
            effect->SetActive(true);
            native->Stop(false);
            Run(0.6);
            EXPECT_FALSE(effect->get_activeSelf()) << "watched again after reactivation";
        }
    }
}

// An effect whose systems are all on its children (the explosion) lives while one of them does;
// a pool's effect that no pool made (a copy in a sequence or the preview) is destroyed, not
// handed to a pool that would refuse it with a warning and leave it standing.
TEST_F(ParticleEffects, AReleaseWatchesTheChildSystemsAndDestroysACopyNoPoolMade)
{
    for (bool pooledMode : {false, true})
    {
        SCOPED_TRACE(pooledMode ? "pool mode" : "destroy mode");
        Ref<GameObject> effect = Make("Explosion");
        effect->SetActive(false);
        Ref<GameObject> fireball = Make("Fireball");
        fireball->get_transform()->SetParent(effect->get_transform(), false);
        fireball->AddComponent<QuellinEngine::ParticleSystem>();
        Ref<Game::ParticleAutoRelease> release = effect->AddComponent<Game::ParticleAutoRelease>();
        release->onlyDeactivate = pooledMode;
        release->returnToPool = pooledMode;
        auto* native =
            static_cast<::ParticleSystem*>(fireball->GetComponent<QuellinEngine::ParticleSystem>()->GetCachedPtr());
        native->GetMainSettings().looping = true;
        LogRecorder log;
        effect->SetActive(true);
        native->Play(true);
        Run(1.6);
        ASSERT_TRUE(effect != nullptr) << "the child system still plays";
        EXPECT_TRUE(effect->get_activeSelf());
        native->Stop(false);
        Run(0.6);
        EXPECT_TRUE(effect == nullptr) << "gone once the child is done";
        EXPECT_EQ(log.Count("Pool"), 0u) << "no pool was asked to take it";
        EXPECT_EQ(log.Count(""), 0u);
    }
}

TEST_F(ParticleEffects, TheParticleMeshTurnsToEachCameraThatDrawsIt)
{
    Ref<GameObject> object = Make("Flak");
    object->SetActive(false);
    object->AddComponent<QuellinEngine::ParticleSystem>();
    Ref<QuellinEngine::ParticleSystemRenderer> renderer = object->GetComponent<QuellinEngine::ParticleSystemRenderer>();
    if (renderer == nullptr)
        renderer = object->AddComponent<QuellinEngine::ParticleSystemRenderer>();
    Ref<QuellinEngine::Mesh> quad = QuellinEngine::Mesh::New();
    quad->set_vertices(Points({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    renderer->set_mesh(quad);
    Ref<Game::ParticleMeshBillboard> billboard = object->AddComponent<Game::ParticleMeshBillboard>();
    object->SetActive(true);
    Frame();
    ASSERT_NE(billboard->meshCopy, nullptr);
    EXPECT_NE(billboard->meshCopy.get(), quad.get());
    EXPECT_EQ(renderer->get_mesh().get(), billboard->meshCopy.get());
    Ref<scriptrt::Array<Vector3>> work = billboard->rotatedVertices;

    struct Case
    {
        Vector3 cameraEuler, objectEuler;
    };
    for (const Case& c : {Case{{0, 90, 0}, {0, 0, 0}}, Case{{30, -45, 10}, {0, 0, 0}}, Case{{0, 90, 0}, {0, 90, 0}}})
    {
        SCOPED_TRACE(c.cameraEuler.y + c.objectEuler.y);
        Ref<GameObject> eye = Make("Eye");
        eye->get_transform()->set_eulerAngles(c.cameraEuler);
        object->get_transform()->set_eulerAngles(c.objectEuler);
        Ref<QuellinEngine::Camera> camera = eye->AddComponent<QuellinEngine::Camera>();
        camera->set_enabled(false);
        GetRenderManager().SetCurrentCamera(static_cast<::Camera*>(camera->GetCachedPtr()));
        billboard->OnWillRenderObject();
        const Quaternion r =
            Quaternion::Inverse(object->get_transform()->get_rotation()) * eye->get_transform()->get_rotation();
        Ref<scriptrt::Array<Vector3>> seen = billboard->meshCopy->get_vertices();
        const Vector3 rest[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Same((*seen)[k], r * rest[k])) << k;
        EXPECT_EQ(billboard->rotatedVertices.get(), work.get()) << "the work array is kept";
        GetRenderManager().SetCurrentCamera(nullptr);
    }
}

TEST_F(ParticleEffects, TheReversingCameraTakesTheWaterTexture)
{
    ShaderDeviceScope device;
    Ref<GameObject> eye = Make("Mirror");
    Ref<QuellinEngine::Camera> camera = eye->AddComponent<QuellinEngine::Camera>();
    Ref<Game::ReverseCullingCamera> reverse = eye->AddComponent<Game::ReverseCullingCamera>();
    Ref<QuellinEngine::RenderTexture> shared = QuellinEngine::RenderTexture::New(64, 64, 16);
    Game::ReflectiveWater::S().reflectionTexture = shared;
    reverse->OnPreRender();
    reverse->SetTarget();
    EXPECT_EQ(camera->get_targetTexture().get(), shared.get());
    camera->set_targetTexture(nullptr);
    Game::ReflectiveWater::S().reflectionTexture = nullptr;
    QuellinEngine::Object::DestroyImmediate(shared);
}
} // namespace EffectsTest
