#include "Game/TerrainGenerator/KeyRunTrigger.h"

#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "Game/TerrainGenerator/TerrainStreamer.h"
#include "ScriptAPI/Input.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::KeyRunTrigger, "Game.ScriptAssembly", SCRIPT_FIELD(streamer),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(MainA), SCRIPT_METHOD(MainB));
SCRIPT_REFLECT(Game::ScriptAssembly::ObjectListHolderA, "Game.ScriptAssembly", SCRIPT_FIELD(objects),
               SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::ObjectListHolderB, "Game.ScriptAssembly", SCRIPT_FIELD(transforms),
               SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::MarkerBehaviourA, "Game.ScriptAssembly", SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::MarkerBehaviourB, "Game.ScriptAssembly", SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::MarkerBehaviourC, "Game.ScriptAssembly", SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::MarkerBehaviourD, "Game.ScriptAssembly", SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::MarkerBehaviourE, "Game.ScriptAssembly", SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
void KeyRunTrigger::Update()
{
    if (!QuellinEngine::Input::GetKeyDown(Generator::Str(kKeyName)))
        return;
    streamer->createGrid = false;
    // A coroutine of the trigger, so it runs on even while the streamer's own object is inactive.
    StartCoroutine(streamer->RunPhases());
}

void KeyRunTrigger::MainA()
{
}
void KeyRunTrigger::MainB()
{
}

void ObjectListHolderA::ctor()
{
    objects = List<Ref<GameObject>>::New();
}
void ObjectListHolderA::Main()
{
}

void ObjectListHolderB::ctor()
{
    transforms = List<Ref<Transform>>::New();
}
void ObjectListHolderB::Main()
{
}

void MarkerBehaviourA::Main()
{
}
void MarkerBehaviourB::Main()
{
}
void MarkerBehaviourC::Main()
{
}
void MarkerBehaviourD::Main()
{
}
void MarkerBehaviourE::Main()
{
}
} // namespace Game::ScriptAssembly
