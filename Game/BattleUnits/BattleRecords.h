#pragma once
// DamagePackage and ObjectSelectionPackage: the two value records battle objects pass each other
// most: one hit and one selection. Both are plain values, copied whole and boxed when they travel
// as the argument of a message sent by name, so every receiver works on its own copy.
//
//     DamagePackage hit{};                       // the default record: zero, false, null
//     hit.damage = 40; hit.damageObject = target; hit.showDamageText = true;
//     target->SendMessage("TakeDamage"_s, Box(hit), SendMessageOptions::DontRequireReceiver);
//
// Copies of one ObjectSelectionPackage share its `orderKinds` list: the unit refills that list
// before each selection and every holder of a copy sees the new kinds.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"

namespace Game
{
using scriptrt::Ref;

// How depth protects a unit from a hit (damageKind).
enum class DamageKind : int32_t
{
    Plain = 0,
    HalfShallowNoneDeep = 1, // full at the surface, halved at depth 1, nothing at depth 2
    Torpedo = 2,             // full everywhere; a kill on the local turn counts for the statistics
    DepthOnly = 3,           // nothing at the surface, full below
};
SCRIPT_ENUM(DamageKind, "Game", Plain, HalfShallowNoneDeep, Torpedo, DepthOnly);

struct DamagePackage
{
    SCRIPT_STRUCT(DamagePackage);
    int32_t damage;                              // below 1 changes no health
    QuellinEngine::Vector3 hitPoint;             // world point of the hit
    Ref<QuellinEngine::GameObject> damageObject; // a unit's root object or one of its parts
    int32_t targetKind;                          // 0 a unit, 1 a part of a unit
    bool showHitEffect;
    bool showDamageText;
    int32_t damageKind; // DamageKind; other values act as 0

    // The damage left after depth protection for a unit at `depth` (0 surface, 1 shallow, 2
    // deep), or -1 when the hit has no effect at all at that depth.
    int32_t DamageAtDepth(int32_t depth) const;
};

struct ObjectSelectionPackage
{
    SCRIPT_STRUCT(ObjectSelectionPackage);
    Ref<QuellinEngine::GameObject> selectedObject;
    // The selected object's unit behaviour (the battle unit), or null.
    Ref<QuellinEngine::CodeBehaviour> unit;
    bool isSelected; // false clears the selection whatever the other fields hold
    // Order kinds the unit can be given now (2 move, 3 fire); shared by every copy.
    Ref<System::Collections::Generic::List<int32_t>> orderKinds;

    bool CanMove() const;
    bool CanFire() const;
};
} // namespace Game
