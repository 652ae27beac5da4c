#include "Game/BattleFlow/TerrainHitReceiver.h"

#include <algorithm>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void TerrainHitReceiver::Awake()
{
    deformer = GetComponent<TerrainDeformer>();
}

void TerrainHitReceiver::CraterFor(int32_t damage, int32_t damageKind, float& size, float& depth)
{
    float strength = float(damage);
    if (damage >= 1 && damage <= 19)
        strength = std::max(strength - 5.0f, 1.0f);
    if (damageKind == 2 || damageKind == 3)
        strength *= 0.5f;
    size = std::min(7.0f * strength, kMaxCraterSize);
    depth = std::min(2.0f * strength, kMaxCraterDepth);
}

void TerrainHitReceiver::TakeDamage(DamagePackage hit)
{
    if (deformer == nullptr)
    {
        QuellinEngine::Debug::LogWarning(
            System::String::Concat("A terrain hit finds no terrain deformer on "_s, get_gameObject()->get_name()),
            Ref<QuellinEngine::Object>(this));
        return;
    }
    float size = 0, depth = 0;
    CraterFor(hit.damage, hit.damageKind, size, depth);
    deformer->craterSize = size;
    deformer->AddCrater(hit.hitPoint, depth);
}
} // namespace Game

SCRIPT_REFLECT(Game::TerrainHitReceiver, "Game", SCRIPT_FIELD(deformer, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(TakeDamage));
