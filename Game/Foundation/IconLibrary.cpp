#include "Game/Foundation/IconLibrary.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::Sprite;
using System::String;

void IconLibrary::Awake()
{
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
}

Ref<Sprite> IconLibrary::Pick(const Ref<SpriteArray>& icons, int32_t index, const char* set)
{
    if (icons != nullptr && index >= 0 && index < icons->get_Length())
        return (*icons)[index];
    QuellinEngine::Debug::LogWarning(String::Format("IconLibrary: no {0} icon {1}"_s, String::FromUTF8(set), index));
    return nullptr;
}

Ref<Sprite> IconLibrary::TeamIcon(int32_t team)
{
    return Pick(teamIcons, team, "team");
}
Ref<Sprite> IconLibrary::ShipTypeIcon(int32_t shipType)
{
    return Pick(shipTypeIcons, shipType, "ship type");
}
Ref<Sprite> IconLibrary::UnitKindIcon(int32_t kind)
{
    return Pick(unitKindIcons, kind, "unit kind");
}
Ref<Sprite> IconLibrary::WeaponKindIcon(int32_t kind)
{
    return Pick(weaponKindIcons, kind, "weapon kind");
}
Ref<Sprite> IconLibrary::AircraftIcon(int32_t aircraftType)
{
    return Pick(aircraftIcons, aircraftType, "aircraft");
}
Ref<Sprite> IconLibrary::DepthIcon(int32_t depth)
{
    return Pick(depthIcons, depth, "depth");
}
} // namespace Game

SCRIPT_REFLECT(Game::IconLibrary, "Game", SCRIPT_FIELD(teamIcons), SCRIPT_FIELD(shipTypeIcons),
               SCRIPT_FIELD(unitKindIcons), SCRIPT_FIELD(weaponKindIcons), SCRIPT_FIELD(aircraftIcons),
               SCRIPT_FIELD(depthIcons), SCRIPT_METHOD(TeamIcon), SCRIPT_METHOD(ShipTypeIcon),
               SCRIPT_METHOD(UnitKindIcon), SCRIPT_METHOD(WeaponKindIcon), SCRIPT_METHOD(AircraftIcon),
               SCRIPT_METHOD(DepthIcon));
