#pragma once
// FactionPaint: paints a unit's hull in its owner's faction colours. The hull renderers' paint
// slot takes the paint of the owner's faction (0-4) once the unit has an owner, and again whenever
// the owner's faction changes; a unit without an owner keeps its authored paint, and a faction
// without a paint leaves the hull as it is. Only the view changes: renderers get another shared
// material, nothing of the unit, its data or the battle is touched.
//
//     paint->paints = ArrayOf<Ref<Material>>({grey, blue, steel, red, maroon});   // by faction
//     paint->hulls = ArrayOf<Ref<Renderer>>({hullRenderer});
//     paint->slot = 0;                                                             // the paint slot
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/Array.h"

namespace Game
{
using scriptrt::Ref;
class BattleUnit;

class FactionPaint : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FactionPaint, QuellinEngine::CodeBehaviour);

public:
    Ref<scriptrt::Array<Ref<QuellinEngine::Material>>> paints; // by faction
    Ref<scriptrt::Array<Ref<QuellinEngine::Renderer>>> hulls;
    int32_t slot;           // the material slot of the hull paint
    int32_t paintedFaction; // the faction painted; -1: the authored paint
    Ref<BattleUnit> unit;   // found on the object at the first update

    void ctor();
    void Update();
    // The faction of the unit's owner on this object, or -1 without a unit or an owner.
    int32_t OwnerFaction();
    // Paints the hulls for `faction`: its paint, or the authored paint kept when it has none.
    void Apply(int32_t faction);
};
} // namespace Game
