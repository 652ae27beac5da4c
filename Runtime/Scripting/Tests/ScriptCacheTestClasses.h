#pragma once
// Script classes of the tests' own image ("Assembly-CSharp.dll", namespace "CacheTest") that
// exercise the method cache: callbacks of every shape, messages with right and wrong parameters,
// unusable classes.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/StateMachineBehaviour.h"
#include "scriptrt/Array.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace CacheTest
{
using scriptrt::Ref;
using System::Collections::IEnumerator;

// Callbacks as a game writes them; Start is a coroutine.
class Sailor : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Sailor, QuellinEngine::CodeBehaviour);

public:
    void Awake() {}
    void Update() {}
    void LateUpdate() {}
    void OnDestroy() {}
    Ref<IEnumerator> Start();
    void OnApplicationPause(bool paused) {}
};

// Its own Update replaces the base's; FixedUpdate is new.
class Deckhand : public Sailor
{
    SCRIPT_CLASS(Deckhand, Sailor);

public:
    void Update() {}
    void FixedUpdate() {}
};

// A plain Start lands in both Start slots.
class Lookout : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Lookout, QuellinEngine::CodeBehaviour);

public:
    void Start() {}
    Ref<IEnumerator> Main();
};

class CoroutineUpdate : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CoroutineUpdate, QuellinEngine::CodeBehaviour);

public:
    Ref<IEnumerator> Update();
};

class ParameterUpdate : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ParameterUpdate, QuellinEngine::CodeBehaviour);

public:
    void Update(int32_t frame) {}
};

class Ledger : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(Ledger, QuellinEngine::ScriptableObject);

public:
    void OnEnable() {}
};

class Loose : public System::Object
{
    SCRIPT_CLASS(Loose, System::Object);
};

class AbstractHull : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AbstractHull, QuellinEngine::CodeBehaviour);

public:
    virtual void Sink() = 0;
};

class LegacyListener : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(LegacyListener, QuellinEngine::CodeBehaviour);

public:
    void OnLevelWasLoaded(int32_t level) {}
};

// Engine messages with parameters of the right and the wrong kind.
class WrongPause : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(WrongPause, QuellinEngine::CodeBehaviour);

public:
    void OnApplicationPause(int32_t paused) {}
};

class ObjectPause : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ObjectPause, QuellinEngine::CodeBehaviour);

public:
    void OnApplicationPause(Ref<System::Object> paused) {}
};

class QuitWithArgument : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(QuitWithArgument, QuellinEngine::CodeBehaviour);

public:
    void OnApplicationQuit(int32_t code) {}
};

class FocusTwice : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FocusTwice, QuellinEngine::CodeBehaviour);

public:
    void OnApplicationFocus(bool focus, bool again) {}
};

// Callbacks with fixed parameter lists.
class AudioFilter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AudioFilter, QuellinEngine::CodeBehaviour);

public:
    void OnAudioFilterRead(Ref<scriptrt::Array<float>> data, int32_t channels) {}
};

class IntegerAudioFilter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(IntegerAudioFilter, QuellinEngine::CodeBehaviour);

public:
    void OnAudioFilterRead(Ref<scriptrt::Array<int32_t>> data, int32_t channels) {}
};

class HalfRenderImage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HalfRenderImage, QuellinEngine::CodeBehaviour);

public:
    void OnRenderImage(Ref<System::Object> source) {}
};

// For a checker a test installs: (Sailor, Int32) and (Ledger, Int32).
class WideStateEnter : public QuellinEngine::StateMachineBehaviour
{
    SCRIPT_CLASS(WideStateEnter, QuellinEngine::StateMachineBehaviour);

public:
    void OnStateEnter(Ref<Sailor> who, int32_t layer) {}
};

class NarrowStateEnter : public QuellinEngine::StateMachineBehaviour
{
    SCRIPT_CLASS(NarrowStateEnter, QuellinEngine::StateMachineBehaviour);

public:
    void OnStateEnter(Ref<Ledger> who, int32_t layer) {}
};

class SharedState : public QuellinEngine::StateMachineBehaviour
{
    SCRIPT_CLASS(SharedState, QuellinEngine::StateMachineBehaviour);
};

// Two method names with one name hash (MurmurHash2A, seed 0xD00DD00D: 0x145966a4).
class Signals : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Signals, QuellinEngine::CodeBehaviour);

public:
    void Signal_vuwaa() {}
    void Signal_casea() {}
};

// [RPC] methods for the network view's hook.
class Radio : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Radio, QuellinEngine::CodeBehaviour);

public:
    void Hail() {}
    void Chatter() {}
    static void Broadcast() {}
};

class Ordered : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Ordered, QuellinEngine::CodeBehaviour);
};

// Receivers of messages a test defines: "OnProbeComponent" (Component), "OnProbeBehaviour"
// (Behaviour), "OnProbeCount" (int), "OnProbeData" (managed data), "OnProbeHidden" (not for scripts).
class ComponentProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ComponentProbe, QuellinEngine::CodeBehaviour);

public:
    void OnProbeComponent(Ref<QuellinEngine::Component> c) {}
    void OnProbeBehaviour(Ref<QuellinEngine::Component> c) {}
    void OnProbeCount(int32_t n) {}
    void OnProbeHidden() {}
};

class BehaviourProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BehaviourProbe, QuellinEngine::CodeBehaviour);

public:
    void OnProbeComponent(Ref<QuellinEngine::Behaviour> b) {}
    void OnProbeBehaviour(Ref<QuellinEngine::Behaviour> b) {}
    void OnProbeCount(float n) {}
};

class ObjectProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ObjectProbe, QuellinEngine::CodeBehaviour);

public:
    void OnProbeComponent(Ref<QuellinEngine::Object> o) {}
    void OnProbeData(Ref<System::String> s) {}
};

class StringProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(StringProbe, QuellinEngine::CodeBehaviour);

public:
    void OnProbeComponent(Ref<System::String> s) {}
};
} // namespace CacheTest
