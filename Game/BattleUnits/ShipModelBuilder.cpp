#include "Game/BattleUnits/ShipModelBuilder.h"

#include <algorithm>

#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/WeaponBase.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Transform;
using System::String;

namespace
{
template<class T>
int32_t LengthOf(const Ref<scriptrt::Array<T>>& values)
{
    return values == nullptr ? 0 : values->get_Length();
}

Ref<GameObject> Copy(const Ref<GameObject>& prefab)
{
    return QuellinEngine::Object::Instantiate<GameObject>(prefab, prefab->get_transform()->get_position(),
                                                          prefab->get_transform()->get_rotation());
}
} // namespace

Ref<String> ShipModelBuilder::DecorationChildName()
{
    return "Decoration"_s;
}

Ref<String> ShipModelBuilder::BuilderName()
{
    return "ShipModelBuilder"_s;
}

void ShipModelBuilder::Awake()
{
    S().instance = Ref<ShipModelBuilder>(this);
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
    get_gameObject()->set_name(BuilderName());
}

void ShipModelBuilder::OnDestroy()
{
    if (S().instance.get() == this)
        S().instance = nullptr;
}

Ref<GameObject> ShipModelBuilder::PrefabAt(const Ref<scriptrt::Array<Ref<GameObject>>>& prefabs, int32_t index)
{
    if (prefabs == nullptr || index < 0 || index >= prefabs->get_Length())
        return nullptr;
    return (*prefabs)[index];
}

float ShipModelBuilder::ArcForMount(int32_t mountAngle)
{
    switch (mountAngle)
    {
        case 0:
        case 180: return 220.0f;
        case 90:
        case 270: return 170.0f;
        case 360: return 90.0f;
        default: return 0.0f;
    }
}

Ref<GameObject> ShipModelBuilder::BuildUnit(int32_t kind, Ref<ShipData> data, Ref<Transform> spawn, int32_t unitId)
{
    if (data == nullptr)
    {
        Debug::LogError("ShipModelBuilder: no data to build"_s);
        return nullptr;
    }
    Ref<GameObject> prefab;
    switch (kind)
    {
        case 2: prefab = PrefabAt(shipPrefabs, data->typeId); break;
        case 3: prefab = kind3Prefab; break;
        case 4: prefab = kind4Prefab; break;
        case 5: prefab = kind5Prefab; break;
        default:
            Debug::LogError(String::Concat("ShipModelBuilder: no model for unit kind "_s, scriptrt::ToStringOf(kind)));
            return nullptr;
    }
    if (prefab == nullptr)
    {
        Debug::LogError(String::Concat("ShipModelBuilder: no model for unit kind "_s, scriptrt::ToStringOf(kind),
                                       ", type "_s, scriptrt::ToStringOf(data->typeId)));
        return nullptr;
    }
    Ref<GameObject> model = Copy(prefab);
    if (kind == 2)
    {
        Ref<Transform> child = model->get_transform()->Find(DecorationChildName());
        if (child == nullptr)
            Debug::LogError(String::Concat("ShipModelBuilder: no decoration child on "_s, model->get_name()));
        else if (shipDecorationPrefab != nullptr)
            Copy(shipDecorationPrefab)->get_transform()->SetParent(child, false);
    }
    if (spawn != nullptr)
    {
        model->get_transform()->set_position(spawn->get_position());
        model->get_transform()->set_rotation(spawn->get_rotation());
    }
    Ref<BattleUnit> unit = model->GetComponent<BattleUnit>();
    if (unit == nullptr)
    {
        Debug::LogError(String::Concat("ShipModelBuilder: the model carries no battle unit: "_s, model->get_name()));
        data->unitId = unitId;
        return model;
    }
    unit->data = data;
    const int32_t mounts = LengthOf(unit->turretMounts);
    const int32_t described =
        std::min({LengthOf(data->weaponTypes), LengthOf(data->mountAngles), LengthOf(data->mountIconPositions)});
    if (described < mounts)
        Debug::LogError(String::Concat("ShipModelBuilder: the data of ship type "_s, scriptrt::ToStringOf(data->typeId),
                                       " describes fewer weapons than its model has mounts"_s));
    for (int32_t i = 0; i < mounts && i < described; ++i)
        if ((*data->weaponTypes)[i] != 0)
            AttachWeapon((*unit->turretMounts)[i], data, i);
    for (int32_t i = 0; effectPrefab != nullptr && i < LengthOf(unit->effectRoots); ++i)
        if (Ref<Transform> root = (*unit->effectRoots)[i])
            Copy(effectPrefab)->get_transform()->SetParent(root, false);
    const int32_t hangars = LengthOf(unit->aircraftMounts);
    if (std::min(LengthOf(data->aircraftTypes), LengthOf(data->aircraftIconPositions)) < hangars)
        Debug::LogError(String::Concat("ShipModelBuilder: the data of ship type "_s, scriptrt::ToStringOf(data->typeId),
                                       " describes fewer aircraft than its model has aircraft mounts"_s));
    for (int32_t k = 0; k < hangars; ++k)
        AttachAircraft((*unit->aircraftMounts)[k], data, k);
    data->unitId = unitId;
    return model;
}

void ShipModelBuilder::AttachWeapon(Ref<Transform> mount, Ref<ShipData> data, int32_t index)
{
    if (mount == nullptr || data == nullptr || index < 0 || index >= LengthOf(data->weaponTypes))
        return;
    const int32_t type = (*data->weaponTypes)[index];
    if (type == 0)
        return;
    Ref<GameObject> prefab = PrefabAt(weaponPrefabs, type);
    if (prefab == nullptr)
    {
        Debug::LogError(String::Concat("ShipModelBuilder: no model for weapon type "_s, scriptrt::ToStringOf(type)));
        return;
    }
    Ref<GameObject> model = Copy(prefab);
    model->get_transform()->SetParent(mount, false);
    Ref<WeaponData> record = ShipFactory::CreateWeaponData(type);
    record->mountIndex = index;
    if (scriptrt::As<TurretWeaponData>(record) != nullptr && index < LengthOf(data->mountAngles))
    {
        record->mountAngle = (*data->mountAngles)[index];
        model->get_transform()->set_localRotation(Quaternion::Euler(0.0f, float(record->mountAngle), 0.0f));
    }
    if (record->firingArc == 0.0f)
        record->firingArc = ArcForMount(record->mountAngle);
    if (index < LengthOf(data->mountIconPositions))
        record->slotPosition = (*data->mountIconPositions)[index];
    Ref<WeaponBase> weapon = model->GetComponent<WeaponBase>();
    if (weapon == nullptr)
        weapon = model->GetComponentInChildren<WeaponBase>(true);
    if (weapon == nullptr)
    {
        Debug::LogError(String::Concat("ShipModelBuilder: the weapon model carries no weapon: "_s, model->get_name()));
        return;
    }
    weapon->data = record;
    // Submarines show no lingering damage effect on their weapons.
    if (data->kind == ShipData::kShip && data->typeId == 6)
        weapon->damageEffectPrefab = nullptr;
}

Ref<AircraftData> ShipModelBuilder::AttachAircraft(Ref<Transform> mount, Ref<ShipData> data, int32_t index)
{
    if (mount == nullptr || data == nullptr || index < 0 || index >= LengthOf(data->aircraftTypes))
        return nullptr;
    const int32_t type = (*data->aircraftTypes)[index];
    Ref<GameObject> prefab = PrefabAt(aircraftPrefabs, type);
    if (prefab == nullptr)
    {
        Debug::LogError(String::Concat("ShipModelBuilder: no model for aircraft type "_s, scriptrt::ToStringOf(type)));
        return nullptr;
    }
    Ref<GameObject> model = Copy(prefab);
    model->get_transform()->SetParent(mount, false);
    Ref<AircraftData> record = ShipFactory::CreateAircraftData(type);
    if (record == nullptr)
        return nullptr;
    if (index < LengthOf(data->aircraftIconPositions))
        record->slotPosition = (*data->aircraftIconPositions)[index];
    record->mountIndex = index;
    Ref<AircraftLauncher> launcher = model->GetComponent<AircraftLauncher>();
    if (launcher == nullptr)
        launcher = model->GetComponentInChildren<AircraftLauncher>(true);
    if (launcher == nullptr)
        Debug::LogError(
            String::Concat("ShipModelBuilder: the aircraft model carries no launcher: "_s, model->get_name()));
    else
    {
        launcher->data = record;
        // Its own flyover record too: the one the prefab's copy holds is a blank.
        launcher->flyoverData = ShipFactory::CreateAircraftData(AircraftLauncher::kFlyoverKind);
    }
    return record;
}

void ShipModelBuilder::ReplaceAircraft(Ref<Transform> mount, Ref<ShipData> data, int32_t index)
{
    if (mount == nullptr)
        return;
    Ref<scriptrt::Array<Ref<Transform>>> below = mount->GetComponentsInChildren<Transform>(true);
    for (int32_t i = 0; i < below->get_Length(); ++i)
        if ((*below)[i] != mount)
            QuellinEngine::Object::Destroy((*below)[i]->get_gameObject());
    AttachAircraft(mount, data, index);
}

void ShipModelBuilder::ReplaceWeapon(Ref<Transform> mount, Ref<ShipData> data, int32_t index)
{
    if (mount == nullptr)
        return;
    Ref<scriptrt::Array<Ref<Transform>>> below = mount->GetComponentsInChildren<Transform>(true);
    for (int32_t i = 0; i < below->get_Length(); ++i)
        if ((*below)[i] != mount)
            QuellinEngine::Object::Destroy((*below)[i]->get_gameObject());
    AttachWeapon(mount, data, index);
}
} // namespace Game

SCRIPT_REFLECT(Game::ShipModelBuilder, "Game", SCRIPT_FIELD(shipPrefabs), SCRIPT_FIELD(kind3Prefab),
               SCRIPT_FIELD(kind5Prefab), SCRIPT_FIELD(weaponPrefabs), SCRIPT_FIELD(aircraftPrefabs),
               SCRIPT_FIELD(shipDecorationPrefab), SCRIPT_FIELD(effectPrefab), SCRIPT_FIELD(kind4Prefab),
               SCRIPT_STATIC_FIELD(instance), SCRIPT_METHOD(BuildUnit), SCRIPT_METHOD(AttachWeapon),
               SCRIPT_METHOD(ReplaceWeapon), SCRIPT_METHOD(AttachAircraft), SCRIPT_METHOD(ReplaceAircraft));
