#include "Game/Lists/ListCells.h"

#include "scriptrt/Exception.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"

namespace Game
{
bool ListCells::IsBlank(Ref<System::String> cell)
{
    return cell == nullptr || cell->get_Length() == 0 || cell->View() == u" ";
}

bool ListCells::IsBlankOrComma(Ref<System::String> cell)
{
    return IsBlank(cell) || cell->View() == u",";
}

int32_t ListCells::ParseInt(Ref<System::String> cell)
{
    return IsBlank(cell) ? 0 : ParseRating(cell);
}

int32_t ListCells::ParseRating(Ref<System::String> cell)
{
    return scriptrt::ParseInt32(cell, System::Globalization::NumberStyles::Integer);
}

bool ListCells::ParseBool(Ref<System::String> cell)
{
    return IsBlank(cell) ? false : scriptrt::ParseBoolean(cell);
}

bool ListCells::ParseFlag(Ref<System::String> cell)
{
    // Lower-cased and tried: anything but "true" is false, and nothing fails.
    bool value = false;
    return cell != nullptr && scriptrt::ParseBoolean(cell->ToLower()->View(), value) && value;
}

Ref<System::Collections::Generic::List<int32_t>> ListCells::ParseIntList(Ref<System::String> cell)
{
    auto list = System::Collections::Generic::List<int32_t>::New();
    if (IsBlankOrComma(cell))
        return list;
    for (Ref<System::String> part : *cell->Split(u','))
        list->Add(part->get_Length() == 0 ? 0 : ParseRating(part));
    return list;
}

Ref<System::Object> ListCells::ParseEnumValue(Ref<System::Type> enumType, Ref<System::String> cell)
{
    return System::Enum::Parse(enumType, cell);
}

Ref<System::String> ListCells::Cell(Ref<scriptrt::Array<Ref<System::String>>> row, int32_t column)
{
    if (column < 0 || column >= row->get_Length())
        scriptrt::Throw(System::IndexOutOfRangeException::New());
    return (*row)[column];
}
} // namespace Game

SCRIPT_REFLECT(Game::ListCells, "Game", SCRIPT_METHOD(IsBlank), SCRIPT_METHOD(IsBlankOrComma), SCRIPT_METHOD(ParseInt),
               SCRIPT_METHOD(ParseRating), SCRIPT_METHOD(ParseBool), SCRIPT_METHOD(ParseFlag),
               SCRIPT_METHOD(ParseIntList), SCRIPT_METHOD(ParseText), SCRIPT_METHOD(ParseEnumValue),
               SCRIPT_METHOD(Cell));
