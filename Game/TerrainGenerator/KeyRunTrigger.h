#pragma once
// KeyRunTrigger: restarts a terrain streamer's phases when its key goes down (the grid is not
// built again), and the marker behaviours that only tag objects or hold a list for other scripts.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainStreamer;

class KeyRunTrigger : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(KeyRunTrigger, QuellinEngine::CodeBehaviour);

public:
    Ref<TerrainStreamer> streamer;

    static constexpr const char* kKeyName = "r";

    void Update();
    void MainA();
    void MainB();
};

// Holds game objects for another script.
class ObjectListHolderA : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ObjectListHolderA, QuellinEngine::CodeBehaviour);

public:
    Ref<List<Ref<GameObject>>> objects;

    void ctor();
    void Main();
};

// Holds transforms for another script.
class ObjectListHolderB : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ObjectListHolderB, QuellinEngine::CodeBehaviour);

public:
    Ref<List<Ref<Transform>>> transforms;

    void ctor();
    void Main();
};

#define QUELLIN_MARKER_BEHAVIOUR(Name)                    \
    class Name : public QuellinEngine::CodeBehaviour      \
    {                                                     \
        SCRIPT_CLASS(Name, QuellinEngine::CodeBehaviour); \
                                                          \
    public:                                               \
        void Main();                                      \
    };
QUELLIN_MARKER_BEHAVIOUR(MarkerBehaviourA)
QUELLIN_MARKER_BEHAVIOUR(MarkerBehaviourB)
QUELLIN_MARKER_BEHAVIOUR(MarkerBehaviourC)
QUELLIN_MARKER_BEHAVIOUR(MarkerBehaviourD)
QUELLIN_MARKER_BEHAVIOUR(MarkerBehaviourE)
#undef QUELLIN_MARKER_BEHAVIOUR
} // namespace Game::ScriptAssembly
