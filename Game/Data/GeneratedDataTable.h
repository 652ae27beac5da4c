#pragma once
// GeneratedDataRow / GeneratedDataTable: the two bases of the game's design-data tables. The table
// generator (Tools/TableGenerator) writes one row class and one table class per table from
// Content/tables; this file holds what they share: cell parsing, text access to columns, and the
// lookups by key name and by position with their error lines.
//
//     Ref<ShipRow> destroyer = ShipTable::get_Instance()->rows->get_Item(0);
//     int32_t speed = destroyer->Speed;                                // typed field
//     Ref<WeaponRow> gun = WeaponTable::get_Instance()->GetTypedRow("Number3"_s);   // null + error line
//     Ref<String> text = destroyer->GetStringData("Speed"_s);           // "32"
//
// A table is built, all its cells parsed, on the first `Instance` read. A cell that does not parse
// leaves its field at 0, 0.0 or false (a list gets 0 or NaN for the piece) and logs one error line
// made of the column's text, the cell and the type's text. Text access never logs.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

enum class DataColumnType : uint8_t
{
    Text,
    Integer,
    Real,
    Boolean,
    IntegerList,
    RealList
};

// The fixed texts of the names contract that every table uses.
struct DataTableTexts
{
    std::u16string_view integerText, realText, booleanText;
    std::u16string_view integerListText, realListText;
    std::u16string_view lookupNameText, lookupPositionText;
    std::u16string_view separator;
};

struct DataColumn
{
    std::u16string_view name;
    std::u16string_view label; // before the column's text in ToString
    std::u16string_view error; // before the failing cell in an error line
    DataColumnType type;
};

// One per row class. The name map is built on the first GetStringData with a name, once per row
// class, and lives as long as the program.
struct DataRowSchema
{
    int32_t columnCount;
    const DataColumn* columns;
    bool linearNames; // compare names in turn instead of the map (the two-column rows)
    const DataTableTexts* texts;
    std::unordered_map<std::u16string_view, int32_t>* nameMap;
    int32_t nameMapBuilds;
};

// One per table: the key names and the cell texts, row-major.
struct DataTableSchema
{
    int32_t rowCount;
    const std::u16string_view* keys;
    const std::u16string_view* cells;
    DataRowSchema* row;
    std::unordered_map<std::u16string_view, int32_t>* keyMap;
};

// Cell parsing by column type (what the generated rows call while they build).
namespace DataCells
{
Ref<System::String> Text(std::u16string_view cell);
int32_t Integer(std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts);
float Real(std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts);
bool Boolean(std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts);
void IntegerList(System::Collections::Generic::List<int32_t>* list, std::u16string_view cell, const DataColumn& column,
                 const DataTableTexts& texts);
void RealList(System::Collections::Generic::List<float>* list, std::u16string_view cell, const DataColumn& column,
              const DataTableTexts& texts);
// Column texts of Item.
Ref<System::String> IntegerText(int32_t value);
Ref<System::String> RealText(float value);
Ref<System::String> BooleanText(bool value);
Ref<System::String> FixedText(std::u16string_view text); // interned once per text
} // namespace DataCells

class GeneratedDataRow : public System::Object
{
    SCRIPT_CLASS(GeneratedDataRow, System::Object);

public:
    int32_t get_Length() { return RowSchema().columnCount; }
    // The text of a column by position; "" outside 0 .. Length - 1.
    virtual Ref<System::String> get_Item(int32_t column);
    Ref<System::String> GetData(int32_t column) { return get_Item(column); }
    // The text of a column by its name (ordinal); "" for null or an unknown name.
    Ref<System::String> GetStringData(Ref<System::String> name);
    // Every column as label, text and separator.
    Ref<System::String> ToString() override;
    virtual DataRowSchema& RowSchema();

protected:
    // The script constructor's cells as views; ArgumentException unless there are exactly Length.
    static void CellViews(Ref<scriptrt::Array<Ref<System::String>>> cells, const DataRowSchema& schema,
                          std::u16string_view* out);
};

class GeneratedDataTable : public System::Object
{
    SCRIPT_CLASS(GeneratedDataTable, System::Object);

public:
    Ref<scriptrt::Array<Ref<System::String>>> keys; // one key name per row, in row order

    Ref<GeneratedDataRow> GetRow(Ref<System::String> name);
    Ref<GeneratedDataRow> GetRow(int32_t position);

    virtual DataTableSchema& TableSchema();
    virtual int32_t RowCount();
    virtual Ref<GeneratedDataRow> RowAt(int32_t position);

    // The position a key name stands for, read as the key enumeration's parse reads it (exact
    // member name after trimming; names joined by commas or'ed together; a decimal number as
    // itself); -1 after the error line when it names no row.
    int32_t FindPosition(Ref<System::String> name);
    // False after the error line when `position` is no row.
    bool CheckPosition(int32_t position);

protected:
    // The key names array and the key map, before the rows are built.
    void PrepareKeys();
};
} // namespace Game
