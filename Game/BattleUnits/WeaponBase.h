#pragma once
// WeaponBase: what every weapon and damageable part mounted on a unit shares: its record
// (WeaponData), its health and destruction, the blow its destruction deals to the unit that
// carries it, the hit texts the views float above that unit, and one lingering damage effect
// (fire or smoke). Hits arrive as the damage message ("TakeDamage") that
// BattleManager::ApplyDamage sends. Turrets and aircraft launchers derive from it.
//
//     Ref<WeaponBase> part = partObject->AddComponent<WeaponBase>();
//     part->data = ShipFactory::CreatePartData(2, 100);
//     BattleManager::ApplyDamage(hitOnPart);     // -> part->TakeDamage(hit)
//
// Main thread only.
#include "Game/BattleUnits/BattleRecords.h"
#include "Game/BattleUnits/WeaponData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"

namespace Game
{
class WeaponBase : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(WeaponBase, QuellinEngine::CodeBehaviour);

public:
    // Height above the weapon at which its destruction effect appears.
    static constexpr float kDestructionEffectRise = 10.0f;

    Ref<QuellinEngine::Transform> cachedTransform;
    Ref<WeaponData> data;
    Ref<QuellinEngine::GameObject> destructionEffect;  // prefab, spawned pooled
    Ref<QuellinEngine::GameObject> damageEffectPrefab; // prefab of the lingering effect
    Ref<QuellinEngine::GameObject> damageEffect;       // its one instance, null until shown

    void Awake();
    void OnEnable();
    void OnDisable();

    // The round handler; nothing in the base.
    virtual void OnNewCycle(bool newCycle) {}
    // The damage message. A hit below 1 changes no health; a destroyed weapon ignores hits.
    virtual void TakeDamage(DamagePackage hit);
    // Creates the damage effect, once.
    void ShowDamageEffect();
    // Switches the damage effect's emission off; the effect stays.
    void StopDamageEffect();

    bool IsIntact() const { return data != nullptr && data->condition == WeaponData::kIntact; }
    // The root object of the weapon's hierarchy: the unit that carries it.
    Ref<QuellinEngine::GameObject> Carrier();
};
} // namespace Game
