#include "Game/Cameras/Effects/MotionEffects.h"

#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "Game/BattleUnits/EffectSequence.h"
#include "ScriptAPI/ParticleSystem.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Random;
using QuellinEngine::Space;
using QuellinEngine::Time;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

// ---- AutoRotate ----

void AutoRotate::Reset()
{
    rotate = true;
    aroundForward = false;
    speed = 15.0f;
    baseScale = Vector3{1, 1, 1};
}

void AutoRotate::Update()
{
    if (!rotate)
        return;
    get_transform()->Rotate(aroundForward ? Vector3{0, 0, 1} : Vector3{0, 1, 0}, speed * Time::get_deltaTime(),
                            Space::Self);
}

// ---- RandomStartRotation ----

void RandomStartRotation::Start()
{
    const float x = Random::Range(minAngles.x, maxAngles.x);
    const float y = Random::Range(minAngles.y, maxAngles.y);
    const float z = Random::Range(minAngles.z, maxAngles.z);
    get_transform()->set_eulerAngles(Vector3{x, y, z});
}

// ---- Sway ----

void Sway::Start()
{
    amplitude = Random::Range(amplitudeMin, amplitudeMax);
    frequency = Random::Range(frequencyMin, frequencyMax);
}

void Sway::Update()
{
    const float s = QuellinEngine::Mathf::Sin(frequency * Time::get_time()) * amplitude;
    Ref<Transform> t = get_transform();
    if (swayRight)
        t->Translate(Vector3{s, 0, 0}, Space::Self);
    if (swayUp)
        t->Translate(Vector3{0, s, 0}, Space::Self);
}

// ---- ReturningEffect ----

void ReturningEffect::Start()
{
    Ref<Transform> t = get_transform();
    origin = t->get_position();
    t->set_position(origin + startOffset);
    distance = Vector3::Distance(t->get_position(), origin);
    StartCoroutine(Travel());
}

Ref<System::Collections::IEnumerator> ReturningEffect::Travel()
{
    Ref<Transform> t = get_transform();
    const float rateFactor = speed / 10.0f;
    particleSystems = GetComponentsInChildren<QuellinEngine::ParticleSystem>(false);
    for (const Ref<QuellinEngine::ParticleSystem>& system : *particleSystems)
        if (system != nullptr)
            system->set_emissionRate(system->get_emissionRate() * rateFactor);
    while (distance > arrivalDistance)
    {
        t->set_position(Vector3::MoveTowards(t->get_position(), origin, speed * Time::get_deltaTime()));
        distance = Vector3::Distance(t->get_position(), origin);
        co_yield nullptr;
    }
    if (destroyOnArrival)
        QuellinEngine::Object::Destroy(get_gameObject());
    else if (stopEmissionOnArrival)
    {
        for (const Ref<QuellinEngine::ParticleSystem>& system : *particleSystems)
            if (system != nullptr)
                system->set_emissionRate(0.0f);
        ParticleAutoDestroy::DestroyAfterPlay(get_gameObject());
    }
    else if (rateFactor != 0.0f)
        for (const Ref<QuellinEngine::ParticleSystem>& system : *particleSystems)
            if (system != nullptr)
                system->set_emissionRate(system->get_emissionRate() / rateFactor);
    if (impactPrefab != nullptr)
        QuellinEngine::Object::Instantiate(impactPrefab, t->get_position(),
                                           impactPrefab->get_transform()->get_rotation());
}

// ---- RadialImpulseBurst ----

void RadialImpulseBurst::Start()
{
    colliders = QuellinEngine::Physics::OverlapSphere(get_transform()->get_position(), radius);
    StartCoroutine(Burst());
}

Ref<System::Collections::IEnumerator> RadialImpulseBurst::Burst()
{
    co_yield QuellinEngine::WaitForSeconds::New(delay);
    if (colliders != nullptr)
        for (const Ref<QuellinEngine::Collider>& c : *colliders)
        {
            if (c == nullptr)
                continue;
            Ref<QuellinEngine::Rigidbody> body = c->get_gameObject()->GetComponent<QuellinEngine::Rigidbody>();
            if (body == nullptr)
                continue;
            const float x = float(Random::Range(-3, 3));
            const float y = float(Random::Range(-3, 3));
            const float z = float(Random::Range(-3, 3));
            BodyPush::PushFrom(body, QuellinEngine::ForceMode::Impulse, force, get_transform()->get_position(), radius,
                               Vector3{x, y, z});
        }
    co_yield nullptr;
}

// ---- BodyPush ----

void BodyPush::PushFrom(Ref<QuellinEngine::Rigidbody> body, QuellinEngine::ForceMode mode, float force, Vector3 centre,
                        float radius, Vector3 offset)
{
    const Vector3 at = body->get_position();
    if (Vector3::Distance(at, centre) > radius)
        return;
    const Vector3 away = at - (centre + offset);
    const float scale = force / 5.0f;
    body->AddForce(Vector3{away.x * scale, away.y * scale, away.z * scale}, mode);
}
} // namespace Game

SCRIPT_REFLECT(Game::AutoRotate, "Game", SCRIPT_FIELD(rotate), SCRIPT_FIELD(aroundForward), SCRIPT_FIELD(speed),
               SCRIPT_FIELD(baseScale), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Reset), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Game::RandomStartRotation, "Game", SCRIPT_FIELD(minAngles), SCRIPT_FIELD(maxAngles), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Start));
SCRIPT_REFLECT(Game::Sway, "Game", SCRIPT_FIELD(amplitudeMin), SCRIPT_FIELD(amplitudeMax), SCRIPT_FIELD(frequencyMin),
               SCRIPT_FIELD(frequencyMax), SCRIPT_FIELD(swayRight), SCRIPT_FIELD(swayUp), SCRIPT_FIELD(amplitude),
               SCRIPT_FIELD(frequency), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Game::ReturningEffect, "Game", SCRIPT_FIELD(origin), SCRIPT_FIELD(startOffset), SCRIPT_FIELD(speed),
               SCRIPT_FIELD(impactPrefab), SCRIPT_FIELD(destroyOnArrival), SCRIPT_FIELD(stopEmissionOnArrival),
               SCRIPT_FIELD(distance), SCRIPT_FIELD(arrivalDistance),
               SCRIPT_FIELD(particleSystems, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Travel));
SCRIPT_REFLECT(Game::RadialImpulseBurst, "Game", SCRIPT_FIELD(radius), SCRIPT_FIELD(force), SCRIPT_FIELD(delay),
               SCRIPT_FIELD(colliders), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(Burst));
SCRIPT_REFLECT(Game::BodyPush, "Game");
