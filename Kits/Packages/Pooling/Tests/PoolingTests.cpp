// The pooling kit: spawn places an active copy, despawn keeps it inactive for the next spawn of
// the same prefab (and only that prefab), wrong despawns warn and change nothing, copies destroyed
// elsewhere are skipped, and the holder goes with its scene.
#include <gtest/gtest.h>

#include "Kits/Packages/Pooling/Pooling.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace
{
using namespace Pooling;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

class PoolingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(false);
        prefab = GameObject::New("Splash"_s);
        other = GameObject::New("Flash"_s);
    }
    void TearDown() override
    {
        prefab = nullptr;
        other = nullptr;
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        world.Stop();
    }

    VirtualFrameWorld world;
    // Static, so the collector sees them.
    static inline Ref<GameObject> prefab;
    static inline Ref<GameObject> other;
};

TEST_F(PoolingTest, SpawnPlacesAnActiveCopyAndDespawnReusesIt)
{
    const Vector3 at{10, 2, -4};
    const Quaternion turn = Quaternion::Euler(0, 90, 0);
    Ref<GameObject> first = Pools::Spawn(prefab, at, turn);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.object(), prefab.object());
    EXPECT_TRUE(first->get_activeSelf());
    EXPECT_FLOAT_EQ(first->get_transform()->get_position().x, 10);
    EXPECT_FLOAT_EQ(first->get_transform()->get_position().z, -4);
    EXPECT_NEAR(first->get_transform()->get_eulerAngles().y, 90, 1e-3);

    Pools::Despawn(first);
    EXPECT_FALSE(first->get_activeSelf());
    EXPECT_EQ(Pools::FreeCount(prefab), 1);

    Ref<GameObject> again = Pools::Spawn(prefab, Vector3{-1, 0, 3}, Quaternion::get_identity());
    EXPECT_EQ(again.object(), first.object());
    EXPECT_TRUE(again->get_activeSelf());
    EXPECT_FLOAT_EQ(again->get_transform()->get_position().x, -1);
    EXPECT_NEAR(again->get_transform()->get_eulerAngles().y, 0, 1e-3);
    EXPECT_EQ(Pools::FreeCount(prefab), 0);

    // While the copy is out, another spawn makes a second one.
    Ref<GameObject> second = Pools::Spawn(prefab, at, turn);
    EXPECT_NE(second.object(), again.object());
}

TEST_F(PoolingTest, CopiesOfAnInactivePrefabAreActive)
{
    prefab->SetActive(false);
    Ref<GameObject> copy = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    EXPECT_TRUE(copy->get_activeSelf());
    EXPECT_FALSE(prefab->get_activeSelf());
}

TEST_F(PoolingTest, CopiesAreKeptPerPrefab)
{
    Ref<GameObject> splash = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    Pools::Despawn(splash);
    Ref<GameObject> flash = Pools::Spawn(other, Vector3{}, Quaternion::get_identity());
    EXPECT_NE(flash.object(), splash.object());
    EXPECT_EQ(Pools::FreeCount(prefab), 1);

    Pools::Prewarm(other, 3);
    EXPECT_EQ(Pools::FreeCount(other), 3);
    Ref<GameObject> warm = Pools::Spawn(other, Vector3{}, Quaternion::get_identity());
    EXPECT_TRUE(warm->get_activeSelf());
    EXPECT_EQ(Pools::FreeCount(other), 2);
}

TEST_F(PoolingTest, WrongDespawnsChangeNothing)
{
    Ref<GameObject> copy = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    Pools::Despawn(copy);
    Pools::Despawn(copy); // already back: must not be kept twice
    EXPECT_EQ(Pools::FreeCount(prefab), 1);

    Ref<GameObject> stranger = GameObject::New("Stranger"_s);
    Pools::Despawn(stranger);
    EXPECT_TRUE(stranger->get_activeSelf());
    Pools::Despawn(nullptr);

    Ref<GameObject> a = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    Ref<GameObject> b = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    EXPECT_NE(a.object(), b.object());
    EXPECT_EQ(Pools::Spawn(nullptr, Vector3{}, Quaternion::get_identity()), nullptr);
}

// A caller holding its copy's marker despawns through it: the same return to the pool, reuse
// and refusals as a despawn of the copy itself.
TEST_F(PoolingTest, DespawnThroughTheMarkerIsADespawnOfItsCopy)
{
    Ref<GameObject> copy = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    Ref<PooledInstance> marker = copy->GetComponent<PooledInstance>();
    ASSERT_NE(marker, nullptr);
    Pools::DespawnMarked(marker);
    EXPECT_FALSE(copy->get_activeSelf());
    EXPECT_FALSE(marker->spawned);
    EXPECT_EQ(Pools::FreeCount(prefab), 1);
    Pools::DespawnMarked(marker); // already back: must not be kept twice
    Pools::Despawn(copy);
    EXPECT_EQ(Pools::FreeCount(prefab), 1);
    Pools::DespawnMarked(nullptr);

    Ref<GameObject> again = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    EXPECT_EQ(again.object(), copy.object());
    EXPECT_TRUE(again->get_activeSelf());
    EXPECT_EQ(Pools::FreeCount(prefab), 0);
    // A marker whose copy went back by the object is refused through the marker too.
    Pools::Despawn(again);
    Pools::DespawnMarked(marker);
    EXPECT_EQ(Pools::FreeCount(prefab), 1);
}

TEST_F(PoolingTest, CopiesDestroyedWhileKeptAreSkipped)
{
    Ref<GameObject> lost = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    Ref<GameObject> kept = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    Pools::Despawn(kept);
    Pools::Despawn(lost);
    QuellinEngine::Object::DestroyImmediate(lost);
    Ref<GameObject> next = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next.object(), kept.object());
}

TEST_F(PoolingTest, TheHolderGoesWithItsScene)
{
    Ref<GameObject> copy = Pools::Spawn(prefab, Vector3{}, Quaternion::get_identity());
    Pools::Despawn(copy);
    DestroySceneObjects();
    EXPECT_EQ(Pools::FreeCount(prefab), 0);
    Ref<GameObject> fresh = GameObject::New("Splash2"_s);
    Ref<GameObject> made = Pools::Spawn(fresh, Vector3{}, Quaternion::get_identity());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->get_activeSelf());
}
} // namespace
