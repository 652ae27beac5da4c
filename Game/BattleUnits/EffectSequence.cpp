#include "Game/BattleUnits/EffectSequence.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Object;
using QuellinEngine::ParticleSystem;
using QuellinEngine::Vector3;

// ---- ParticleAutoDestroy ----

void ParticleAutoDestroy::Start()
{
    particles = GetComponent<ParticleSystem>();
    if (particles == nullptr || particles->get_loop())
        return;
    Object::Destroy(get_gameObject(), particles->get_duration() + particles->get_startLifetime());
}

void ParticleAutoDestroy::DestroyAfterPlay(Ref<GameObject> effect)
{
    if (effect == nullptr)
        return;
    Ref<ParticleSystem> system = effect->GetComponent<ParticleSystem>();
    if (system == nullptr)
        return;
    Object::Destroy(effect, system->get_duration() + system->get_startLifetime());
}

// ---- EffectSequence ----

void EffectSequence::ctor()
{
    prefabs = List<Ref<GameObject>>::New();
    delays = List<float>::New();
    offsets = List<Vector3>::New();
}

void EffectSequence::Start()
{
    StartCoroutine(CreateStepRoutine(index));
}

float EffectSequence::DelayAt(int32_t step)
{
    if (delays != nullptr && step >= 0 && step < delays->get_Count())
        return delays->get_Item(step);
    if (!warnedShortLists)
    {
        warnedShortLists = true;
        QuellinEngine::Debug::LogWarning(
            "EffectSequence: fewer delays or offsets than effects; the missing ones are 0"_s, get_gameObject());
    }
    return 0.0f;
}

Vector3 EffectSequence::OffsetAt(int32_t step)
{
    if (offsets != nullptr && step >= 0 && step < offsets->get_Count())
        return offsets->get_Item(step);
    DelayAt(-1); // the one warning
    return Vector3{};
}

Ref<System::Collections::IEnumerator> EffectSequence::CreateStepRoutine(int32_t step)
{
    co_yield QuellinEngine::WaitForSeconds::New(DelayAt(step));
    if (destroyPrevious && currentEffect != nullptr)
        Object::Destroy(currentEffect);
    Ref<GameObject> prefab =
        prefabs != nullptr && step >= 0 && step < prefabs->get_Count() ? prefabs->get_Item(step) : nullptr;
    if (prefab == nullptr)
        co_return;
    Ref<QuellinEngine::Transform> own = get_transform();
    const Vector3 position = own->get_position() + OffsetAt(step);
    Ref<GameObject> instance =
        scriptrt::Cast<GameObject>(Object::Instantiate(prefab, position, prefab->get_transform()->get_rotation()));
    currentEffect = instance;
    instance->get_transform()->set_parent(own);
    if (Ref<ParticleSystem> system = instance->GetComponent<ParticleSystem>())
    {
        currentDuration = system->get_duration();
        currentLoops = system->get_loop();
        StartCoroutine(CreateAdvanceRoutine(DelayAt(step)));
    }
    co_yield nullptr;
}

Ref<System::Collections::IEnumerator> EffectSequence::CreateAdvanceRoutine(float wait)
{
    co_yield QuellinEngine::WaitForSeconds::New(wait);
    ++index;
    if (prefabs != nullptr && index < prefabs->get_Count())
    {
        StartCoroutine(CreateStepRoutine(index));
        co_return;
    }
    co_yield QuellinEngine::WaitForSeconds::New(currentDuration);
    if (!currentLoops)
        Object::Destroy(get_gameObject());
}

// ---- DebugFlyCamera ----

void DebugFlyCamera::Update()
{
    using QuellinEngine::Input;
    using QuellinEngine::KeyCode;
    using QuellinEngine::Space;
    const float dt = QuellinEngine::Time::get_deltaTime();
    Ref<QuellinEngine::Transform> t = get_transform();
    const float move = moveSpeed * dt;
    if (Input::GetKey("w"_s))
        t->Translate(Vector3{0, 0, 1} * move, Space::Self);
    if (Input::GetKey("s"_s))
        t->Translate(Vector3{0, 0, -1} * move, Space::Self);
    if (Input::GetKey("a"_s))
        t->Translate(Vector3{-1, 0, 0} * move, Space::Self);
    if (Input::GetKey("d"_s))
        t->Translate(Vector3{1, 0, 0} * move, Space::Self);
    const float turn = turnSpeed * dt;
    if (Input::GetKey(KeyCode::UpArrow))
        t->Rotate(Vector3{-1, 0, 0} * turn, Space::Self);
    if (Input::GetKey(KeyCode::DownArrow))
        t->Rotate(Vector3{1, 0, 0} * turn, Space::Self);
    if (Input::GetKey(KeyCode::LeftArrow))
        t->Rotate(Vector3{0, -1, 0} * turn, Space::World);
    if (Input::GetKey(KeyCode::RightArrow))
        t->Rotate(Vector3{0, 1, 0} * turn, Space::World);
}
} // namespace Game

SCRIPT_REFLECT(Game::ParticleAutoDestroy, "Game", SCRIPT_FIELD(particles, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(DestroyAfterPlay));
SCRIPT_REFLECT(Game::EffectSequence, "Game", SCRIPT_FIELD(prefabs), SCRIPT_FIELD(delays), SCRIPT_FIELD(offsets),
               SCRIPT_FIELD(destroyPrevious), SCRIPT_FIELD(currentEffect, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(currentDuration, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(currentLoops, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(index), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(CreateStepRoutine),
               SCRIPT_METHOD(CreateAdvanceRoutine), SCRIPT_METHOD(DelayAt), SCRIPT_METHOD(OffsetAt));
SCRIPT_REFLECT(Game::DebugFlyCamera, "Game", SCRIPT_FIELD(moveSpeed), SCRIPT_FIELD(turnSpeed), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Update));
