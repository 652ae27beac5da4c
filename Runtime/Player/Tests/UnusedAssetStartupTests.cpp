// What the engine start-up installs for the unused-asset collection.
#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
int s_Collections = 0;
void CountCollection(GenericSlowGarbageCollector&)
{
    ++s_Collections;
}

TEST(UnusedAssetStartup, ASingleSceneLoadQueuesACollectionBehindIt)
{
    const SceneLoadHooks* hooks = GetSceneLoadHooks();
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->queueUnloadUnusedAssets, nullptr);
    s_Collections = 0;
    GetGlobalCallbacks().collectUnusedAssetRoots.Register(&CountCollection);
    hooks->queueUnloadUnusedAssets();
    EXPECT_EQ(s_Collections, 0) << "queued, not run at once";
    GetPreloadManager().WaitForAllOperations();
    GetGlobalCallbacks().collectUnusedAssetRoots.Unregister(&CountCollection);
    EXPECT_EQ(s_Collections, 1);
}
} // namespace
