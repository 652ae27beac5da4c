#include "Game/Lists/CaptListLoader.h"

#include "Game/Lists/CsvReader.h"
#include "Game/Lists/ListCells.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/ListNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using scriptrt::Ref;

Ref<CaptListLoader::Entries> CaptListLoader::Load()
{
    Ref<QuellinEngine::TextAsset> asset = QuellinEngine::Resources::Load<QuellinEngine::TextAsset>(
        System::String::FromUTF16(ListNames::CaptainsResource));
    if (asset == nullptr)
    {
        QuellinEngine::Debug::LogError(System::String::FromUTF16(ListNames::CaptainsError));
        return nullptr;
    }
    return Parse(asset->get_text());
}

Ref<CaptListLoader::Entries> CaptListLoader::Parse(Ref<System::String> text)
{
    Ref<CsvReader::Rows> rows = CsvReader::Parse(text);
    rows->RemoveAt(0); // the header row
    auto captains = System::Collections::Generic::List<Ref<ShipExtraData>>::New();
    for (int32_t r = 0; r < rows->get_Count(); ++r)
    {
        auto cells = scriptrt::Cast<CsvReader::Row>(rows->get_Item(r)->Clone());
        const bool available = ListCells::ParseFlag(ListCells::Cell(cells, 3));
        Ref<ShipExtraData> captain = ShipExtraData::New();
        captain->nation = ListCells::ParseEnum<Faction>(ListCells::Cell(cells, 0));
        captain->cost = ListCells::ParseRating(ListCells::Cell(cells, 1));
        captain->name = ListCells::ParseText(ListCells::Cell(cells, 2));
        captain->available = available;
        captain->items = System::Collections::Generic::List<int32_t>::New();
        captains->Add(captain);
    }
    Ref<Entries> entries = captains->ToArray();
    AppBootstrap::get_Instance()->captainPool = entries;
    return entries;
}
} // namespace Game

SCRIPT_REFLECT(Game::CaptListLoader, "Game", SCRIPT_METHOD(Load), SCRIPT_METHOD(Parse));
