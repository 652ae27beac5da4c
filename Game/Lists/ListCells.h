#pragma once
// ListCells: the cell parsers of the data lists, one per value kind. Besides null and the empty
// text, two texts count as blank for some of them: a single space (the blank marker) and a single
// comma.
//
//     Faction f = ListCells::ParseEnum<Faction>(cell);     // blank or "," -> 0; unknown name -> ArgumentException
//     int32_t n = ListCells::ParseInt(cell);                // blank -> 0; "," or "x" -> FormatException
//     auto ids = ListCells::ParseIntList(cell);             // "1,,3" -> [1, 0, 3]
//
// | parser       | blank forms giving 0 / false / empty | otherwise                                      |
// |--------------|--------------------------------------|------------------------------------------------|
// | ParseEnum    | null, "", " ", ","                   | Enum.Parse (case-sensitive; a number is taken)   |
// | ParseInt     | null, "", " "                        | Int32.Parse (sign and white space around)      |
// | ParseRating  | none                                 | Int32.Parse of the unchanged cell              |
// | ParseBool    | null, "", " "                        | Boolean.Parse ("true"/"false", any case)       |
// | ParseFlag    | never fails                          | "true" in any case (white space around) -> true |
// | ParseIntList | null, "", " ", ","                   | split at commas; empty parts 0, others strict  |
// | ParseEnumList| null, "", " ", ","                   | split at commas; empty parts 0, others by name |
// | ParseText    | -                                    | the cell unchanged                             |
#include <cstdint>

#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"
#include "scriptrt/TypeOf.h"

namespace Game
{
using scriptrt::Ref;

class ListCells : public System::Object
{
    SCRIPT_CLASS(ListCells, System::Object);

public:
    // Null, empty, or the blank marker " ".
    static bool IsBlank(Ref<System::String> cell);
    // IsBlank, or a single comma.
    static bool IsBlankOrComma(Ref<System::String> cell);

    // The type object of an enumeration of the game.
    template<class E>
    static Ref<System::Type> EnumType()
    {
        return Ref<System::Type>(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<E>()));
    }

    template<class E>
    static E ParseEnum(Ref<System::String> cell)
    {
        if (IsBlankOrComma(cell))
            return E(0);
        return scriptrt::Unbox<E>(ParseEnumValue(EnumType<E>(), cell));
    }
    template<class E>
    static Ref<System::Collections::Generic::List<E>> ParseEnumList(Ref<System::String> cell)
    {
        auto list = System::Collections::Generic::List<E>::New();
        if (IsBlankOrComma(cell))
            return list;
        Ref<System::Type> type = EnumType<E>();
        for (Ref<System::String> part : *cell->Split(u','))
            list->Add(part->get_Length() == 0 ? E(0) : scriptrt::Unbox<E>(ParseEnumValue(type, part)));
        return list;
    }
    static int32_t ParseInt(Ref<System::String> cell);
    static int32_t ParseRating(Ref<System::String> cell);
    static bool ParseBool(Ref<System::String> cell);
    static bool ParseFlag(Ref<System::String> cell);
    static Ref<System::Collections::Generic::List<int32_t>> ParseIntList(Ref<System::String> cell);
    static Ref<System::String> ParseText(Ref<System::String> cell) { return cell; }

    // The named member (or number) of the enumeration, boxed; ArgumentException when it names none.
    static Ref<System::Object> ParseEnumValue(Ref<System::Type> enumType, Ref<System::String> cell);
    // The cell at `column` of a row; a row too short for it raises IndexOutOfRangeException.
    static Ref<System::String> Cell(Ref<scriptrt::Array<Ref<System::String>>> row, int32_t column);
};
} // namespace Game
