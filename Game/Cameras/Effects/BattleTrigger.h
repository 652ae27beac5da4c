#pragma once
// Battle triggers: the pieces scripted battle scenes are built from. A BattleTrigger waits for the
// battle manager's counters (`objectiveCounters`, text to int): `armKey` reaching `armThreshold`
// arms it, `fireKey` reaching `fireThreshold` fires it. Firing executes it at once or `delay`
// seconds (scaled) later: it writes a log line, enters `resultKey` into the counters with 1 and
// tells every trigger to look again (the trigger event of the event messenger), broadcasts
// `eventName` with `resultKey` as its text argument and shows `hudMessage` in the battle views'
// message window. So triggers chain: one's result key is the next one's fire key.
//
//     Ref<BattleTrigger> first = zone->AddComponent<ZoneBattleTrigger>();   // fires on any unit
//     first->resultKey = "channel"_s;
//     Ref<BattleTrigger> next = holder->AddComponent<BattleTrigger>();
//     next->fireKey = "channel"_s; next->hudMessage = "The channel is open"_s; next->delay = 1.5f;
//
// A trigger fires at most once. A result key already in the counters (two triggers sharing one)
// keeps its value; one warning names it and the broadcasts still go out. ZoneBattleTrigger fires
// when battle units enter its trigger volume: any unit, or, with `requiredObjects`, once all of
// them (null entries do not count) have entered, in any order. Main thread only.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class BattleTrigger : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleTrigger, QuellinEngine::CodeBehaviour);

public:
    // ---- Scene settings ----
    bool notifyHudOnStart; // the HUD's start hook, which does nothing in this game
    bool armed;            // default true
    Ref<System::String> eventName;
    Ref<System::String> hudMessage;
    Ref<System::String> armKey;
    float armThreshold; // default 1
    Ref<System::String> fireKey;
    float fireThreshold; // default 1
    Ref<System::String> resultKey;
    float delay; // seconds from firing to execution; 0 executes at once
    bool focusOnFire;
    Ref<QuellinEngine::Transform> focusTarget;
    // ---- State ----
    bool fired;
    // The listener registered while enabled, kept so that the same one is removed.
    Ref<System::Delegate> listener;

    void ctor();
    virtual void Start();
    void OnEnable();
    void OnDisable();
    // The condition check, run at every broadcast of the trigger event.
    virtual void OnCountersChanged();
    virtual void Arm();
    void Disarm();
    virtual void Fire();
    void Execute();
    // The HUD's focus hook, which does nothing in this game.
    void Focus();

protected:
    // The counter `key` as a float; false when the key is empty, absent or there is no battle.
    static bool ReadCounter(const Ref<System::String>& key, float& value);
};

class ZoneBattleTrigger : public BattleTrigger
{
    SCRIPT_CLASS(ZoneBattleTrigger, BattleTrigger);

public:
    Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> requiredObjects; // empty or none: any unit
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::Transform>>> entered;
    bool nullEntriesReported;

    void Start() override;
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);
};

// Marks a place in a scripted scene; it has no state and its one message does nothing.
class TriggerPlaceholder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TriggerPlaceholder, QuellinEngine::CodeBehaviour);

public:
    void Start() {}
};
} // namespace Game
