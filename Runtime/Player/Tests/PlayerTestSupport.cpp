#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Tests/Support/EngineTestEnvironment.h"

IMPLEMENT_OBJECT_CLASS(LoopProbe, 990001, "")

LoopProbe::LoopProbe(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
{
}

void LoopProbe::AddToManager()
{
    GetBehaviourManager().AppendBehaviour(m_UpdateNode, 0);
    GetFixedBehaviourManager().AppendBehaviour(m_FixedNode, 0);
    GetLateBehaviourManager().AppendBehaviour(m_LateNode, 0);
}

void LoopProbe::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedNode.RemoveFromList();
    m_LateNode.RemoveFromList();
}

TimeRig::TimeRig()
{
    SetMonotonicClock(&clock);
    time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->ResetToDefaults();
    time->ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
}

TimeRig::~TimeRig()
{
    Object::Destroy(time); // also leaves the table
    SetMonotonicClock(nullptr);
}

void TimeRig::Advance(double seconds)
{
    clock.advanceBy(plat::Clock::secondsToTicks(seconds));
}

int TimeRig::Frame(double seconds)
{
    Advance(seconds);
    time->Update();
    int steps = 0;
    while (time->StepFixedTime())
        ++steps;
    return steps;
}

void TimeRig::Prime()
{
    time->Update();
    time->Update();
    while (time->StepFixedTime())
    {
    }
}

namespace
{
void RegisterPlayerTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_Component();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_DelayedCallManager();
    RegisterClass_TimeManager();
    RegisterClass_InputManager();
    RegisterClass_PlayerSettings();
    RegisterClass_LoopProbe();
    // Cameras: the displays' entry points find them by type.
    RegisterClass_Camera();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.classRegistrations = {&RegisterPlayerTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
