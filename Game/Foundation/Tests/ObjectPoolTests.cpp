// The object pool over real game objects: rotation, appended copies, activation, unloading, a
// second pool, the scene's configured prefabs and a counts array that is too short.
#include <gtest/gtest.h>

#include <vector>

#include "Game/Foundation/ObjectPool.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using FoundationTest::RaisedClass;
using Game::ObjectPool;
using Game::PoolMarker;
using QuellinEngine::GameObject;
using scriptrt::Ref;

class ObjectPoolTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        pool = GameObject::New("Pool"_s)->AddComponent<ObjectPool>();
        // A prefab stand-in: a shell with a marked child that is inactive.
        shell = GameObject::New("Shell"_s);
        Ref<GameObject> fuse = GameObject::New("Fuse"_s);
        fuse->get_transform()->SetParent(shell->get_transform());
        fuse->AddComponent<PoolMarker>();
        fuse->SetActive(false);
    }
    scriptrt::vector<Ref<GameObject>> CopiesInOrder(int n)
    {
        scriptrt::vector<Ref<GameObject>> copies;
        for (int i = 0; i < n; ++i)
            copies.push_back(ObjectPool::GetNext(shell, false));
        return copies;
    }

    Ref<ObjectPool> pool;
    Ref<GameObject> shell;
};
} // namespace

TEST_F(ObjectPoolTest, ThreeCopiesRotateAndTwoMoreAppendWithoutMovingTheCursor)
{
    ObjectPool::Preload(shell, 3);
    scriptrt::vector<Ref<GameObject>> copies = CopiesInOrder(3); // 0, 1, 2
    for (const Ref<GameObject>& copy : copies)
    {
        EXPECT_FALSE(copy->get_activeSelf());
        EXPECT_EQ(copy->get_name()->ToUTF8(), "Shell(Clone)");
    }
    EXPECT_NE(copies[0].object(), copies[1].object());
    EXPECT_EQ(ObjectPool::GetNext(shell, false).object(), copies[0].object()); // 0 again

    ObjectPool::Preload(shell, 2); // appended; the cursor stays at 1
    scriptrt::vector<Ref<GameObject>> more = CopiesInOrder(6);
    EXPECT_EQ(more[0].object(), copies[1].object());
    EXPECT_EQ(more[1].object(), copies[2].object());
    EXPECT_NE(more[2].object(), more[3].object());
    EXPECT_EQ(more[4].object(), copies[0].object());
    EXPECT_EQ(more[5].object(), copies[1].object());
}

TEST_F(ObjectPoolTest, CopiesAreMarkedAndActivatedOnlyWhenAsked)
{
    ObjectPool::Preload(shell, 2);
    Ref<GameObject> quiet = ObjectPool::GetNext(shell, false);
    Ref<GameObject> live = ObjectPool::GetNext(shell, true);
    EXPECT_FALSE(quiet->get_activeSelf());
    EXPECT_TRUE(live->get_activeSelf());
    // The marker on the inactive child of each copy is set; the prefab's stays clear.
    for (const Ref<GameObject>& copy : {quiet, live})
    {
        auto markers = copy->GetComponentsInChildren<PoolMarker>(true);
        ASSERT_EQ(markers->get_Length(), 1);
        EXPECT_TRUE((*markers)[0]->pooled);
    }
    EXPECT_FALSE((*shell->GetComponentsInChildren<PoolMarker>(true))[0]->pooled);
}

TEST_F(ObjectPoolTest, UnloadDestroysTheCopiesAndALaterGetLogsNameAndIdentifier)
{
    ObjectPool::Preload(shell, 2);
    scriptrt::vector<Ref<GameObject>> copies = CopiesInOrder(2);
    ObjectPool::Unload(shell);
    Frame(); // destruction from script takes effect at the end of the frame
    EXPECT_TRUE(copies[0] == nullptr && copies[1] == nullptr);
    LogRecorder log;
    EXPECT_TRUE(ObjectPool::GetNext(shell, true) == nullptr);
    const std::string expected = "No pool for prefab Shell (id " + std::to_string(shell->GetInstanceID()) + ").";
    EXPECT_EQ(log.Count(kLogTypeError, expected), 1u);
    ObjectPool::Unload(shell);
    EXPECT_EQ(log.Count(kLogTypeWarning, expected), 1u);
    // A zero count makes an empty pool whose get fails with the list's range error.
    ObjectPool::Preload(shell, 0);
    EXPECT_EQ(RaisedClass([&] { ObjectPool::GetNext(shell, false); }), "System.ArgumentOutOfRangeException");
}

TEST_F(ObjectPoolTest, ASecondPoolWarnsAndReplacesTheFirst)
{
    ObjectPool::Preload(shell, 1);
    LogRecorder log;
    Ref<ObjectPool> second = GameObject::New("Pool 2"_s)->AddComponent<ObjectPool>();
    EXPECT_EQ(log.Count(kLogTypeWarning, "A second object pool woke"), 1u);
    EXPECT_EQ(ObjectPool::S().current.object(), second.object());
    EXPECT_TRUE(ObjectPool::GetNext(shell, false) == nullptr); // the new pool has no copies of it
}

TEST_F(ObjectPoolTest, TheConfiguredPrefabsArePreloadedAtStart)
{
    Ref<GameObject> splash = GameObject::New("Splash"_s);
    pool->prefabs = scriptrt::Array<Ref<GameObject>>::New(2);
    (*pool->prefabs)[0] = shell;
    (*pool->prefabs)[1] = splash;
    pool->counts = scriptrt::Array<int32_t>::New(2);
    (*pool->counts)[0] = 2;
    (*pool->counts)[1] = 1;
    EXPECT_FALSE(ObjectPool::IsReady());
    Frame();
    EXPECT_TRUE(ObjectPool::IsReady());
    EXPECT_TRUE(ObjectPool::GetNext(splash, false) != nullptr);
    scriptrt::vector<Ref<GameObject>> shells = CopiesInOrder(3); // two copies in rotation
    EXPECT_NE(shells[0].object(), shells[1].object());
    EXPECT_EQ(shells[2].object(), shells[0].object());
}

TEST_F(ObjectPoolTest, AShortCountsArrayRaisesAndReadyStaysFalse)
{
    pool->prefabs = scriptrt::Array<Ref<GameObject>>::New(2);
    (*pool->prefabs)[0] = shell;
    (*pool->prefabs)[1] = shell;
    pool->counts = scriptrt::Array<int32_t>::New(1);
    (*pool->counts)[0] = 1;
    LogRecorder log;
    Frame(); // Start raises at the first missing count; the engine logs it
    EXPECT_EQ(log.Count(kLogTypeException, "IndexOutOfRangeException"), 1u);
    EXPECT_FALSE(ObjectPool::IsReady());
    EXPECT_TRUE(ObjectPool::GetNext(shell, false) != nullptr); // the first prefab was preloaded
}

TEST_F(ObjectPoolTest, NullPrefabsRaiseTheNullReferenceError)
{
    EXPECT_EQ(RaisedClass([] { ObjectPool::Preload(nullptr, 2); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([] { ObjectPool::GetNext(nullptr, true); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([] { ObjectPool::Unload(nullptr); }), "System.NullReferenceException");
}
