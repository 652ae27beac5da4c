#pragma once
// BattleObject: one of a battle scene's other objects (neither unit nor crate) that the battle
// manager lists in `battleObjects`: something a mission counts or destroys. It is found by its
// identifier text; objects of kind 0 and kind 7 carry two further values each, and a kind-0
// object whose first value runs out (0 or less) while its data does not keep it is marked spent.
//
//     Ref<BattleObject> beacon = object->AddComponent<BattleObject>();
//     beacon->identifier = "Beacon1"_s; beacon->kind = BattleObject::kValued;
//     manager->battleObjects->Add(Ref<System::Object>(beacon));
//     beacon->DestroyObject();                  // state 2, and the object leaves the scene
//
// Main thread only.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class BattleObject : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleObject, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kValued = 0;    // kind with `firstValue` and `secondValue`
    static constexpr int32_t kPaired = 7;    // kind with `pairFirst` and `pairSecond`
    static constexpr int32_t kDestroyed = 2; // `state` of a destroyed object

    int32_t state;
    int32_t counter;
    Ref<System::String> identifier;
    int32_t kind;
    int32_t firstValue, secondValue; // kind 0
    int32_t pairFirst, pairSecond;   // kind 7
    bool spent;                      // set once a kind-0 object's first value ran out
    bool dataKeepsObject;            // the object's data: a spent value does not mark it

    void ctor() {}
    // State 2 and the object taken out of the scene (deactivated, so it is found no more).
    void DestroyObject();
};
} // namespace Game
