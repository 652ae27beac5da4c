#pragma once
// ShipModelBuilder: turns a unit's data (ShipData) into a scene object: the model of the unit's
// kind (for ships, the model of the ship type) at a spawn point, the data bound to its
// BattleUnit, a weapon model with a fresh weapon record on every occupied turret mount, the
// effect object on every effect root, and an aircraft launcher with a fresh aircraft record on
// every aircraft mount. One builder lives across scene loads (`S().instance`).
//
//     Ref<GameObject> ship = ShipModelBuilder::S().instance->BuildUnit(2, data, spawnPoint, 7);
//
// Bad input is logged once and built as far as it fits: a kind other than 2-5 builds nothing;
// data arrays shorter than the model's turret mounts leave the mounts past them empty; a missing
// prefab leaves its mount empty. Main thread only.
#include <cstdint>

#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Array.h"

namespace Game
{
class ShipModelBuilder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShipModelBuilder, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;

    struct Statics
    {
        Ref<ShipModelBuilder> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // The child of every ship model that carries the decoration, and the builder's own name.
    static Ref<System::String> DecorationChildName();
    static Ref<System::String> BuilderName();

    Ref<scriptrt::Array<Ref<GameObject>>> shipPrefabs; // by ship type; element 0 unused
    Ref<GameObject> kind3Prefab;
    Ref<GameObject> kind5Prefab;
    Ref<scriptrt::Array<Ref<GameObject>>> weaponPrefabs;   // by weapon type
    Ref<scriptrt::Array<Ref<GameObject>>> aircraftPrefabs; // by aircraft type
    Ref<GameObject> shipDecorationPrefab;
    Ref<GameObject> effectPrefab;
    Ref<GameObject> kind4Prefab;

    void Awake();
    void OnDestroy();

    // The new model of `data` at `spawn`, or null (with an error) for a kind without a model.
    Ref<GameObject> BuildUnit(int32_t kind, Ref<ShipData> data, Ref<Transform> spawn, int32_t unitId);
    // Puts the weapon of mount `index` of `data` on `mount` (nothing for weapon type 0).
    void AttachWeapon(Ref<Transform> mount, Ref<ShipData> data, int32_t index);
    // Removes what sits on `mount`, then attaches anew.
    void ReplaceWeapon(Ref<Transform> mount, Ref<ShipData> data, int32_t index);
    // Puts the launcher of aircraft mount `index` of `data` on `mount`; its new record, or null.
    Ref<AircraftData> AttachAircraft(Ref<Transform> mount, Ref<ShipData> data, int32_t index);
    void ReplaceAircraft(Ref<Transform> mount, Ref<ShipData> data, int32_t index);
    // The firing arc a weapon gets from its mounting angle when its table gives none.
    static float ArcForMount(int32_t mountAngle);

private:
    static Ref<GameObject> PrefabAt(const Ref<scriptrt::Array<Ref<GameObject>>>& prefabs, int32_t index);
};
} // namespace Game
