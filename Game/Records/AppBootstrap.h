#pragma once
// AppBootstrap: the application's central state, a persistent singleton (one object, found or
// created on first use, kept through scene loads). The list loaders replace its arrays whole on
// every successful load; a failed load leaves the earlier array (possibly null) in place.
//
//     Ref<ShipExtraData> captain = ListUtility::RandomElement(AppBootstrap::get_Instance()->captainPool);
#include "Game/Foundation/Singletons.h"
#include "Game/Records/LevelRecord.h"
#include "Game/Records/ShipExtraData.h"
#include "Game/Records/ShipNameData.h"
#include "scriptrt/Array.h"

namespace Game
{
class AppBootstrap : public PersistentSingleton<AppBootstrap>
{
    SCRIPT_CLASS(AppBootstrap, PersistentSingleton<AppBootstrap>);

public:
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<ShipExtraData>>> captainPool; // the captain list
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<ShipNameData>>> shipNames;    // the ship-name list
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<LevelRecord>>> levels;        // the territory list
};
} // namespace Game
