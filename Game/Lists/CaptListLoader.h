#pragma once
// CaptListLoader: loads the captain list when its scene object starts and hands the captains to
// the central state (AppBootstrap::captainPool).
//
//     Ref<Array<Ref<ShipExtraData>>> captains = CaptListLoader::Parse(text);   // also stored
//
// Rows (after the header row, which is skipped): faction, rating, name, flag. Column 3 is read
// first, so a row needs four cells before any captain is made; each captain gets a new empty item
// list. A malformed row stops the load with the class library's exception (a too short row
// IndexOutOfRangeException, an unknown faction ArgumentException, a rating that is no whole
// number FormatException, an empty text ArgumentOutOfRangeException) and nothing is stored.
// A missing asset logs the captain list's error and stores nothing: the earlier array stays.
#include "Game/Records/ShipExtraData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Array.h"

namespace Game
{
class CaptListLoader : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CaptListLoader, QuellinEngine::CodeBehaviour);

public:
    using Entries = scriptrt::Array<scriptrt::Ref<ShipExtraData>>;

    void Start() { Load(); }
    // The list from its text asset in the resources; null (after the logged error) when missing.
    scriptrt::Ref<Entries> Load();
    static scriptrt::Ref<Entries> Parse(scriptrt::Ref<System::String> text);
};
} // namespace Game
