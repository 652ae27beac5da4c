#pragma once
// The list loaders as bound behaviours (they join the data-binding services like every bound
// behaviour): WWWCaptList, WWWShipNamesList and WWWTerritoryList. Each starts a routine from its
// Start message that waits one frame (it yields the boxed 1); the captain and ship-name loaders
// then load their list, the territory loader ends without loading (its Load works when called).
//
//     frame 1: Start -> the routine yields        (nothing stored yet)
//     frame 2: the routine resumes -> Load        (AppBootstrap::captainPool / shipNames set)
//
// Load and Parse read and store exactly as the plain loaders do (CaptListLoader,
// ShipNamesListLoader, TerritoryList): same resource names, cell parsers and stored arrays. A
// missing asset logs the list's error (the bound ship-name loader has an error text of its own)
// and stores nothing; a malformed row stops the load with its exception.
#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/Lists/CaptListLoader.h"
#include "Game/Lists/ShipNamesListLoader.h"
#include "Game/Lists/TerritoryList.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
class WWWCaptList : public BoundBehaviour
{
    SCRIPT_CLASS(WWWCaptList, BoundBehaviour);

public:
    using Entries = CaptListLoader::Entries;

    void Start();
    // One frame, then Load.
    Ref<System::Collections::IEnumerator> LoadAfterOneFrame();
    // The list from its text asset in the resources; null (after the logged error) when missing.
    Ref<Entries> Load();
    static Ref<Entries> Parse(Ref<System::String> text);
};

class WWWShipNamesList : public BoundBehaviour
{
    SCRIPT_CLASS(WWWShipNamesList, BoundBehaviour);

public:
    using Entries = ShipNamesListLoader::Entries;

    void Start();
    Ref<System::Collections::IEnumerator> LoadAfterOneFrame();
    Ref<Entries> Load();
    static Ref<Entries> Parse(Ref<System::String> text);
};

class WWWTerritoryList : public BoundBehaviour
{
    SCRIPT_CLASS(WWWTerritoryList, BoundBehaviour);

public:
    using Entries = TerritoryList::Entries;

    void Start();
    // One frame, and nothing else: nothing in the game loads the territories at start-up.
    Ref<System::Collections::IEnumerator> WaitOneFrame();
    Ref<Entries> Load();
    static Ref<Entries> Parse(Ref<System::String> text);
};
} // namespace Game
