#include "Game/Lists/ShipNamesListLoader.h"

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

Ref<ShipNamesListLoader::Entries> ShipNamesListLoader::Load()
{
    Ref<QuellinEngine::TextAsset> asset = QuellinEngine::Resources::Load<QuellinEngine::TextAsset>(
        System::String::FromUTF16(ListNames::ShipNamesResource));
    if (asset == nullptr)
    {
        QuellinEngine::Debug::LogError(System::String::FromUTF16(ListNames::ShipNamesError));
        return nullptr;
    }
    return Parse(asset->get_text());
}

Ref<ShipNamesListLoader::Entries> ShipNamesListLoader::Parse(Ref<System::String> text)
{
    Ref<CsvReader::Rows> rows = CsvReader::Parse(text);
    rows->RemoveAt(0); // the header row
    auto names = System::Collections::Generic::List<Ref<ShipNameData>>::New();
    for (int32_t r = 0; r < rows->get_Count(); ++r)
    {
        auto cells = scriptrt::Cast<CsvReader::Row>(rows->get_Item(r)->Clone());
        Ref<ShipNameData> entry = ShipNameData::New();
        entry->nation = ListCells::ParseEnum<Faction>(ListCells::Cell(cells, 0));
        entry->shipTypeId = ListCells::ParseEnum<ShipType>(ListCells::Cell(cells, 1));
        entry->shipName = ListCells::ParseText(ListCells::Cell(cells, 2));
        names->Add(entry);
    }
    Ref<Entries> entries = names->ToArray();
    AppBootstrap::get_Instance()->shipNames = entries;
    return entries;
}
} // namespace Game

SCRIPT_REFLECT(Game::ShipNamesListLoader, "Game", SCRIPT_METHOD(Load), SCRIPT_METHOD(Parse));
