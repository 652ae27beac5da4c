#include "Runtime/Scripting/Tests/BehaviourWorld.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"

namespace
{
bool Playing()
{
    return true;
}
} // namespace

void BehaviourWorld::SetUp()
{
    SetMonotonicClock(&clock);
    time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->ResetToDefaults();
    time->ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    calls = static_cast<DelayedCallManager*>(
        Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    SetWorldPlayingFunction(&Playing);
    // The two updates after a reset and one frame settle the time on the 0.02 grid: from here
    // every 0.02 s frame has exactly one fixed step.
    time->Update();
    time->Update();
    while (time->StepFixedTime())
    {
    }
    PlayerLoop();
    BehaviourTest::Trace().clear();
    BehaviourTest::ResetFaults();
}

void BehaviourWorld::TearDown()
{
    for (int32_t id : gameObjects)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectChecked(object, false);
    Object::Destroy(calls);
    Object::Destroy(time);
    SetWorldPlayingFunction(nullptr);
    ResetPlayerFrameState();
    SetMonotonicClock(nullptr);
    BehaviourTest::ResetFaults();
}

void BehaviourWorld::Frame(double seconds)
{
    clock.advanceBy(plat::Clock::secondsToTicks(seconds));
    PlayerLoop();
}

GameObject& BehaviourWorld::MakeGameObject(const char* name)
{
    GameObject* gameObject = CreateGameObjectWithTransform(name);
    gameObjects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

CodeBehaviour* BehaviourWorld::AddScript(GameObject& gameObject, ScriptingClassPtr klass)
{
    ScriptingObjectPtr managed = AddComponentFromScript(gameObject, ScriptingClassGetTypeObject(klass));
    return AsCodeBehaviour(ScriptingObjectGetCachedPtr(managed));
}

std::vector<std::string> BehaviourWorld::TakeTrace()
{
    std::vector<std::string> trace;
    trace.swap(BehaviourTest::Trace());
    return trace;
}
