#include "Game/Lists/TerritoryList.h"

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

Ref<TerritoryList::Entries> TerritoryList::Load()
{
    Ref<QuellinEngine::TextAsset> asset = QuellinEngine::Resources::Load<QuellinEngine::TextAsset>(
        System::String::FromUTF16(ListNames::TerritoriesResource));
    if (asset == nullptr)
    {
        QuellinEngine::Debug::LogError(System::String::FromUTF16(ListNames::TerritoriesError));
        return nullptr;
    }
    return Parse(asset->get_text());
}

void TerritoryList::FillRecord(Ref<LevelRecord> record, Ref<scriptrt::Array<Ref<System::String>>> cells)
{
    record->levelKey = ListCells::ParseText(ListCells::Cell(cells, 0));
    record->levelIndex = ListCells::ParseInt(ListCells::Cell(cells, 1));
    record->column2 = ListCells::ParseInt(ListCells::Cell(cells, 2));
    record->column3 = ListCells::ParseInt(ListCells::Cell(cells, 3));
    record->column4 = ListCells::ParseInt(ListCells::Cell(cells, 4));
    record->column5 = ListCells::ParseIntList(ListCells::Cell(cells, 5))->ToArray();
    record->sceneName = ListCells::ParseText(ListCells::Cell(cells, 6));
    record->column7 = ListCells::ParseBool(ListCells::Cell(cells, 7));
    record->powerUpKinds = ParsePowerUpList(ListCells::Cell(cells, 9))->ToArray();
}

Ref<TerritoryList::Entries> TerritoryList::Parse(Ref<System::String> text)
{
    Ref<CsvReader::Rows> rows = CsvReader::Parse(text);
    rows->RemoveAt(0); // the header row
    auto levels = System::Collections::Generic::List<Ref<LevelRecord>>::New();
    for (int32_t r = 0; r < rows->get_Count(); ++r)
    {
        auto cells = scriptrt::Cast<CsvReader::Row>(rows->get_Item(r)->Clone());
        Ref<LevelRecord> record = LevelRecord::New();
        FillRecord(record, cells);
        levels->Add(record);
    }
    Ref<Entries> entries = levels->ToArray();
    AppBootstrap::get_Instance()->levels = entries;
    return entries;
}

Ref<System::Collections::Generic::List<ShipType>> TerritoryList::ParseShipTypeList(Ref<System::String> cell)
{
    return ListCells::ParseEnumList<ShipType>(cell);
}

Ref<System::Collections::Generic::List<PowerUpKind>> TerritoryList::ParsePowerUpList(Ref<System::String> cell)
{
    return ListCells::ParseEnumList<PowerUpKind>(cell);
}
} // namespace Game

SCRIPT_REFLECT(Game::TerritoryList, "Game", SCRIPT_METHOD(Load), SCRIPT_METHOD(Parse), SCRIPT_METHOD(FillRecord),
               SCRIPT_METHOD(ParseShipTypeList), SCRIPT_METHOD(ParsePowerUpList));
