#pragma once
// Stand-ins for the scene loading tests: the four per-scene managers (named as the engine's, so
// the manager table finds them) and a component that records the "OnLevelWasLoaded" messages
// its game object gets. Registered by the asset tests' start-up.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"

namespace assets_test
{
#define SCENE_TEST_MANAGER(klass)                                                                   \
    class klass : public LevelGameManager                                                           \
    {                                                                                               \
        QUELLIN_OBJECT_CLASS(klass, LevelGameManager)                                               \
    public:                                                                                         \
        klass(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode) {} \
    };

SCENE_TEST_MANAGER(OcclusionCullingSettings)
SCENE_TEST_MANAGER(RenderSettings)
SCENE_TEST_MANAGER(LightmapSettings)
SCENE_TEST_MANAGER(NavMeshSettings)
#undef SCENE_TEST_MANAGER

class LevelProbe : public Component
{
    QUELLIN_OBJECT_CLASS(LevelProbe, Component)
public:
    LevelProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    // (probe instance identifier, build index) of every "OnLevelWasLoaded" received.
    static std::vector<std::pair<int32_t, int32_t>> received;
};
} // namespace assets_test

void RegisterSceneTestClasses();
// Makes LevelProbe handle "OnLevelWasLoaded"; once the message handler exists.
void EnableLevelProbeMessages();
