// The shared rules of every generated table, on the tests' mini table (one column of each type,
// built by the same generator): cell parsing with its error lines, text access, and the lookups.
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Generated/MiniTables.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/String.h"

using Game::MiniRow;
using Game::MiniTable;
using scriptrt::Ref;
using System::String;

namespace
{
Ref<MiniRow> Row(std::vector<std::u16string> cells)
{
    auto array = scriptrt::Array<Ref<String>>::New(int64_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
        (*array)[int32_t(i)] = String::FromUTF16(cells[i]);
    Ref<MiniRow> row = scriptrt::New<MiniRow>();
    row->ctor(array);
    return row;
}

std::string Utf8(Ref<String> s)
{
    return s ? s->ToUTF8() : std::string("<null>");
}

using IntList = Ref<System::Collections::Generic::List<int32_t>>;
using RealList = Ref<System::Collections::Generic::List<float>>;

std::vector<int32_t> Ints(IntList list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        out.push_back(list->get_Item(i));
    return out;
}

std::vector<uint32_t> FloatBits(RealList list)
{
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        out.push_back(std::bit_cast<uint32_t>(list->get_Item(i)));
    return out;
}

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

struct IntegerCase
{
    const char16_t* cell;
    int32_t value;
    bool fails;
};

TEST(GeneratedDataRowCells, IntegersTakeEveryNumberStyleAndFailOnFractionsAndEmpty)
{
    const IntegerCase cases[] = {
        {u"12", 12, false}, {u" -7 ", -7, false},     {u"(3)", -3, false},   {u"1,000", 1000, false},
        {u"2.0", 2, false}, {u"\u00A45", 5, false},   {u"1e3", 1000, false}, {u"2.5", 0, true},
        {u"", 0, true},     {u"2147483648", 0, true}, {u"12.x", 0, true},    {u"abc", 0, true},
    };
    for (const IntegerCase& c : cases)
    {
        SCOPED_TRACE(Utf8(String::FromUTF16(c.cell)));
        LogRecorder log;
        Ref<MiniRow> row = Row({u"a", c.cell, u"0", u"True", u"", u""});
        EXPECT_EQ(row->Count, c.value);
        if (c.fails)
        {
            ASSERT_EQ(log.lines.size(), 1u);
            // The column's text, the cell as given and the integer text, joined with nothing between.
            EXPECT_EQ(log.lines[0].message, "mini Count '" + Utf8(String::FromUTF16(c.cell)) + "' is no integer");
            EXPECT_EQ(log.lines[0].type, kLogTypeError);
        }
        else
            EXPECT_TRUE(log.lines.empty());
    }
}

TEST(GeneratedDataRowCells, RealsTakeExponentsSignsAndTheInvariantSpecialTexts)
{
    struct Case
    {
        const char16_t* cell;
        float value;
        bool fails;
    };
    const Case cases[] = {{u"0.5", 0.5f, false},          {u"1e3", 1000.0f, false},
                          {u"-0.25", -0.25f, false},      {u" 1,234.5 ", 1234.5f, false},
                          {u"Infinity", INFINITY, false}, {u"-Infinity", -INFINITY, false},
                          {u"12.x", 0.0f, true},          {u"", 0.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(String::FromUTF16(c.cell)));
        LogRecorder log;
        Ref<MiniRow> row = Row({u"a", u"0", c.cell, u"True", u"", u""});
        EXPECT_EQ(row->Weight, c.value);
        EXPECT_EQ(log.lines.size(), c.fails ? 1u : 0u);
        if (c.fails)
        {
            EXPECT_EQ(log.lines[0].message, "mini Weight '" + Utf8(String::FromUTF16(c.cell)) + "' is no real");
        }
    }
    LogRecorder log;
    EXPECT_TRUE(std::isnan(Row({u"a", u"0", u"NaN", u"True", u"", u""})->Weight));
    EXPECT_TRUE(log.lines.empty());
}

TEST(GeneratedDataRowCells, BooleansAreTrueOrFalseInAnyCase)
{
    struct Case
    {
        const char16_t* cell;
        bool value;
        bool fails;
    };
    const Case cases[] = {
        {u" TRUE ", true, false}, {u"true", true, false}, {u"False", false, false}, {u"\u00A0True\u2003", true, false},
        {u"1", false, true},      {u"yes", false, true},  {u"", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(String::FromUTF16(c.cell)));
        LogRecorder log;
        EXPECT_EQ(Row({u"a", u"0", u"0", c.cell, u"", u""})->Active, c.value);
        EXPECT_EQ(log.lines.size(), c.fails ? 1u : 0u);
        if (c.fails)
        {
            EXPECT_EQ(log.lines[0].message, "mini Active '" + Utf8(String::FromUTF16(c.cell)) + "' is no boolean");
        }
    }
}

TEST(GeneratedDataRowCells, ListsDropEmptyPiecesAndKeepOneElementPerPiece)
{
    {
        LogRecorder log;
        Ref<MiniRow> row = Row({u"a", u"0", u"0", u"True", u"4,,5", u"1.5,x,2"});
        EXPECT_EQ(Ints(row->Counts), (std::vector<int32_t>{4, 5}));
        EXPECT_EQ(FloatBits(row->Weights), (std::vector<uint32_t>{Bits(1.5f), 0x7FC00000u, Bits(2.0f)}));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message, "mini Weights 'x' is no real");
    }
    {
        LogRecorder log;
        Ref<MiniRow> row = Row({u"a", u"0", u"0", u"True", u",7, (2) ,y,", u""});
        EXPECT_EQ(Ints(row->Counts), (std::vector<int32_t>{7, -2, 0}));
        EXPECT_EQ(row->Weights->get_Count(), 0); // empty cell: empty list, no line
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message, "mini Counts 'y' is no integer");
    }
}

TEST(GeneratedDataRowCells, TextIsTrimmedOfUnicodeWhiteSpaceOnly)
{
    LogRecorder log;
    EXPECT_EQ(Utf8(Row({u"  Anchor  Point  ", u"0", u"0", u"True", u"", u""})->Label), "Anchor  Point");
    EXPECT_EQ(Utf8(Row({u"\u2003\tMast\u00A0", u"0", u"0", u"True", u"", u""})->Label), "Mast");
    EXPECT_EQ(Utf8(Row({u"", u"0", u"0", u"True", u"", u""})->Label), "");
    EXPECT_TRUE(log.lines.empty());
}

TEST(GeneratedDataRowAccess, ItemGivesEachColumnsTextAndEmptyOutsideTheColumns)
{
    LogRecorder log;
    Ref<MiniRow> a = Row({u" Keel ", u"-12", u"0.1", u"true", u"1,2", u"3"});
    Ref<MiniRow> b = Row({u"x", u"0", u"1e20", u"False", u"", u""});
    EXPECT_EQ(a->get_Length(), 6);
    EXPECT_EQ(Utf8(a->get_Item(0)), "Keel");
    EXPECT_EQ(Utf8(a->get_Item(1)), "-12");
    EXPECT_EQ(Utf8(a->get_Item(2)), "0.1");
    EXPECT_EQ(Utf8(b->get_Item(2)), "1E+20");
    EXPECT_EQ(Utf8(a->get_Item(3)), "True");
    EXPECT_EQ(Utf8(a->GetData(3)), "True");
    // A list column's text describes the list's type, the same on every row whatever it holds.
    EXPECT_EQ(Utf8(a->get_Item(4)), "System.Collections.Generic.List`1[System.Int32]");
    EXPECT_EQ(Utf8(a->get_Item(4)), Utf8(b->get_Item(4)));
    EXPECT_EQ(Utf8(a->get_Item(5)), "System.Collections.Generic.List`1[System.Single]");
    EXPECT_EQ(Utf8(a->get_Item(-1)), "");
    EXPECT_EQ(Utf8(a->get_Item(6)), "");
    EXPECT_EQ(Utf8(a->GetStringData(nullptr)), "");
    EXPECT_EQ(Utf8(a->GetStringData("Nope"_s)), "");
    EXPECT_EQ(Utf8(a->GetStringData("count"_s)), ""); // names compare by case
    EXPECT_EQ(Utf8(a->GetStringData("Count"_s)), "-12");
    EXPECT_EQ(Utf8(a->ToString()), "label:Keel | count:-12 | weight:0.1 | active:True | "
                                   "counts:System.Collections.Generic.List`1[System.Int32] | "
                                   "weights:System.Collections.Generic.List`1[System.Single] | ");
    EXPECT_TRUE(log.lines.empty());
}

TEST(GeneratedDataRowAccess, TheColumnNameMapIsBuiltOncePerRowType)
{
    Ref<MiniRow> a = Row({u"a", u"1", u"0", u"True", u"", u""});
    Ref<MiniRow> b = Row({u"b", u"2", u"0", u"True", u"", u""});
    a->GetStringData(nullptr); // a null name builds nothing
    const int32_t before = MiniRow::Schema().nameMapBuilds;
    EXPECT_LE(before, 1);
    EXPECT_EQ(Utf8(a->GetStringData("Label"_s)), "a");
    EXPECT_EQ(Utf8(b->GetStringData("Count"_s)), "2");
    EXPECT_EQ(Utf8(b->GetStringData("Weights"_s)), "System.Collections.Generic.List`1[System.Single]");
    EXPECT_EQ(MiniRow::Schema().nameMapBuilds, 1);
}

TEST(GeneratedDataRowAccess, AWrongNumberOfCellsIsRefused)
{
    auto cells = scriptrt::Array<Ref<String>>::New(5);
    Ref<MiniRow> row = scriptrt::New<MiniRow>();
    EXPECT_THROW(row->ctor(cells), scriptrt::Catch<System::ArgumentException>);
}

// The table: built once on the first Instance read, its error lines logged then and only then.
TEST(GeneratedDataTable, InstanceBuildsOnceAndLogsItsCellErrorsOnce)
{
    LogRecorder log;
    Ref<MiniTable> first = MiniTable::get_Instance();
    Ref<MiniTable> second = MiniTable::get_Instance();
    EXPECT_EQ(first.object(), second.object());
    // mini.csv holds one bad integer ("2.5") and one bad real list piece ("x"), in row order.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"mini Count '2.5' is no integer", "mini Weights 'x' is no real"}));
    ASSERT_EQ(first->rows->get_Count(), 5);
    EXPECT_EQ(first->keys->get_Length(), 5);
    EXPECT_EQ(Utf8((*first->keys)[4]), "Mini4");
    EXPECT_EQ(Utf8(first->rows->get_Item(0)->Label), "Anchor  Point");
    EXPECT_EQ(first->rows->get_Item(3)->Count, 1000);
    EXPECT_EQ(first->rows->get_Item(4)->Count, -3);
}

TEST(GeneratedDataTable, LookupByNameFollowsTheEnumerationParse)
{
    Ref<MiniTable> table = MiniTable::get_Instance();
    struct Case
    {
        const char16_t* name;
        int32_t row; // -1: no row and one error line
    };
    const Case cases[] = {
        {u"Mini2", 2},  {u"  Mini4 ", 4}, {u"Mini1, Mini2", 3}, {u"Mini1,Mini4", -1}, {u"3", 3},  {u"+1", 1},
        {u"mini2", -1}, {u"", -1},        {u"Mini9", -1},       {u"Mini1, Nope", -1}, {u"5", -1}, {u"-1", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(String::FromUTF16(c.name)));
        LogRecorder log;
        Ref<Game::MiniRow> row = table->GetTypedRow(String::FromUTF16(c.name));
        Ref<Game::GeneratedDataRow> untyped = table->GetRow(String::FromUTF16(c.name));
        if (c.row < 0)
        {
            EXPECT_TRUE(row == nullptr);
            EXPECT_TRUE(untyped == nullptr);
            ASSERT_EQ(log.lines.size(), 2u);
            EXPECT_EQ(log.lines[0].message, Utf8(String::FromUTF16(c.name)) + " is no mini key");
        }
        else
        {
            ASSERT_TRUE(row != nullptr);
            EXPECT_EQ(row.object(), table->rows->get_Item(c.row).object());
            EXPECT_EQ(untyped.object(), row.object());
            EXPECT_TRUE(log.lines.empty());
        }
    }
    LogRecorder log;
    EXPECT_TRUE(table->GetTypedRow(Ref<String>()) == nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{" is no mini key"}));
}

TEST(GeneratedDataTable, LookupByPositionLogsTheOutOfRangeMessage)
{
    Ref<MiniTable> table = MiniTable::get_Instance();
    {
        LogRecorder log;
        EXPECT_EQ(table->GetTypedRow(0).object(), table->rows->get_Item(0).object());
        EXPECT_EQ(table->GetRow(4).object(), table->rows->get_Item(4).object());
        EXPECT_TRUE(log.lines.empty());
    }
    for (int32_t position : {5, -1})
    {
        LogRecorder log;
        EXPECT_TRUE(table->GetTypedRow(position) == nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message.rfind(std::to_string(position) + " is no mini row: Index was out of range.", 0),
                  0u)
            << log.lines[0].message;
        EXPECT_NE(log.lines[0].message.find("Parameter name: index"), std::string::npos);
    }
}
} // namespace
