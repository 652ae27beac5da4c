#include "Game/Lists/Bound/BoundListLoaders.h"

#include "Generated/ListNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
// The text asset of a list, or null after logging the list's error.
Ref<System::String> ListText(std::u16string_view resource, std::u16string_view error)
{
    Ref<QuellinEngine::TextAsset> asset =
        QuellinEngine::Resources::Load<QuellinEngine::TextAsset>(System::String::FromUTF16(resource));
    if (asset == nullptr)
    {
        QuellinEngine::Debug::LogError(System::String::FromUTF16(error));
        return nullptr;
    }
    return asset->get_text();
}
} // namespace

// ---- Captains ---------------------------------------------------------------------------------

void WWWCaptList::Start()
{
    StartCoroutine(LoadAfterOneFrame());
}

Ref<System::Collections::IEnumerator> WWWCaptList::LoadAfterOneFrame()
{
    co_yield scriptrt::Box(int32_t(1));
    Load();
}

Ref<WWWCaptList::Entries> WWWCaptList::Load()
{
    Ref<System::String> text = ListText(ListNames::CaptainsResource, ListNames::CaptainsError);
    return text == nullptr ? nullptr : Parse(text);
}

Ref<WWWCaptList::Entries> WWWCaptList::Parse(Ref<System::String> text)
{
    return CaptListLoader::Parse(text);
}

// ---- Ship names -------------------------------------------------------------------------------

void WWWShipNamesList::Start()
{
    StartCoroutine(LoadAfterOneFrame());
}

Ref<System::Collections::IEnumerator> WWWShipNamesList::LoadAfterOneFrame()
{
    co_yield scriptrt::Box(int32_t(1));
    Load();
}

Ref<WWWShipNamesList::Entries> WWWShipNamesList::Load()
{
    Ref<System::String> text = ListText(ListNames::ShipNamesResource, ListNames::ShipNamesBoundError);
    return text == nullptr ? nullptr : Parse(text);
}

Ref<WWWShipNamesList::Entries> WWWShipNamesList::Parse(Ref<System::String> text)
{
    return ShipNamesListLoader::Parse(text);
}

// ---- Territories ------------------------------------------------------------------------------

void WWWTerritoryList::Start()
{
    StartCoroutine(WaitOneFrame());
}

Ref<System::Collections::IEnumerator> WWWTerritoryList::WaitOneFrame()
{
    co_yield scriptrt::Box(int32_t(1));
}

Ref<WWWTerritoryList::Entries> WWWTerritoryList::Load()
{
    Ref<System::String> text = ListText(ListNames::TerritoriesResource, ListNames::TerritoriesError);
    return text == nullptr ? nullptr : Parse(text);
}

Ref<WWWTerritoryList::Entries> WWWTerritoryList::Parse(Ref<System::String> text)
{
    return TerritoryList::Parse(text);
}
} // namespace Game

SCRIPT_REFLECT(Game::WWWCaptList, "Game", SCRIPT_METHOD(Start), SCRIPT_METHOD(LoadAfterOneFrame), SCRIPT_METHOD(Load),
               SCRIPT_METHOD(Parse));
SCRIPT_REFLECT(Game::WWWShipNamesList, "Game", SCRIPT_METHOD(Start), SCRIPT_METHOD(LoadAfterOneFrame),
               SCRIPT_METHOD(Load), SCRIPT_METHOD(Parse));
SCRIPT_REFLECT(Game::WWWTerritoryList, "Game", SCRIPT_METHOD(Start), SCRIPT_METHOD(WaitOneFrame), SCRIPT_METHOD(Load),
               SCRIPT_METHOD(Parse));
