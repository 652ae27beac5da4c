#include "Game/Cameras/Effects/HazardZone.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/Effects/EffectNames.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Random;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

void HazardZone::Start()
{
    if (floatingObjects == nullptr)
        return;
    bool reported = false;
    for (const Ref<Transform>& t : *floatingObjects)
    {
        if (t == nullptr)
        {
            if (!reported)
                QuellinEngine::Debug::LogWarning(
                    "A hazard zone's floating objects hold an empty entry; it is skipped"_s, get_gameObject());
            reported = true;
            continue;
        }
        Vector3 local = t->get_localPosition();
        local.y = Random::Range(-13.0f, -5.0f);
        t->set_localPosition(local);
        const float rise = Random::Range(4.0f, 6.0f);
        const float duration = Random::Range(1.5f, 2.5f);
        const float wait = Random::Range(0.0f, 3.0f);
        // Only y changes between the two ends, so the move is a tween of the local y axis.
        Tweening::Tweens::LocalMove(t, Vector3{local.x, local.y + rise, local.z}, duration)
            ->SetLoops(-1, Tweening::LoopType::Yoyo)
            ->SetDelay(wait)
            ->SetEase(Tweening::Ease::InOutQuad);
    }
}

bool HazardZone::IsActiveUnit(const Ref<QuellinEngine::Collider>& other)
{
    if (other == nullptr || !other->CompareTag(EffectNames::HazardTag()))
        return false;
    Ref<BattleManager> battle = BattleManager::Existing();
    if (battle == nullptr || battle->activeUnit == nullptr)
        return false;
    return other->get_transform()->get_root()->get_gameObject() == battle->activeUnit;
}

void HazardZone::OnTriggerEnter(Ref<QuellinEngine::Collider> other)
{
    if (IsActiveUnit(other))
        lastPosition = other->get_transform()->get_position();
}

void HazardZone::OnTriggerStay(Ref<QuellinEngine::Collider> other)
{
    if (!IsActiveUnit(other))
        return;
    const Vector3 position = other->get_transform()->get_position();
    const Vector3 travel = position - lastPosition;
    if (travel.x * travel.x + travel.y * travel.y + travel.z * travel.z < minTravelSq)
        return;
    lastPosition = position;
    Roll(position, other->get_transform()->get_root()->get_gameObject());
}

void HazardZone::Roll(Vector3 position, Ref<GameObject> unit)
{
    const int32_t r = Random::Range(-5, 5);
    if (r < 0)
        return;
    Vector3 at = position + Vector3{5.0f * float(r), -2.0f * float(r), 5.0f * float(r)};
    if (effectPrefab != nullptr)
    {
        Ref<GameObject> effect = Pooling::Pools::Spawn(effectPrefab, at, QuellinEngine::Quaternion::get_identity());
        if (effect != nullptr)
            at = effect->get_transform()->get_position();
    }
    else if (!missingPrefabReported)
    {
        missingPrefabReported = true;
        QuellinEngine::Debug::LogWarning("A hazard zone has no effect prefab; its hits show no effect"_s,
                                         get_gameObject());
    }
    DamagePackage hit{};
    hit.damage = AppBootstrap::get_Instance()->battleValue4 + Random::Range(-5, 5);
    hit.hitPoint = at;
    hit.damageObject = unit;
    hit.targetKind = 0;
    hit.showHitEffect = true;
    hit.showDamageText = true;
    BattleManager::ApplyDamage(hit);
}
} // namespace Game

SCRIPT_REFLECT(Game::HazardZone, "Game", SCRIPT_FIELD(effectPrefab), SCRIPT_FIELD(floatingObjects),
               SCRIPT_FIELD(minTravelSq), SCRIPT_FIELD(lastPosition), SCRIPT_FIELD(missingPrefabReported),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnTriggerEnter), SCRIPT_METHOD(OnTriggerStay),
               SCRIPT_METHOD(Roll));
