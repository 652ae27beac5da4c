#include "Game/BattleUnits/WeaponBase.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "scriptrt/Delegate.h"
#include "ScriptAPI/ParticleSystem.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;

namespace
{
void ShowHitText(const Ref<GameObject>& carrier, const Ref<WeaponData>& data, bool destroyed)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || manager->views == nullptr)
        return;
    for (int32_t i = 0; i < manager->views->get_Count(); ++i)
        if (Ref<IBattleView> view = manager->views->get_Item(i))
            view->ShowWeaponHitText(carrier, data->kind, data->nameCode, destroyed);
}
} // namespace

void WeaponBase::Awake()
{
    cachedTransform = get_transform();
    if (data != nullptr)
        data->maxHealth = data->health;
}

void WeaponBase::OnEnable()
{
    BattleManager::add_RoundEnded(scriptrt::Bind<&WeaponBase::OnNewCycle>(this));
}

void WeaponBase::OnDisable()
{
    BattleManager::remove_RoundEnded(scriptrt::Bind<&WeaponBase::OnNewCycle>(this));
}

Ref<GameObject> WeaponBase::Carrier()
{
    return get_transform()->get_root()->get_gameObject();
}

void WeaponBase::TakeDamage(DamagePackage hit)
{
    if (data == nullptr || data->condition == WeaponData::kDestroyed)
        return;
    // A hit below 1 (a miss, or a blow the depth took away) must not heal the weapon.
    if (hit.damage > 0)
        data->health -= hit.damage;
    if (data->health >= 1)
    {
        if (hit.showDamageText)
            ShowHitText(Carrier(), data, false);
        return;
    }
    data->health = 0;
    data->condition = WeaponData::kDestroyed;
    const Vector3 at = get_transform()->get_position();
    if (destructionEffect != nullptr)
        Pooling::Pools::Spawn(destructionEffect, Vector3{at.x, at.y + kDestructionEffectRise, at.z},
                              Quaternion::get_identity());
    if (data->destructionDamage != 0)
    {
        DamagePackage blow{};
        blow.damage = data->destructionDamage;
        blow.hitPoint = at;
        blow.damageObject = Carrier();
        blow.targetKind = 0;
        blow.showHitEffect = true;
        blow.showDamageText = true;
        blow.damageKind = 0;
        BattleManager::ApplyDamage(blow);
    }
    if (hit.showDamageText)
        ShowHitText(Carrier(), data, true);
    if (hit.showHitEffect)
        ShowDamageEffect();
}

void WeaponBase::ShowDamageEffect()
{
    if (damageEffectPrefab == nullptr || damageEffect != nullptr)
        return;
    Ref<QuellinEngine::Transform> place = get_transform();
    damageEffect = QuellinEngine::Object::Instantiate<GameObject>(damageEffectPrefab, place->get_position(),
                                                                  Quaternion::get_identity());
    damageEffect->get_transform()->SetParent(place, true);
}

void WeaponBase::StopDamageEffect()
{
    // The smoke stops; what it already emitted dies out, and the instance stays.
    if (damageEffect == nullptr)
        return;
    Ref<scriptrt::Array<Ref<QuellinEngine::ParticleSystem>>> systems =
        damageEffect->GetComponentsInChildren<QuellinEngine::ParticleSystem>(false);
    for (int64_t i = 0; systems != nullptr && i < systems->get_Length(); ++i)
        if (Ref<QuellinEngine::ParticleSystem> system = (*systems)[i])
            system->set_enableEmission(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::WeaponBase, "Game", SCRIPT_FIELD(cachedTransform), SCRIPT_FIELD(data),
               SCRIPT_FIELD(destructionEffect), SCRIPT_FIELD(damageEffectPrefab), SCRIPT_FIELD(damageEffect),
               SCRIPT_METHOD(OnNewCycle), SCRIPT_METHOD(TakeDamage), SCRIPT_METHOD(ShowDamageEffect),
               SCRIPT_METHOD(StopDamageEffect));
