#include "Game/TerrainGenerator/SceneBehaviours.h"

#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ParticleAutoDestroy, "Game.ScriptAssembly", SCRIPT_FIELD(particles),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::ProjectileMover, "Game.ScriptAssembly", SCRIPT_FIELD(speed), SCRIPT_FIELD(range),
               SCRIPT_FIELD(effectPrefab), SCRIPT_FIELD(travelled), SCRIPT_METHOD(Update), SCRIPT_METHOD(Explode),
               SCRIPT_METHOD(Main));
SCRIPT_REFLECT(Game::ScriptAssembly::KeyboardFlyController, "Game.ScriptAssembly", SCRIPT_FIELD(forwardSpeed),
               SCRIPT_FIELD(maxForward), SCRIPT_FIELD(sideSpeed), SCRIPT_FIELD(maxSide), SCRIPT_FIELD(verticalSpeed),
               SCRIPT_FIELD(maxVertical), SCRIPT_FIELD(turnSpeed), SCRIPT_FIELD(maxTurn), SCRIPT_FIELD(verticalStep),
               SCRIPT_FIELD(forwardStep), SCRIPT_FIELD(sideStep), SCRIPT_FIELD(turnStep), SCRIPT_FIELD(spareStep),
               SCRIPT_FIELD(forwardKeyTime), SCRIPT_FIELD(sideKeyTime), SCRIPT_FIELD(verticalKeyTime),
               SCRIPT_FIELD(turnKeyTime), SCRIPT_FIELD(moving), SCRIPT_FIELD(brakeMode), SCRIPT_FIELD(settingA),
               SCRIPT_FIELD(settingB), SCRIPT_FIELD(yaw), SCRIPT_FIELD(roll), SCRIPT_FIELD(pitch), SCRIPT_FIELD(limitA),
               SCRIPT_FIELD(limitB), SCRIPT_FIELD(lastPosition), SCRIPT_FIELD(speedKmh), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(MeasureSpeed), SCRIPT_METHOD(ResetKeyTimers),
               SCRIPT_METHOD(ResetTurnTimer), SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::Input;
using QuellinEngine::Mathf;
using QuellinEngine::Time;

// ---- ParticleAutoDestroy ----

void ParticleAutoDestroy::Start()
{
    particles = get_gameObject()->GetComponent<QuellinEngine::ParticleSystem>();
}

void ParticleAutoDestroy::Update()
{
    if (particles->get_isStopped())
        QuellinEngine::Object::Destroy(get_gameObject());
}

void ParticleAutoDestroy::Main()
{
}

// ---- ProjectileMover ----

void ProjectileMover::Update()
{
    const float dt = Time::get_deltaTime();
    get_transform()->Translate(Vector3(0, 0, 1) * dt * speed);
    travelled += dt * speed;
    if (travelled >= range)
        Explode();
}

void ProjectileMover::Explode()
{
    Ref<Transform> t = get_transform();
    if (effectPrefab)
        QuellinEngine::Object::Instantiate<QuellinEngine::Object>(effectPrefab, t->get_position(), t->get_rotation());
    QuellinEngine::Object::Destroy(get_gameObject());
}

void ProjectileMover::Main()
{
}

// ---- KeyboardFlyController ----

namespace
{
// Raises `speed` by `step` while below `limit`; true when it did.
bool Raise(float& speed, float step, float limit)
{
    if (speed >= limit)
        return false;
    speed += step;
    return true;
}

bool Lower(float& speed, float step, float limit)
{
    if (speed <= -limit)
        return false;
    speed -= step;
    return true;
}

// Half a step toward 0 when no key acted after `keyTime` (or when forced), never past 0.
void HalfStepFriction(float& speed, float step, bool released, bool forced)
{
    if ((speed > 0 && released) || forced)
    {
        speed -= step / 2;
        if (speed < 0)
            speed = 0;
    }
    if ((speed < 0 && released) || forced)
    {
        speed += step / 2;
        if (speed > 0)
            speed = 0;
    }
}

bool Held(const char* key)
{
    return Input::GetKey(Str(key));
}
} // namespace

void KeyboardFlyController::Start()
{
    forwardSpeed = 0;
    sideSpeed = 0;
    InvokeRepeating(Str(kMeasureMethod), 0.0f, 0.1f);
}

void KeyboardFlyController::Update()
{
    const float dt = Time::get_deltaTime();
    const float s = Time::get_timeScale();
    const float now = Time::get_time();
    // A stopped clock (time scale 0) has no frame time to step by.
    const float perScale = s != 0 ? dt / s : 0.0f;
    verticalStep = forwardStep = sideStep = perScale * 25.0f;
    turnStep = perScale * 4.0f;
    spareStep = perScale * 5.5f;

    const Vector3 e = get_transform()->get_eulerAngles();
    roll = Mathf::DeltaAngle(e.z, 0);
    pitch = Mathf::DeltaAngle(0, e.x);
    yaw = Mathf::DeltaAngle(0, e.y);

    if (Held(kForwardKey))
    {
        moving = true;
        Raise(forwardSpeed, forwardStep, maxForward);
        forwardKeyTime = sideKeyTime = now;
    }
    if (Held(kBackwardKey))
    {
        moving = true;
        if (Lower(forwardSpeed, forwardStep, maxForward))
            forwardKeyTime = sideKeyTime = now;
    }
    if (Held(kRightKey))
    {
        moving = true;
        Raise(sideSpeed, sideStep, maxSide);
        sideKeyTime = forwardKeyTime = now;
    }
    if (Held(kLeftKey))
    {
        moving = true;
        Lower(sideSpeed, sideStep, maxSide);
        sideKeyTime = forwardKeyTime = now;
    }
    if (Held(kUpKey))
    {
        moving = true;
        Raise(verticalSpeed, verticalStep, maxVertical);
        verticalKeyTime = now;
    }
    if (Held(kDownKey))
    {
        Lower(verticalSpeed, verticalStep, maxVertical);
        verticalKeyTime = now;
    }
    if (Held(kTurnKey))
    {
        moving = true;
        Raise(turnSpeed, turnStep, maxTurn);
        turnKeyTime = now;
    }
    if (Held(kOppositeTurnKey))
    {
        moving = true;
        Lower(turnSpeed, turnStep, maxTurn);
        turnKeyTime = now;
    }

    HalfStepFriction(forwardSpeed, forwardStep, now > forwardKeyTime, brakeMode == 2);
    HalfStepFriction(sideSpeed, sideStep, now > sideKeyTime, false);
    HalfStepFriction(verticalSpeed, verticalStep, now > verticalKeyTime, false);
    if (now > turnKeyTime)
    {
        if (turnSpeed > 0)
            turnSpeed = turnSpeed - turnStep < 0 ? 0 : turnSpeed - turnStep;
        else if (turnSpeed < 0)
            turnSpeed = turnSpeed + turnStep > 0 ? 0 : turnSpeed + turnStep;
    }
    if (turnSpeed > -0.2f && turnSpeed < 0.2f && now > turnKeyTime + 0.2f)
        turnSpeed = 0;

    const float x = Mathf::Round(sideSpeed / 25.0f * 100.0f) / 100.0f;
    const float y = Mathf::Round(verticalSpeed / 25.0f * 100.0f) / 100.0f;
    const float z = Mathf::Round(forwardSpeed / 25.0f * 100.0f) / 100.0f;
    if (x == 0 && y == 0 && z == 0)
    {
        moving = false;
        return;
    }
    get_transform()->Translate(Vector3(x * dt * 60.0f, y * dt * 60.0f, z * dt * 60.0f));
    moving = false;
}

void KeyboardFlyController::MeasureSpeed()
{
    const Vector3 p = get_transform()->get_position();
    const float d = (p - lastPosition).get_magnitude();
    speedKmh = Mathf::Round(d) * 10.0f * 3.6f;
    lastPosition = p;
}

void KeyboardFlyController::ResetKeyTimers()
{
    forwardKeyTime = sideKeyTime = verticalKeyTime = Time::get_time();
}

void KeyboardFlyController::ResetTurnTimer()
{
    turnKeyTime = 0;
}

void KeyboardFlyController::Main()
{
}
} // namespace Game::ScriptAssembly
