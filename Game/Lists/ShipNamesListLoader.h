#pragma once
// ShipNamesListLoader: loads the ship-name list when its scene object starts and hands the entries
// to the central state (AppBootstrap::shipNames), where the ship factory draws names by faction
// and ship type.
//
//     Ref<Array<Ref<ShipNameData>>> names = ShipNamesListLoader::Parse(text);   // also stored
//
// Rows (after the header row): faction, ship type, name; each entry is made first and its columns
// read in order. A malformed row stops the load with the class library's exception and nothing is
// stored; a missing asset logs the ship-name list's error and the earlier array stays.
#include "Game/Records/ShipNameData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Array.h"

namespace Game
{
class ShipNamesListLoader : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShipNamesListLoader, QuellinEngine::CodeBehaviour);

public:
    using Entries = scriptrt::Array<scriptrt::Ref<ShipNameData>>;

    void Start() { Load(); }
    scriptrt::Ref<Entries> Load();
    static scriptrt::Ref<Entries> Parse(scriptrt::Ref<System::String> text);
};
} // namespace Game
