#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"

#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/SharedBetweenAnimatorsAttribute.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptAPI/WaitForUnscaledSeconds.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace BehaviourTest
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

void Record(const std::string& entry)
{
    Trace().push_back(entry);
}

Faults& GetFaults()
{
    static Faults faults;
    return faults;
}

void ResetFaults()
{
    GetFaults() = Faults();
}

namespace
{
void Run(void (*action)())
{
    if (action != nullptr)
        action();
}
} // namespace

void Recorder::Awake()
{
    Record("Awake");
    Run(GetFaults().inAwake);
    if (GetFaults().throwInAwake)
        scriptrt::RaiseException("System", "InvalidOperationException", "awake failed");
}

void Recorder::OnEnable()
{
    Record("OnEnable");
}

void Recorder::Start()
{
    Record("Start");
    Run(GetFaults().inStart);
}

void Recorder::FixedUpdate()
{
    Record("FixedUpdate");
}

void Recorder::Update()
{
    ++updates;
    Record("Update");
    Run(GetFaults().inUpdate);
    if (GetFaults().throwInUpdate)
        scriptrt::RaiseException("System", "InvalidOperationException", "update failed");
}

void Recorder::LateUpdate()
{
    Record("LateUpdate");
}

void Recorder::OnDisable()
{
    Record("OnDisable");
    Run(GetFaults().inOnDisable);
}

void Recorder::OnDestroy()
{
    Record("OnDestroy");
    Run(GetFaults().inOnDestroy);
}

void Starter::Start()
{
    Record("Start");
}

void (*Target::s_Hook)() = nullptr;

void Target::TakeInt(int32_t value)
{
    Record("int:" + std::to_string(value));
}

void Target::TakeFloat(float value)
{
    Record("float:" + std::to_string(value));
}

void Target::TakeDouble(double value)
{
    Record("double:" + std::to_string(value));
}

void Target::TakeLong(int64_t value)
{
    Record("long:" + std::to_string(value));
}

void Target::TakeString(Ref<String> value)
{
    Record("string:" + (value ? value->ToUTF8() : std::string("null")));
}

void Target::TakeObject(Ref<System::Object> value)
{
    Record(std::string("object:") + (value ? "set" : "null"));
}

void Target::TakeTarget(Ref<Target> value)
{
    Record(std::string("target:") + (value ? "set" : "null"));
}

void Target::TakeTwo(int32_t a, int32_t b)
{
    Record("two:" + std::to_string(a + b));
}

void Target::NoArguments()
{
    Record("none");
    if (s_Hook != nullptr)
        s_Hook();
}

void Target::Ping()
{
    Record("ping");
}

void Target::OnControllerColliderHit(Ref<Target> hit)
{
    Record(std::string("hit:") + (hit ? "set" : "null"));
}

Ref<IEnumerator> Target::OnJointBreak(float force)
{
    Record("break:" + std::to_string(static_cast<int>(force)));
    co_yield nullptr;
    Record("break:done");
}

Ref<IEnumerator> Target::Ticks()
{
    Record("tick:0");
    co_yield nullptr;
    Record("tick:1");
    co_yield nullptr;
    Record("tick:2");
    co_yield nullptr;
    Record("tick:end");
}

Ref<IEnumerator> Target::Explode()
{
    Record("explode:0");
    co_yield nullptr;
    scriptrt::RaiseException("System", "InvalidOperationException", "coroutine failed");
    co_yield nullptr;
    Record("explode:never");
}

void Target::Thrower()
{
    scriptrt::RaiseException("System", "InvalidOperationException", "thrower");
}

Ref<QuellinEngine::Coroutine> Runner::s_Handle;

Ref<IEnumerator> Runner::Wait(float seconds)
{
    Record("wait:start");
    co_yield QuellinEngine::WaitForSeconds::New(seconds);
    Record("wait:done");
}

Ref<IEnumerator> Runner::WaitEndOfFrame()
{
    Record("eof:start");
    co_yield QuellinEngine::WaitForEndOfFrame::New();
    Record("eof:done");
}

Ref<IEnumerator> Runner::OneTick()
{
    Record("one:start");
    co_yield nullptr;
    Record("one:done");
}

Ref<IEnumerator> Runner::Await(Ref<String> label)
{
    co_yield s_Handle;
    Record("await:" + label->ToUTF8() + ":done");
}

Ref<IEnumerator> Runner::Chain(int32_t depth)
{
    if (depth > 0)
        co_yield Chain(depth - 1);
    else
        Record("chain:bottom");
    if (depth == 10000)
        Record("chain:top");
}

Ref<QuellinEngine::Coroutine> Runner::StartOneTick()
{
    return StartCoroutine(OneTick());
}

void Runner::StartTicksByName()
{
    StartCoroutine(String::FromUTF8("OneTick"));
}

Ref<System::Object> Runner::s_Wait;

Ref<IEnumerator> Runner::WaitUnscaled(float seconds)
{
    Record("unscaled:start");
    co_yield QuellinEngine::WaitForUnscaledSeconds::New(seconds);
    Record("unscaled:done");
}

Ref<IEnumerator> Runner::WaitMade()
{
    co_yield s_Wait;
    Record("made:done");
}

Ref<IEnumerator> Runner::WaitGate()
{
    co_yield Gate::New();
    Record("gate:done");
}

bool Gate::s_Open = false;
int32_t Gate::s_Polls = 0;

bool Gate::get_keepWaiting()
{
    ++s_Polls;
    return !s_Open;
}

std::vector<float> TimeProbe::s_FixedTimes;
std::vector<float> TimeProbe::s_FrameTimes;

void TimeProbe::FixedUpdate()
{
    s_FixedTimes.push_back(QuellinEngine::Time::get_time());
}

void TimeProbe::Update()
{
    s_FrameTimes.push_back(QuellinEngine::Time::get_time());
}

void (*AwakeProbe::s_OnAwake)(System::Object* self) = nullptr;

void AwakeProbe::Awake()
{
    if (s_OnAwake != nullptr)
        s_OnAwake(this);
}

void FaultyConstructor::ctor()
{
    value = 9;
    scriptrt::RaiseException("System", "InvalidOperationException", "constructor failed");
}
void (*Journal::s_InOnDisable)() = nullptr;

void Journal::Awake()
{
    Record("journal:Awake");
}

void Journal::OnEnable()
{
    Record("journal:OnEnable");
}

void Journal::OnDisable()
{
    Record("journal:OnDisable");
    if (s_InOnDisable != nullptr)
        s_InOnDisable();
}

void Journal::OnDestroy()
{
    Record("journal:OnDestroy");
}

void Journal::Reset()
{
    Record("journal:Reset");
}

void Journal::Note(int32_t page)
{
    Record("journal:Note:" + std::to_string(page));
}

void Machine::Awake()
{
    Record("machine:Awake");
}

void Machine::OnEnable()
{
    Record("machine:OnEnable");
}

void Machine::OnDisable()
{
    Record("machine:OnDisable");
}
} // namespace BehaviourTest

namespace Game
{
using BehaviourTest::Record;

void Turret::Awake()
{
    Record("Awake");
}

void Turret::OnEnable()
{
    Record("OnEnable");
}

Ref<System::Collections::IEnumerator> Turret::Start()
{
    Record("Start");
    InvokeRepeating(String::FromUTF8("Fire"), 0.1f, 0.2f);
    for (;;)
    {
        co_yield QuellinEngine::WaitForSeconds::New(0.5f);
        Record("Waited");
        Fire();
    }
}

void Turret::FixedUpdate()
{
    Record("FixedUpdate");
}

void Turret::Update()
{
    Record("Update");
}

void Turret::LateUpdate()
{
    Record("LateUpdate");
}

void Turret::OnDisable()
{
    Record("OnDisable");
}

void Turret::OnDestroy()
{
    Record("OnDestroy");
}

void Turret::Fire()
{
    Record("Fire");
}
} // namespace Game

SCRIPT_REFLECT(BehaviourTest::Recorder, "BehaviourTest", SCRIPT_FIELD(updates), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(Start), SCRIPT_METHOD(FixedUpdate), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(LateUpdate), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(BehaviourTest::Starter, "BehaviourTest", SCRIPT_METHOD(Start));
SCRIPT_REFLECT(BehaviourTest::Target, "BehaviourTest", SCRIPT_METHOD(TakeInt), SCRIPT_METHOD(TakeFloat),
               SCRIPT_METHOD(TakeDouble), SCRIPT_METHOD(TakeLong), SCRIPT_METHOD(TakeString), SCRIPT_METHOD(TakeObject),
               SCRIPT_METHOD(TakeTarget), SCRIPT_METHOD(TakeTwo), SCRIPT_METHOD(NoArguments), SCRIPT_METHOD(Ping),
               SCRIPT_METHOD(OnControllerColliderHit), SCRIPT_METHOD(OnJointBreak), SCRIPT_METHOD(Ticks),
               SCRIPT_METHOD(Explode), SCRIPT_METHOD(Thrower));
SCRIPT_REFLECT(BehaviourTest::Runner, "BehaviourTest", SCRIPT_METHOD(Wait), SCRIPT_METHOD(WaitEndOfFrame),
               SCRIPT_METHOD(OneTick), SCRIPT_METHOD(Await), SCRIPT_METHOD(Chain), SCRIPT_METHOD(StartOneTick),
               SCRIPT_METHOD(StartTicksByName), SCRIPT_METHOD(WaitUnscaled), SCRIPT_METHOD(WaitMade),
               SCRIPT_METHOD(WaitGate));
SCRIPT_REFLECT(BehaviourTest::Gate, "BehaviourTest", SCRIPT_PROPERTY(keepWaiting));
SCRIPT_REFLECT(BehaviourTest::TimeProbe, "BehaviourTest", SCRIPT_METHOD(FixedUpdate), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(BehaviourTest::Bumper, "BehaviourTest", SCRIPT_METHOD(OnCollisionEnter), SCRIPT_METHOD(OnTriggerStay));
SCRIPT_REFLECT(BehaviourTest::Grinder, "BehaviourTest", SCRIPT_METHOD(OnCollisionStay),
               SCRIPT_METHOD(OnWillRenderObject), SCRIPT_METHOD(OnAnimatorIK));
SCRIPT_REFLECT(BehaviourTest::Skimmer, "BehaviourTest", SCRIPT_METHOD(OnCollisionExit), SCRIPT_METHOD(OnAnimatorMove),
               SCRIPT_METHOD(OnCollisionExit2D));
SCRIPT_REFLECT(BehaviourTest::AbstractTurret, "BehaviourTest");
SCRIPT_REFLECT(BehaviourTest::Linked, "BehaviourTest", SCRIPT_FIELD(tag), SCRIPT_FIELD(peer), SCRIPT_FIELD(crew));
SCRIPT_REFLECT(BehaviourTest::FaultyConstructor, "BehaviourTest", SCRIPT_FIELD(value));
SCRIPT_REFLECT(BehaviourTest::Settings, "BehaviourTest", SCRIPT_FIELD(level));
SCRIPT_REFLECT(BehaviourTest::Journal, "BehaviourTest", SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(Reset), SCRIPT_METHOD(Note));
SCRIPT_REFLECT(BehaviourTest::JournalCopy, "BehaviourTest");
SCRIPT_REFLECT(BehaviourTest::Machine, "BehaviourTest", SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable));
SCRIPT_REFLECT(BehaviourTest::SharedMachine, "BehaviourTest",
               SCRIPT_ATTR(QuellinEngine::SharedBetweenAnimatorsAttribute));
SCRIPT_REFLECT(BehaviourTest::AwakeProbe, "BehaviourTest", SCRIPT_METHOD(Awake));
SCRIPT_REFLECT(BehaviourTest::AwakeProbeEarly, "BehaviourTest");
SCRIPT_REFLECT(BehaviourTest::AwakeProbeLate, "BehaviourTest");
SCRIPT_REFLECT(Game::Mount, "Game", SCRIPT_FIELD(slot), SCRIPT_FIELD(maker), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::TurretV1, "Game", SCRIPT_FIELD(legacy), SCRIPT_FIELD(reach), SCRIPT_FIELD(label),
               SCRIPT_FIELD(ammo), SCRIPT_FIELD(mount), SCRIPT_FIELD(target));
SCRIPT_REFLECT(Game::TurretV0, "Game", SCRIPT_FIELD(reach), SCRIPT_FIELD(legacy), SCRIPT_FIELD(label));
SCRIPT_REFLECT(Game::Turret, "Game",
               SCRIPT_FIELD(range, SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "reach"_s)),
               SCRIPT_FIELD(label), SCRIPT_FIELD(ammo), SCRIPT_FIELD(mount), SCRIPT_FIELD(target), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(Start), SCRIPT_METHOD(FixedUpdate), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(LateUpdate), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(Fire));
