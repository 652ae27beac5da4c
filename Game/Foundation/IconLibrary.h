#pragma once
// IconLibrary: the lasting holder of the game's small icons, one sprite array per numbering, each
// indexed by the value itself: team or nation (0-4), ship type (0-7), unit kind (0-5), weapon kind
// (0-15), aircraft type (0-4) and depth level (0-2). The boot scene fills the arrays (with the
// sprites of the builder's icon atlas, art/hud/Icons) and the library keeps itself through scene loads.
//
//     Ref<Sprite> flag = IconLibrary::get_Instance()->TeamIcon(player->faction);
//
// A value outside its array (or an array left unset) logs one warning naming the set and the
// value and gives null, so a caller shows an empty icon and carries on.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/Sprite.h"
#include "scriptrt/Array.h"

namespace Game
{
class IconLibrary : public PersistentSingleton<IconLibrary>
{
    SCRIPT_CLASS(IconLibrary, PersistentSingleton<IconLibrary>);

public:
    using SpriteArray = scriptrt::Array<Ref<QuellinEngine::Sprite>>;

    Ref<SpriteArray> teamIcons;
    Ref<SpriteArray> shipTypeIcons;
    Ref<SpriteArray> unitKindIcons;
    Ref<SpriteArray> weaponKindIcons;
    Ref<SpriteArray> aircraftIcons;
    Ref<SpriteArray> depthIcons;

    // Kept through scene loads: the boot scene's library serves every later scene.
    void Awake();

    Ref<QuellinEngine::Sprite> TeamIcon(int32_t team);
    Ref<QuellinEngine::Sprite> ShipTypeIcon(int32_t shipType);
    Ref<QuellinEngine::Sprite> UnitKindIcon(int32_t kind);
    Ref<QuellinEngine::Sprite> WeaponKindIcon(int32_t kind);
    Ref<QuellinEngine::Sprite> AircraftIcon(int32_t aircraftType);
    Ref<QuellinEngine::Sprite> DepthIcon(int32_t depth);

    // The element `index` of `icons`, or null with a warning "IconLibrary: no <set> icon <index>".
    static Ref<QuellinEngine::Sprite> Pick(const Ref<SpriteArray>& icons, int32_t index, const char* set);
};
} // namespace Game
