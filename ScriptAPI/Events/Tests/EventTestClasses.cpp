#include "ScriptAPI/Events/Tests/EventTestClasses.h"

#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace EventTest
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}
std::vector<std::string> TakeTrace()
{
    std::vector<std::string> out;
    out.swap(Trace());
    return out;
}
} // namespace EventTest

namespace Game
{
using EventTest::Trace;

void TurretBase::Reload()
{
    Trace().push_back("Reload");
}
void TurretBase::Prime()
{
    Trace().push_back("Prime");
}
void Turret::Fire(int32_t shots)
{
    Trace().push_back("Fire(" + std::to_string(shots) + ")");
}
void Turret::Aim(float angle)
{
    Trace().push_back("Aim(" + std::to_string(angle) + ")");
}
void Turret::Say(Ref<System::String> text)
{
    Trace().push_back("Say(" + (text ? text->ToUTF8() : std::string("null")) + ")");
}
void Turret::Arm(bool on)
{
    Trace().push_back(on ? "Arm(true)" : "Arm(false)");
}
void Turret::OnlyInt(int32_t n)
{
    Trace().push_back("OnlyInt");
}
void Turret::OnlyFloat(float f)
{
    Trace().push_back("OnlyFloat");
}
void Turret::Equip(Ref<Turret> part)
{
    Trace().push_back(part.object() ? "Equip(part)" : "Equip(null)");
}
void Turret::Salute()
{
    Trace().push_back("Salute");
}
void Turret::Boom()
{
    Trace().push_back("Boom");
    scriptrt::Throw(System::InvalidOperationException::New());
}
void Turret::Keep(int32_t n)
{
    Trace().push_back("Keep(" + std::to_string(n) + ")");
}
void Alarm::Ring()
{
    Trace().push_back("Ring");
}
Ref<System::Collections::Generic::IEnumerator<int32_t>> Alarm::Chime(int32_t times)
{
    for (int32_t i = 0; i < times; ++i)
    {
        Trace().push_back("Chime(" + std::to_string(i) + ")");
        co_yield i;
    }
}
Ref<System::Collections::Generic::IEnumerator<int32_t>> Alarm::Start()
{
    Trace().push_back("Start body");
    co_yield 1;
}
void FireButton::Awake()
{
    if (onFire)
        onFire->AddListener(scriptrt::Bind<&FireButton::Logged>(this));
}
void FireButton::Logged(int32_t n)
{
    Trace().push_back("Logged(" + std::to_string(n) + ")");
}
void Listener::Hear(int32_t n)
{
    ++calls;
    Trace().push_back("Hear(" + std::to_string(n) + ")");
    if (source)
        source->RemoveListener(scriptrt::Bind<&Listener::Hear>(this));
}
void Listener::Ping()
{
    Trace().push_back("Ping()");
}
void Listener::Ping(float f)
{
    Trace().push_back("Ping(" + std::to_string(f) + ")");
}
void Listener::Nest(int32_t n)
{
    Trace().push_back("Nest(" + std::to_string(n) + ")");
    if (nested || !nestIn)
        return;
    nested = true;
    nestIn->AddListener(scriptrt::Bind<&Listener::Hear>(other));
    nestIn->Invoke(n + 1);
}
void Listener::HearNothing()
{
    ++calls;
    Trace().push_back("HearNothing");
}
} // namespace Game

SCRIPT_REFLECT(Game::TurretBase, "Game", SCRIPT_METHOD(Reload), SCRIPT_PRIVATE_METHOD(Prime));
SCRIPT_REFLECT(Game::Turret, "Game", SCRIPT_METHOD(Fire), SCRIPT_METHOD(Aim), SCRIPT_METHOD(Say), SCRIPT_METHOD(Arm),
               SCRIPT_METHOD(OnlyInt), SCRIPT_METHOD(OnlyFloat), SCRIPT_METHOD(Equip), SCRIPT_METHOD(Salute),
               SCRIPT_METHOD(Boom), SCRIPT_METHOD(Keep));
SCRIPT_REFLECT(Game::Alarm, "Game", SCRIPT_METHOD(Ring), SCRIPT_METHOD(Chime), SCRIPT_METHOD(Start));
SCRIPT_REFLECT(Game::IntEvent, "Game", SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::FireButton, "Game", SCRIPT_FIELD(onFire), SCRIPT_FIELD(onRing), SCRIPT_FIELD(onCount),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Logged));
SCRIPT_REFLECT(Game::EventHolder, "Game", SCRIPT_FIELD(onFire), SCRIPT_FIELD(more), SCRIPT_FIELD(after),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::Listener, "Game", SCRIPT_FIELD(calls), SCRIPT_FIELD(source), SCRIPT_FIELD(nestIn),
               SCRIPT_FIELD(other), SCRIPT_FIELD(nested), SCRIPT_METHOD(Hear), SCRIPT_METHOD(Nest),
               SCRIPT_METHOD(HearNothing), SCRIPT_METHOD_SIG(Ping, void()), SCRIPT_METHOD_SIG(Ping, void(float)));
SCRIPT_REFLECT(Former::Arguments, "Former", SCRIPT_FIELD(objectArgument), SCRIPT_FIELD(objectArgumentAssemblyTypeName),
               SCRIPT_FIELD(intArgument), SCRIPT_FIELD(floatArgument), SCRIPT_FIELD(stringArgument),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Former::Listener, "Former", SCRIPT_FIELD(instance), SCRIPT_FIELD(methodName), SCRIPT_FIELD(mode),
               SCRIPT_FIELD(arguments), SCRIPT_FIELD(enabled), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Former::Group, "Former", SCRIPT_FIELD(m_Listeners), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Former::Event, "Former", SCRIPT_FIELD(m_PersistentListeners), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Former::EnabledListener, "Former", SCRIPT_FIELD(instance), SCRIPT_FIELD(methodName), SCRIPT_FIELD(mode),
               SCRIPT_FIELD(m_Enabled), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Former::EnabledGroup, "Former", SCRIPT_FIELD(m_Listeners), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Former::EnabledEvent, "Former", SCRIPT_FIELD(m_PersistentListeners), SCRIPT_SERIALIZABLE);
