#pragma once
// Script classes of the script behaviour tests (image "Assembly-CSharp.dll"): Game.Turret, the
// behaviour of the end-to-end run, and in namespace "BehaviourTest" a recorder of every engine
// callback whose faults a test switches on, plus classes the binding refuses. Callbacks append
// "<name>" or "<name>:<label>" to the shared trace.
#include <cstdint>
#include <string>
#include <vector>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Coroutine.h"
#include "ScriptAPI/CustomWaitCondition.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/StateMachineBehaviour.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace BehaviourTest
{
using scriptrt::Ref;
using System::String;
using System::Collections::IEnumerator;

// What the callbacks did, in order.
std::vector<std::string>& Trace();
void Record(const std::string& entry);

// Switches the recorder's faults and actions; Reset() turns every one off.
struct Faults
{
    bool throwInAwake = false;
    bool throwInUpdate = false;
    bool disableInAwake = false;
    // Called from the named callback (native code: destroys, disables ...).
    void (*inAwake)() = nullptr;
    void (*inUpdate)() = nullptr;
    void (*inOnDisable)() = nullptr;
    void (*inOnDestroy)() = nullptr;
    void (*inStart)() = nullptr;
};
Faults& GetFaults();
void ResetFaults();

// Records every callback it has.
class Recorder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Recorder, QuellinEngine::CodeBehaviour);

public:
    int32_t updates;
    void Awake();
    void OnEnable();
    void Start();
    void FixedUpdate();
    void Update();
    void LateUpdate();
    void OnDisable();
    void OnDestroy();
};

// Only Start, no frame callbacks.
class Starter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Starter, QuellinEngine::CodeBehaviour);

public:
    void Start();
};

// Methods called by name: the argument conversions and coroutines.
class Target : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Target, QuellinEngine::CodeBehaviour);

public:
    void TakeInt(int32_t value);
    void TakeFloat(float value);
    void TakeDouble(double value);
    void TakeLong(int64_t value);
    void TakeString(Ref<String> value);
    void TakeObject(Ref<System::Object> value);
    void TakeTarget(Ref<Target> value);
    void TakeTwo(int32_t a, int32_t b);
    void NoArguments();
    void Ping();
    // Engine messages: an object argument, and one that starts a coroutine.
    void OnControllerColliderHit(Ref<Target> hit);
    Ref<IEnumerator> OnJointBreak(float force);
    Ref<IEnumerator> Ticks(); // yields null three times
    Ref<IEnumerator> Explode();
    void Thrower();

    static void (*s_Hook)();
};

// Coroutines of every kind of wait; each records "<name>:<step>".
class Runner : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Runner, QuellinEngine::CodeBehaviour);

public:
    Ref<IEnumerator> Wait(float seconds);
    Ref<IEnumerator> WaitEndOfFrame();
    Ref<IEnumerator> OneTick();
    // Waits for s_Handle (a QuellinEngine.Coroutine) and records "await:<label>:done".
    Ref<IEnumerator> Await(Ref<String> label);
    // Nests `depth` enumerators; the innermost records "chain:bottom", the outermost "chain:top".
    Ref<IEnumerator> Chain(int32_t depth);
    // Starts its coroutines through the script API.
    Ref<QuellinEngine::Coroutine> StartOneTick();
    void StartTicksByName();
    // Waits for WaitForUnscaledSeconds(seconds) made at the yield: "unscaled:start", "unscaled:done".
    Ref<IEnumerator> WaitUnscaled(float seconds);
    // Yields s_Wait (made by the test, maybe long before): "made:done".
    Ref<IEnumerator> WaitMade();
    // Waits for a Gate: "gate:done".
    Ref<IEnumerator> WaitGate();

    static Ref<QuellinEngine::Coroutine> s_Handle;
    static Ref<System::Object> s_Wait;
};

// A wait defined in script: keeps waiting until s_Open; counts how often it was asked.
class Gate : public QuellinEngine::CustomWaitCondition
{
    SCRIPT_CLASS(Gate, QuellinEngine::CustomWaitCondition);

public:
    bool get_keepWaiting() override;

    static bool s_Open;
    static int32_t s_Polls;
};

// Records Time.time in FixedUpdate and Update.
class TimeProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TimeProbe, QuellinEngine::CodeBehaviour);

public:
    void FixedUpdate();
    void Update();

    static std::vector<float> s_FixedTimes;
    static std::vector<float> s_FrameTimes;
};

// Listeners to engine messages a game object's supported-message mask tells about, each a
// different few (parameterless, as scripts may write them); they do nothing.
class Bumper : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Bumper, QuellinEngine::CodeBehaviour);

public:
    void OnCollisionEnter() {}
    void OnTriggerStay() {}
};

class Grinder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Grinder, QuellinEngine::CodeBehaviour);

public:
    void OnCollisionStay() {}
    void OnWillRenderObject() {}
    void OnAnimatorIK() {}
};

class Skimmer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Skimmer, QuellinEngine::CodeBehaviour);

public:
    void OnCollisionExit() {}
    void OnAnimatorMove() {}
    void OnCollisionExit2D() {}
};

// A class that can never be instantiated.
class AbstractTurret : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AbstractTurret, QuellinEngine::CodeBehaviour);

public:
    virtual void Aim() = 0;
};

// Names behaviours of its own class: one and an array of them (references among behaviours of
// one load, stored in any order).
class Linked : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Linked, QuellinEngine::CodeBehaviour);

public:
    int32_t tag;
    Ref<Linked> peer;
    Ref<scriptrt::Array<Ref<Linked>>> crew;
};

// Its constructor throws.
class FaultyConstructor : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FaultyConstructor, QuellinEngine::CodeBehaviour);

public:
    int32_t value;
    void ctor();
};

class Settings : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(Settings, QuellinEngine::ScriptableObject);

public:
    int32_t level;
};

// A scriptable object recording "journal:<callback>"; s_InOnDisable runs in its OnDisable.
class Journal : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(Journal, QuellinEngine::ScriptableObject);

public:
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void Reset();
    void Note(int32_t page); // has a parameter: not a method CallByName calls

    static void (*s_InOnDisable)();
};
// Finds Journal's methods in its base.
class JournalCopy : public Journal
{
    SCRIPT_CLASS(JournalCopy, Journal);
};

// State machine behaviours recording "machine:<callback>"; the second is shared between animators.
class Machine : public QuellinEngine::StateMachineBehaviour
{
    SCRIPT_CLASS(Machine, QuellinEngine::StateMachineBehaviour);

public:
    void Awake();
    void OnEnable();
    void OnDisable();
};
class SharedMachine : public Machine
{
    SCRIPT_CLASS(SharedMachine, Machine);
};

// Scriptable objects get Awake when loaded; three classes, so three execution orders.
class AwakeProbe : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(AwakeProbe, QuellinEngine::ScriptableObject);

public:
    void Awake();
    static void (*s_OnAwake)(System::Object* self);
};
class AwakeProbeEarly : public AwakeProbe
{
    SCRIPT_CLASS(AwakeProbeEarly, AwakeProbe);
};
class AwakeProbeLate : public AwakeProbe
{
    SCRIPT_CLASS(AwakeProbeLate, AwakeProbe);
};
} // namespace BehaviourTest

namespace Game
{
using scriptrt::Ref;
using System::String;

// The turret's mount: a serializable class stored inside the turret.
class Mount : public System::Object
{
    SCRIPT_CLASS(Mount, System::Object);

public:
    int32_t slot;
    Ref<String> maker;
};

// Start: fires every 0.2 s from 0.1 s (Invoke), and its coroutine fires every 0.5 s after Start,
// recording "Waited" before each.
class Turret : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Turret, QuellinEngine::CodeBehaviour);

public:
    float range;
    Ref<String> label;
    Ref<System::Collections::Generic::List<int32_t>> ammo;
    Ref<Mount> mount;
    Ref<QuellinEngine::Component> target;

    void Awake();
    void OnEnable();
    Ref<System::Collections::IEnumerator> Start();
    void FixedUpdate();
    void Update();
    void LateUpdate();
    void OnDisable();
    void OnDestroy();
    void Fire();
};

// Earlier layouts of Game.Turret, for files written before it changed: "range" was "reach"
// ([FormerlySerializedAs] on Turret.range). V1 holds every field of today and one since removed;
// V0 lacks the list, the mount and the target.
class TurretV1 : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TurretV1, QuellinEngine::CodeBehaviour);

public:
    int32_t legacy;
    float reach;
    Ref<String> label;
    Ref<System::Collections::Generic::List<int32_t>> ammo;
    Ref<Mount> mount;
    Ref<QuellinEngine::Component> target;
};

class TurretV0 : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TurretV0, QuellinEngine::CodeBehaviour);

public:
    float reach;
    int32_t legacy;
    Ref<String> label;
};
} // namespace Game
