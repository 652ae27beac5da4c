#pragma once
// CsvReader: the game's small CSV reader. A text becomes a list of rows, each row an array of
// cell texts, left to right; rows may differ in length and a cell is never null.
//
//     auto rows = CsvReader::Parse("Faction,Name\nAldren,\"Smith, J.\"\n"_s);   // 2 rows of 2 cells
//     auto again = CsvReader::ReadFile("lists/captains.csv"_s);                 // CR LF read as LF
//
// - A comma ends a cell and a line feed ends a row (it belongs to no cell); inside double quotes
//   both belong to the cell. A quote anywhere outside quotes opens them, also mid-cell.
// - Inside quotes, two quotes are an escaped quote and three are an escaped quote followed by the
//   closing one. A text that ends inside quotes ends its last row there.
// - A cell is cleaned in this order: each escaped quote (ListNames::CellQuote) becomes one quote,
//   one trailing carriage return is dropped, then surrounding quotes are dropped.
// - "a,b\n" is one row; "a,b,\n" gives [a, b, ""] while "a,b," at the very end gives [a, b]; an
//   empty line is a row of one empty cell.
// A null text raises NullReferenceException; ReadFile raises what File.ReadAllBytes raises.
#include <cstdint>

#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class CsvReader : public System::Object
{
    SCRIPT_CLASS(CsvReader, System::Object);

public:
    using Row = scriptrt::Array<Ref<System::String>>;
    using Rows = System::Collections::Generic::List<Ref<Row>>;
    using Cells = System::Collections::Generic::List<Ref<System::String>>;

    // The file's bytes as UTF-8, every CR LF turned into LF, then Parse.
    static Ref<Rows> ReadFile(Ref<System::String> path);
    static Ref<Rows> Parse(Ref<System::String> text);
    // One row from `index`; leaves `index` on the first character of the next row (or at the end).
    static Ref<Row> ParseLine(Ref<System::String> text, int32_t& index);
    // Cuts text[start, end) as a cell, cleans it, appends it and sets start to end + 1.
    static void AddCell(Ref<Cells> cells, Ref<System::String> text, int32_t end, int32_t& start);
};
} // namespace Game
