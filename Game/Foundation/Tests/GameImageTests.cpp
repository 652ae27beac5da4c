// The game's image: its classes are found by name in namespace Game, and every registered field
// layout tiles its object (an unregistered field would be lost to serialization and reflection).
#include <gtest/gtest.h>

#include <cstring>

#include "Game/Foundation/ProfileStore.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "scriptrt/Class.h"

TEST(GameImage, TheFoundationsClassesAreInTheGameImageAndTileTheirObjects)
{
    const scriptrt::Image* image = scriptrt::ImageFromName("Assembly-CSharp");
    ASSERT_NE(image, nullptr);
    for (const char* name : {"EventMessenger", "EventMessengerTable", "PlatformFlags", "PlatformModeHolder",
                             "ProfileStore", "ProfileStatistics", "AchievementFlag", "ObjectPool", "PoolMarker",
                             "ServiceResult", "ReflectionUtility", "HandlerAttribute", "ListenerRequirement"})
        EXPECT_NE(scriptrt::ClassFromName(image, "Game", name), nullptr) << name;
    // The closed singleton bases exist once a manager derives from them.
    EXPECT_STREQ(Game::ProfileStore::Class()->parent->name, "PersistentSingleton`1");

    int checked = 0;
    for (const scriptrt::ClassInfo* k : scriptrt::AllClasses())
    {
        if (k->image != image)
            continue;
        EXPECT_EQ(k->layoutProblem, nullptr) << scriptrt::ClassGetFullName(k) << ": " << k->layoutProblem;
        ++checked;
    }
    EXPECT_GT(checked, 20);
}
