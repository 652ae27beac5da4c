#include "Game/Records/TerritoryData.h"

#include <string>
#include <vector>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using scriptrt::Ref;
using System::String;

std::vector<std::string> SplitCells(const std::string& text, char separator)
{
    std::vector<std::string> cells;
    std::string cell;
    for (char c : text)
    {
        if (c == separator)
        {
            cells.push_back(cell);
            cell.clear();
        }
        else if (c != '\r' && c != '\n')
            cell += c;
    }
    cells.push_back(cell);
    return cells;
}

bool ParseNumber(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    size_t used = 0;
    try
    {
        value = std::stoi(text, &used);
    }
    catch (...)
    {
        return false;
    }
    return used == text.size();
}

bool ParseList(const std::string& cell, std::vector<int32_t>& values)
{
    values.clear();
    if (cell.empty())
        return true;
    for (const std::string& part : SplitCells(cell, ';'))
    {
        int32_t v = 0;
        if (!ParseNumber(part, v))
            return false;
        values.push_back(v);
    }
    return true;
}

Ref<scriptrt::Array<int32_t>> ToArray(const std::vector<int32_t>& values)
{
    auto array = scriptrt::Array<int32_t>::New(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*array)[int32_t(i)] = values[i];
    return array;
}

Ref<String> TextOrNull(const std::string& cell)
{
    return cell.empty() ? String::Empty() : String::FromUTF8(cell);
}
} // namespace

Ref<String> TerritoryData::SideTermName(int32_t side)
{
    switch (side)
    {
        case 1: return "atlantic"_s;
        case 2: return "pacific"_s;
        default: return String::Empty();
    }
}

Ref<String> TerritoryData::TermName()
{
    return String::Concat(String::Concat(SideTermName(side), "_"_s), String::FromUTF8(std::to_string(id)));
}

int32_t TerritoryData::SlotShipCount(int32_t difficulty)
{
    int32_t count = 0;
    for (int32_t j = 0; j < SlotWidth(); ++j)
        if (SlotAt(difficulty, j) != 0)
            ++count;
    return count;
}

int32_t TerritoryData::SlotRowCount()
{
    return shipSlots == nullptr ? 0 : shipSlots->get_Length();
}

int32_t TerritoryData::SlotWidth()
{
    return SlotRowCount() == 0 || (*shipSlots)[0] == nullptr ? 0 : (*shipSlots)[0]->get_Length();
}

int32_t TerritoryData::SlotAt(int32_t difficulty, int32_t slot)
{
    if (difficulty < 0 || difficulty >= SlotRowCount())
        return 0;
    Ref<scriptrt::Array<int32_t>> row = (*shipSlots)[difficulty];
    return row == nullptr || slot < 0 || slot >= row->get_Length() ? 0 : (*row)[slot];
}

Ref<scriptrt::Array<Ref<scriptrt::Array<int32_t>>>> TerritoryData::NewSlotTable(int32_t rows, int32_t width)
{
    auto table = scriptrt::Array<Ref<scriptrt::Array<int32_t>>>::New(rows);
    for (int32_t d = 0; d < rows; ++d)
        (*table)[d] = scriptrt::Array<int32_t>::New(width);
    return table;
}

Ref<TerritoryData> TerritoryData::FromRow(Ref<String> row)
{
    const std::string text = row == nullptr ? std::string() : row->ToUTF8();
    std::vector<std::string> cells = SplitCells(text, ',');
    auto fail = [&](const char* what) -> Ref<TerritoryData> {
        QuellinEngine::Debug::LogError(
            String::FromUTF8("Campaign territory row \"" + text + "\": " + std::string(what) + " does not parse"));
        return nullptr;
    };
    if (cells.size() < 13)
        return fail("the row (13 cells)");
    Ref<TerritoryData> data = TerritoryData::New();
    int32_t port = 0;
    if (!ParseNumber(cells[0], data->id) || !ParseNumber(cells[1], data->owner) ||
        !ParseNumber(cells[2], data->income) || !ParseNumber(cells[3], data->transportsNeeded))
        return fail("a number of cells 0-3");
    std::vector<int32_t> values;
    if (!ParseList(cells[4], values))
        return fail("the neighbour list");
    data->neighbours = ToArray(values);
    if (!ParseNumber(cells[5], port))
        return fail("the port flag");
    data->hasPort = port != 0;
    std::vector<int32_t> slots[3];
    size_t width = 0;
    for (int d = 0; d < 3; ++d)
    {
        if (!ParseList(cells[6 + d], slots[d]))
            return fail("a slot row");
        width = std::max(width, slots[d].size());
    }
    data->shipSlots = NewSlotTable(3, int32_t(width));
    for (int d = 0; d < 3; ++d)
        for (size_t j = 0; j < slots[d].size(); ++j)
            (*(*data->shipSlots)[d])[int32_t(j)] = slots[d][j];
    if (!ParseList(cells[9], values))
        return fail("the defence list");
    data->defenceKinds = ToArray(values);
    data->displayName = TextOrNull(cells[10]);
    data->sceneName = TextOrNull(cells[11]);
    data->secondText = TextOrNull(cells[12]);
    data->levelKey = data->displayName;
    data->levelIndex = data->id;
    return data;
}
} // namespace Game

SCRIPT_REFLECT(Game::TerritoryData, "Game", SCRIPT_FIELD(id), SCRIPT_FIELD(owner), SCRIPT_FIELD(income),
               SCRIPT_FIELD(transportsNeeded), SCRIPT_FIELD(neighbours), SCRIPT_FIELD(hasPort), SCRIPT_FIELD(scouted),
               SCRIPT_FIELD(shipSlots), SCRIPT_FIELD(defenceKinds), SCRIPT_FIELD(side), SCRIPT_FIELD(purchaseCount),
               SCRIPT_FIELD(displayName), SCRIPT_FIELD(secondText), SCRIPT_FIELD(bonusValue),
               SCRIPT_FIELD(transportRequests), SCRIPT_METHOD(SideTermName), SCRIPT_METHOD(TermName),
               SCRIPT_METHOD(FromRow), SCRIPT_METHOD(SlotShipCount), SCRIPT_METHOD(SlotRowCount),
               SCRIPT_METHOD(SlotWidth), SCRIPT_METHOD(SlotAt), SCRIPT_METHOD(NewSlotTable), SCRIPT_SERIALIZABLE);
