#include "Game/BattleUnits/Aircraft.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Mathf;
using QuellinEngine::Quaternion;
using QuellinEngine::Time;
using QuellinEngine::Vector3;

namespace
{
// The name the delayed pause is scheduled under (a method of PauseParticlesAfterDelay).
Ref<System::String> PauseMethod()
{
    static const Ref<System::String> kept = "PauseParticles"_s;
    return kept;
}

// Shows or hides what the player sees of a model: its object when it is a child of the aircraft,
// else its renderers (hiding the aircraft's own object would switch the aircraft off).
void ShowModel(Aircraft& aircraft, bool shown)
{
    Ref<QuellinEngine::Transform> model = aircraft.model;
    if (model == nullptr)
        return;
    if (model->get_gameObject().object() != aircraft.get_gameObject().object())
    {
        model->get_gameObject()->SetActive(shown);
        return;
    }
    Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> renderers =
        model->GetComponentsInChildren<QuellinEngine::Renderer>(true);
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
        (*renderers)[i]->set_enabled(shown);
}
} // namespace

// ---- Aircraft ----

void Aircraft::Awake()
{
    if (model == nullptr)
        model = get_transform();
}

void Aircraft::OnEnable()
{
    if (launchOnEnable)
        Launch();
}

void Aircraft::LateUpdate()
{
    if (!flying || model == nullptr)
        return;
    const Vector3 position = model->get_position();
    const float dt = Time::get_deltaTime();
    if (measured && dt > 0.0f)
        velocity = (position - lastPosition) / dt;
    lastPosition = position;
    measured = true;
}

void Aircraft::set_RollAngle(float degrees)
{
    rollAngle = degrees;
    if (model != nullptr)
        model->set_localRotation(Quaternion::Euler(0.0f, 0.0f, degrees));
}

void Aircraft::Launch()
{
    if (model == nullptr)
        model = get_transform();
    // Only a model this component hid is shown again: the strike controller keeps its own looks.
    if (!flying && model != nullptr && hidden)
        ShowModel(*this, true);
    hidden = false;
    flying = true;
    measured = false;
    velocity = Vector3{};
}

void Aircraft::Stop(bool destroyed)
{
    flying = false;
    measured = false;
    if (destroyed)
    {
        ShowModel(*this, false);
        hidden = true;
    }
    if (Ref<AircraftStateHandler> handlers = StateChanged)
        handlers->Invoke(Ref<System::Object>(this),
                         AircraftStateEventArgs::New(destroyed, velocity.x, velocity.y, velocity.z, rollAngle));
}

void Aircraft::add_StateChanged(Ref<AircraftStateHandler> handler)
{
    scriptrt::EventAdd(StateChanged, handler);
}

void Aircraft::remove_StateChanged(Ref<AircraftStateHandler> handler)
{
    scriptrt::EventRemove(StateChanged, handler);
}

// ---- AircraftFallEffect ----

void AircraftFallEffect::Awake()
{
    aircraft = GetComponent<Aircraft>();
    if (aircraft == nullptr)
    {
        // Every later frame would ask a missing aircraft whether it flies.
        QuellinEngine::Debug::LogError("An aircraft fall effect needs an aircraft on its object; it stays idle"_s,
                                       get_gameObject());
        return;
    }
    aircraft->add_StateChanged(scriptrt::Bind<&AircraftFallEffect::OnAircraftState>(this));
}

void AircraftFallEffect::OnDestroy()
{
    if (aircraft != nullptr)
        aircraft->remove_StateChanged(scriptrt::Bind<&AircraftFallEffect::OnAircraftState>(this));
}

void AircraftFallEffect::OnAircraftState(Ref<System::Object> sender, Ref<AircraftStateEventArgs> args)
{
    if (args == nullptr || args->destroyed != 0)
        return;
    roll = args->angle;
    velocity = args->velocity;
    falling = true;
    spin = 0.0f;
}

void AircraftFallEffect::Update()
{
    if (aircraft == nullptr)
        return;
    if (falling)
    {
        if (aircraft->get_IsFlying())
            falling = false;
        else
            FallStep(Time::get_deltaTime());
        return;
    }
    if (QuellinEngine::Input::GetKeyDown(QuellinEngine::KeyCode::Space) && aircraft->get_IsFlying())
        falling = true;
}

void AircraftFallEffect::FallStep(float dt)
{
    velocity = velocity - (Vector3::get_up() * gravity + velocity * drag) * dt;
    Ref<QuellinEngine::Transform> model = aircraft == nullptr ? nullptr : aircraft->get_Model();
    spin = Mathf::Clamp(spin + dt * spinAcceleration, -kMaxSpin, kMaxSpin);
    roll += dt * spin;
    if (model == nullptr)
        return;
    model->set_position(model->get_position() + velocity * dt);
    // A look rotation along a zero vector has no direction: the model keeps its rotation then.
    if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f)
        return;
    model->set_rotation(Quaternion::LookRotation(velocity, Vector3::get_up()) * Quaternion::Euler(0.0f, 0.0f, roll));
}

// ---- AircraftRollTest ----

void AircraftRollTest::Awake()
{
    aircraft = GetComponent<Aircraft>();
}

void AircraftRollTest::Update()
{
    if (aircraft == nullptr)
        return;
    if (rolling)
        RollStep(Time::get_deltaTime());
    else if (QuellinEngine::Input::GetKeyDown(QuellinEngine::KeyCode::B) && aircraft->get_IsFlying())
    {
        progress = 0.0f;
        rolling = true;
    }
}

void AircraftRollTest::RollStep(float dt)
{
    progress += dt * speed;
    aircraft->set_RollAngle(Mathf::Lerp(0.0f, 360.0f, Mathf::Clamp01(progress)));
    if (progress >= 1.0f)
    {
        rolling = false;
        aircraft->set_RollAngle(0.0f);
    }
}

// ---- AircraftKeyTest ----

void AircraftKeyTest::Start()
{
    aircraft = GetComponent<Aircraft>();
    canStop = GetComponent<AircraftFallEffect>() != nullptr;
}

void AircraftKeyTest::Update()
{
    if (QuellinEngine::Input::GetKeyDown(QuellinEngine::KeyCode::Space))
        Toggle();
}

void AircraftKeyTest::Toggle()
{
    if (aircraft == nullptr)
        return;
    if (aircraft->get_IsFlying())
    {
        if (canStop)
            aircraft->Stop(false);
    }
    else
    {
        aircraft->Launch();
    }
}

// ---- PauseParticlesAfterDelay ----

void PauseParticlesAfterDelay::Start()
{
    Invoke(PauseMethod(), delay);
}

void PauseParticlesAfterDelay::PauseParticles()
{
    if (Ref<QuellinEngine::ParticleSystem> system = GetComponent<QuellinEngine::ParticleSystem>())
        system->Pause(true);
}
} // namespace Game

SCRIPT_REFLECT(Game::AircraftStateEventArgs, "Game", SCRIPT_FIELD(velocity), SCRIPT_FIELD(angle),
               SCRIPT_FIELD(destroyed), SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(Destroyed));
SCRIPT_REFLECT(Game::Aircraft, "Game", SCRIPT_FIELD(model), SCRIPT_FIELD(launchOnEnable), SCRIPT_FIELD(flying),
               SCRIPT_FIELD(rollAngle), SCRIPT_FIELD(velocity), SCRIPT_FIELD(lastPosition), SCRIPT_FIELD(measured),
               SCRIPT_FIELD(hidden), SCRIPT_FIELD(StateChanged), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(LateUpdate), SCRIPT_PROPERTY(IsFlying),
               SCRIPT_PROPERTY(RollAngle), SCRIPT_PROPERTY(Model), SCRIPT_PROPERTY(Velocity), SCRIPT_METHOD(Launch),
               SCRIPT_METHOD(Stop), SCRIPT_METHOD(add_StateChanged), SCRIPT_METHOD(remove_StateChanged));
SCRIPT_REFLECT(Game::AircraftFallEffect, "Game", SCRIPT_FIELD(gravity), SCRIPT_FIELD(drag),
               SCRIPT_FIELD(spinAcceleration), SCRIPT_FIELD(aircraft), SCRIPT_FIELD(falling), SCRIPT_FIELD(velocity),
               SCRIPT_FIELD(roll), SCRIPT_FIELD(spin), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnAircraftState), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(FallStep));
SCRIPT_REFLECT(Game::AircraftRollTest, "Game", SCRIPT_FIELD(speed), SCRIPT_FIELD(aircraft), SCRIPT_FIELD(progress),
               SCRIPT_FIELD(rolling), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(RollStep));
SCRIPT_REFLECT(Game::AircraftKeyTest, "Game", SCRIPT_FIELD(aircraft), SCRIPT_FIELD(canStop), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(Toggle));
SCRIPT_REFLECT(Game::PauseParticlesAfterDelay, "Game", SCRIPT_FIELD(delay), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(PauseParticles));
