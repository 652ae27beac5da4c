#pragma once
// TerrainHitReceiver: on the battle terrain beside its TerrainDeformer, it turns each hit that the
// damage message `TakeDamage` delivers into a crater whose size and depth grow with the damage.
// Hits of 1 to 19 lose 5 of their strength (never below 1), blast-only and doubled-kind hits (kinds
// 2 and 3) count half; the crater is 7 times the strength wide (at most 200) and twice it deep (at
// most 40). Without a deformer on its object it warns with the object's name and does nothing.
//
//     terrainObject->AddComponent<TerrainHitReceiver>();   // after the TerrainDeformer
//
// Main thread only.
#include "Game/BattleUnits/BattleRecords.h"
#include "Game/BattleUnits/TerrainDeformer.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class TerrainHitReceiver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainHitReceiver, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kMaxCraterSize = 200.0f;
    static constexpr float kMaxCraterDepth = 40.0f;

    Ref<TerrainDeformer> deformer;

    void Awake();
    void TakeDamage(DamagePackage hit);
    // The crater a hit makes: its world size and its depth.
    static void CraterFor(int32_t damage, int32_t damageKind, float& size, float& depth);
};
} // namespace Game
