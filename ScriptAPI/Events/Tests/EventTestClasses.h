#pragma once
// Script classes of the persistent-event tests: listeners that record their calls in a trace.
#include <string>
#include <vector>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "scriptrt/Iterator.h"

namespace EventTest
{
std::vector<std::string>& Trace();
// The trace since the last call, which then starts empty.
std::vector<std::string> TakeTrace();
} // namespace EventTest

namespace Game
{
using scriptrt::Ref;

class TurretBase : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TurretBase, QuellinEngine::CodeBehaviour);

public:
    void Reload();

private:
    void Prime();
};

class Turret : public TurretBase
{
    SCRIPT_CLASS(Turret, TurretBase);

public:
    void Fire(int32_t shots);
    void Aim(float angle);
    void Say(Ref<System::String> text);
    void Arm(bool on);
    void OnlyInt(int32_t n);
    void OnlyFloat(float f);
    void Equip(Ref<Turret> part);
    static void Salute();
    void Boom();
    // Keeps the argument array it was called with.
    void Keep(int32_t n);
};

class Alarm : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Alarm, QuellinEngine::CodeBehaviour);

public:
    void Ring();
    // A typed iterator: runs as a coroutine when handed to StartCoroutine.
    Ref<System::Collections::Generic::IEnumerator<int32_t>> Chime(int32_t times);
    // Returns a typed enumerator, so the engine calls it as a plain method, not as a coroutine.
    Ref<System::Collections::Generic::IEnumerator<int32_t>> Start();
};

// A typed event as a non-generic class, the form a stored field takes.
class IntEvent : public QuellinEngine::Events::PersistentEvent1<int32_t>
{
    SCRIPT_CLASS(IntEvent, QuellinEngine::Events::PersistentEvent1<int32_t>);
};

// The end-to-end behaviour: two stored listeners and one added in Awake.
class FireButton : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FireButton, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Events::PersistentEvent1<int32_t>> onFire;
    Ref<QuellinEngine::Events::PersistentEvent> onRing;
    Ref<IntEvent> onCount;
    void Awake();
    void Logged(int32_t n);
};

// A serializable class holding typed events in the closed generic form, alone and in a list.
class EventHolder : public System::Object
{
    SCRIPT_CLASS(EventHolder, System::Object);

public:
    Ref<QuellinEngine::Events::PersistentEvent1<int32_t>> onFire;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::Events::PersistentEvent1<int32_t>>>> more;
    int32_t after; // a field after the events, read from where they end
};

// A plain script object listener (not an engine object).
class Listener : public System::Object
{
    SCRIPT_CLASS(Listener, System::Object);

public:
    int32_t calls;
    Ref<QuellinEngine::Events::PersistentEvent1<int32_t>> source; // set: Hear removes itself from it
    Ref<QuellinEngine::Events::PersistentEvent1<int32_t>> nestIn; // Nest adds `other` and invokes once more
    Ref<Listener> other;
    bool nested;
    void Hear(int32_t n);
    void Nest(int32_t n);
    void HearNothing();
    void Ping();
    void Ping(float f);
};
} // namespace Game

// The stored form of an event under its former field names, as older data holds it.
namespace Former
{
using scriptrt::Ref;

class Arguments : public System::Object
{
    SCRIPT_CLASS(Arguments, System::Object);

public:
    Ref<QuellinEngine::Object> objectArgument;
    Ref<System::String> objectArgumentAssemblyTypeName;
    int32_t intArgument;
    float floatArgument;
    Ref<System::String> stringArgument;
};

class Listener : public System::Object
{
    SCRIPT_CLASS(Listener, System::Object);

public:
    Ref<QuellinEngine::Object> instance;
    Ref<System::String> methodName;
    int32_t mode;
    Ref<Arguments> arguments;
    int32_t enabled;
};

class Group : public System::Object
{
    SCRIPT_CLASS(Group, System::Object);

public:
    Ref<System::Collections::Generic::List<Ref<Listener>>> m_Listeners;
};

class Event : public System::Object
{
    SCRIPT_CLASS(Event, System::Object);

public:
    Ref<Group> m_PersistentListeners;
};

// A later form: the call state as "m_Enabled", the second of its former names.
class EnabledListener : public System::Object
{
    SCRIPT_CLASS(EnabledListener, System::Object);

public:
    Ref<QuellinEngine::Object> instance;
    Ref<System::String> methodName;
    int32_t mode;
    int32_t m_Enabled;
};

class EnabledGroup : public System::Object
{
    SCRIPT_CLASS(EnabledGroup, System::Object);

public:
    Ref<System::Collections::Generic::List<Ref<EnabledListener>>> m_Listeners;
};

class EnabledEvent : public System::Object
{
    SCRIPT_CLASS(EnabledEvent, System::Object);

public:
    Ref<EnabledGroup> m_PersistentListeners;
};
} // namespace Former
