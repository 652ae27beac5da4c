#pragma once
// Fixtures of the player tests: the engine started with the classes the loop and the time manager
// need (PlayerTestSupport.cpp), a time manager in the table driven by a virtual clock, and a
// behaviour that records the update passes it is called by.

#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "Runtime/Player/TimeManager.h"

// A time manager at table index 7 (defaults, time reset at clock 0) over its own virtual clock.
class TimeRig
{
public:
    TimeRig();
    ~TimeRig();
    TimeRig(const TimeRig&) = delete;
    TimeRig& operator=(const TimeRig&) = delete;

    void Advance(double seconds);
    // Advances the clock, runs the frame update and the fixed-step loop; the steps it granted.
    int Frame(double seconds);
    // The two updates after a reset (kept time, then the nominal step) and the first fixed step,
    // at the current clock: afterwards the frame time follows the clock exactly, 0.02f ahead.
    void Prime();

    plat::Clock clock{plat::Clock::Kind::Virtual};
    TimeManager* time = nullptr;
};

// Records "update", "fixed" and "late" in `events` when the behaviour managers call it.
class LoopProbe : public Behaviour
{
    QUELLIN_OBJECT_CLASS(LoopProbe, Behaviour)
public:
    LoopProbe(MemLabelIdentifier label, ObjectCreationMode mode);
    void Update() override { events.push_back("update"); }
    void FixedUpdate() override { events.push_back("fixed"); }
    void LateUpdate() override { events.push_back("late"); }
    // Joins the three managers directly (no game object needed).
    void AddToManager() override;
    void RemoveFromManager() override;

    std::vector<std::string> events;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};
