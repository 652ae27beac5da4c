#pragma once
// The fixture of the script behaviour tests: a time manager on a virtual clock, a delayed-call
// manager, the world playing, and game objects the test makes; Frame runs one PlayerLoop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"

class DelayedCallManager;
class GameObject;
class TimeManager;

class BehaviourWorld : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Advances the clock by `seconds` and runs one frame of the player loop.
    void Frame(double seconds = 0.02);
    // A game object with a transform, destroyed after the test unless the test destroyed it.
    GameObject& MakeGameObject(const char* name);
    // Adds a behaviour of the script class as the script API's AddComponent does.
    CodeBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr klass);
    // The trace since the last call, which then starts empty.
    std::vector<std::string> TakeTrace();

    plat::Clock clock{plat::Clock::Kind::Virtual};
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    std::vector<int32_t> gameObjects;
};
