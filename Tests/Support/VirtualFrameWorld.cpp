#include "Tests/Support/VirtualFrameWorld.h"

#include <set>
#include <vector>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

namespace
{
bool Playing()
{
    return true;
}

template<class T>
T* ProduceManager()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void VirtualFrameWorld::Start(bool withTagManager)
{
    if (withTagManager && !GetGlobalManager(ManagerContext::kTagManager))
    {
        tags = ProduceManager<TagManager>();
        SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    }
    SetMonotonicClock(&clock);
    time = ProduceManager<TimeManager>();
    time->ResetToDefaults();
    time->ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    calls = ProduceManager<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    SetWorldPlayingFunction(&Playing);
    time->Update();
    time->Update();
    while (time->StepFixedTime())
    {
    }
    PlayerLoop();
}

void VirtualFrameWorld::Stop()
{
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    Object::Destroy(calls);
    Object::Destroy(time);
    calls = nullptr;
    time = nullptr;
    SetWorldPlayingFunction(nullptr);
    ResetPlayerFrameState();
    SetMonotonicClock(nullptr);
    if (tags)
    {
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        Object::Destroy(tags);
        tags = nullptr;
    }
}

void VirtualFrameWorld::Frame(double seconds)
{
    clock.advanceBy(plat::Clock::secondsToTicks(seconds));
    PlayerLoop();
}

void VirtualFrameWorld::Run(double seconds, double step)
{
    for (double t = 0; t < seconds - 1e-9; t += step)
        Frame(step);
}

void ReplaceSceneAsSingleLoad()
{
    std::set<int32_t> survivors;
    GetRuntimeSceneManager()->CollectDontDestroyOnLoadObjects(survivors);
    std::vector<int32_t> flagged;
    for (int32_t instanceID : survivors)
        if (Object* object = Object::IDToPointer(instanceID); object != nullptr && (object->GetHideFlags() & 4u) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | 4u);
            flagged.push_back(instanceID);
        }
    DestroySceneObjects();
    for (int32_t instanceID : flagged)
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~4u);
    GetRuntimeSceneManager()->ActivateFirstScene();
}
