// The CSV reader: row and cell boundaries, quotes, escaped quotes and line ends, the index that
// ParseLine leaves, the cell cleaning of AddCell, and ReadFile's CR LF handling.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "Game/Lists/CsvReader.h"
#include "Game/Lists/Tests/ListsTestSupport.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using Game::CsvReader;
using ListsTest::Plain;
using ListsTest::RaisedClass;
using ListsTest::Table;
using scriptrt::Ref;

Ref<System::String> S(const std::string& utf8)
{
    return System::String::FromUTF8(utf8);
}

// The suite runs a second time with a collection every few allocations, which makes each parse
// quadratic in its size. There the large texts shrink to a tenth: a row or cell the collector
// cannot see is lost within the first rows already, and the full sizes would take minutes.
int UnlessStressed(int count)
{
    return scriptrt::GCStressInterval() != 0 ? std::max(count / 10, 1) : count;
}

struct EdgeCase
{
    const char* what;
    std::string text;
    Table rows;
};

const std::vector<EdgeCase>& EdgeCases()
{
    static const std::vector<EdgeCase> cases = {
        {"two rows", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a trailing line feed adds no row", "a,b\n", {{"a", "b"}}},
        {"a comma before the line feed leaves an empty cell", "a,b,\n", {{"a", "b", ""}}},
        {"a comma at the very end leaves none", "a,b,", {{"a", "b"}}},
        {"a quoted comma stays in its cell", "x,\"1,2\",y", {{"x", "1,2", "y"}}},
        {"a quoted line feed stays in its cell", "\"fore\naft\",z\nq", {{"fore\naft", "z"}, {"q"}}},
        {"a doubled quote inside quotes is one quote", "\"a\"\"b\",z", {{"a\"b", "z"}}},
        {"three quotes: an escaped quote, then the closing one", "\"a\"\"\",z", {{"a\"", "z"}}},
        {"text ending inside quotes ends the row", "a,\"open,b\nc", {{"a", "\"open,b\nc"}}},
        {"CR LF leaves no carriage return", "a,b\r\nc", {{"a", "b"}, {"c"}}},
        {"a quoted cell before CR LF loses both", "\"q\"\r\nz", {{"q"}, {"z"}}},
        {"an empty line is a row of one empty cell", "a\n\nb", {{"a"}, {""}, {"b"}}},
        {"a second line feed at the end too", "a\n\n", {{"a"}, {""}}},
        {"a lone line feed", "\n", {{""}}},
        {"the empty text has no rows", "", {}},
        {"a blank marker is kept as it is", " , ", {{" ", " "}}},
        {"a quote mid-cell opens quotes", "mid\"dle,x\"y,z", {{"mid\"dle,x\"y", "z"}}},
        {"an empty quoted cell: the escaped form is replaced first", "\"\",z", {{"\"", "z"}}},
        {"only one carriage return is trimmed", "a\r\r\nb", {{"a\r"}, {"b"}}},
        {"a carriage return alone is an ordinary character", "a\rb,c", {{"a\rb", "c"}}},
        {"non-ASCII text passes through", "Kjølvik,Mücke", {{"Kjølvik", "Mücke"}}},
        {"cells longer than eight units, quotes and commas past the first eight",
         "abcdefghij,\"klmnopq\"\"rs,tuvwxyz\",0123456789abcdefg\r\nlong\"quote, still open\",last",
         {{"abcdefghij", "klmnopq\"rs,tuvwxyz", "0123456789abcdefg"}, {"long\"quote, still open\"", "last"}}},
    };
    return cases;
}

TEST(CsvReader, ParseCutsRowsAndCellsAsTheEdgeTableSays)
{
    for (const EdgeCase& c : EdgeCases())
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Plain(CsvReader::Parse(S(c.text))), c.rows);
    }
}

// The reader looks at several units at once: a leading row of any length moves every boundary of
// the table's texts to every place within such a group, and the rows must not change.
TEST(CsvReader, BoundariesHoldWhereverTheyFallInTheText)
{
    for (const EdgeCase& c : EdgeCases())
        for (size_t shift = 0; shift <= 17; ++shift)
        {
            SCOPED_TRACE(std::string(c.what) + ", after a row of " + std::to_string(shift));
            Table expected = {{std::string(shift, 'p')}};
            expected.insert(expected.end(), c.rows.begin(), c.rows.end());
            EXPECT_EQ(Plain(CsvReader::Parse(S(std::string(shift, 'p') + "\n" + c.text))), expected);
        }
}

// Equal short cells share one string within a Parse, through a table whose size follows the text:
// many unique short cells among repeating ones, at lengths around each size, must all come back as
// they were written, hash collisions and evictions included.
TEST(CsvReader, ParseKeepsEveryCellWhileRepeatingCellsAreShared)
{
    for (int rowsWanted : {3, 200, 2000, UnlessStressed(40000)})
    {
        std::string text;
        Table expected;
        for (int row = 0; row < rowsWanted; ++row)
        {
            std::vector<std::string> cells = {
                row % 2 ? "TRUE" : "FALSE", std::to_string(row % 97), "id" + std::to_string(row * 7919 % 100003),
                std::string(size_t(row % 19), char('a' + row % 26)),
                // equal ends, told apart only in the middle
                "AAA" + std::to_string(row % 10) + "ZZZZ", "AAAA" + std::to_string(row % 10) + "ZZZZ",
                "BBBB" + std::to_string(10000000 + row % 13) + "YYYY"};
            for (size_t i = 0; i < cells.size(); ++i)
                text += (i ? "," : "") + cells[i];
            text += "\n";
            expected.push_back(cells);
        }
        EXPECT_EQ(Plain(CsvReader::Parse(S(text))), expected) << rowsWanted << " rows";
    }
}

// Within one Parse an equal short cell is one string object (readers never see the difference,
// but lists keep far fewer strings); cells longer than sixteen units are never shared.
TEST(CsvReader, ParseSharesOneStringAmongEqualShortCells)
{
    const std::string longCell = "a cell of more than sixteen units";
    Ref<CsvReader::Rows> rows =
        CsvReader::Parse(S("TRUE,7,\"q\"\"\"," + longCell + "\nTRUE,7,\"q\"\"\"," + longCell + "\n"));
    ASSERT_EQ(rows->get_Count(), 2);
    Ref<CsvReader::Row> first = rows->get_Item(0), second = rows->get_Item(1);
    for (int32_t cell = 0; cell < 3; ++cell)
        EXPECT_EQ((*first)[cell].object(), (*second)[cell].object()) << "cell " << cell;
    EXPECT_EQ((*first)[2]->ToUTF8(), "q\"");
    EXPECT_NE((*first)[3].object(), (*second)[3].object());
    EXPECT_EQ((*second)[3]->ToUTF8(), longCell);
}

// Cells of nine to sixteen units are mostly unique names, and the reader may stop looking them up
// for a while after a stretch of them: long stretches of unique names, then of a few repeating
// ones, then unique ones again, at every length from nine to sixteen units (non-ASCII units too)
// must all come back as written.
TEST(CsvReader, ParseKeepsLongCellsThroughStretchesOfUniqueAndRepeatingNames)
{
    std::string text;
    Table expected;
    auto name = [](int row, bool unique) {
        const std::string number = std::to_string(unique ? 100000 + row : row % 5);
        const size_t units = 9 + size_t(row % 8);   // 9 to 16; the number has at most six
        std::string cell = row % 3 ? "Cap" : "Kjø"; // three units each
        cell.append(units - 3 - number.size(), '-');
        cell += number;
        return cell;
    };
    const int rows = UnlessStressed(30000);
    for (int row = 0; row < rows; ++row)
    {
        const bool unique = (row / (rows / 5)) % 2 == 0;
        std::vector<std::string> cells = {row % 2 ? "Aldren" : "Brevik", name(row, unique), name(row + 50000, unique)};
        for (size_t i = 0; i < cells.size(); ++i)
            text += (i ? "," : "") + cells[i];
        text += row % 4 ? "\n" : "\r\n";
        expected.push_back(cells);
    }
    EXPECT_EQ(Plain(CsvReader::Parse(S(text))), expected);
}

// Parse reads the whole text in one pass; ParseLine reads a row at a time. On random texts made of
// commas, line feeds, carriage returns, runs of quotes and cells of every length, whose quote
// states and boundaries fall anywhere within and across groups of units read at once, both must
// cut the same rows.
TEST(CsvReader, ParseCutsTheRowsThatParseLineCutsOneByOne)
{
    const char* pieces[] = {"a",      "bc", ",",    "\n",  "\"", "\"\"",
                            "\"\"\"", "\r", "\r\n", "Kjø", ",,", "abcdefghijklmnopq"};
    std::mt19937 random(20261217);
    for (int round = 0; round < UnlessStressed(3000); ++round)
    {
        std::string text;
        // Mostly short texts; every hundredth one long enough to span many groups of groups.
        const size_t wanted = round % 100 == 0 ? 9000 + random() % 400 : random() % 400;
        while (text.size() < wanted)
            text += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(text);
        Ref<System::String> s = S(text);
        auto byLine = CsvReader::Rows::New();
        int32_t index = 0;
        while (index < s->get_Length())
            byLine->Add(CsvReader::ParseLine(s, index));
        ASSERT_EQ(Plain(CsvReader::Parse(s)), Plain(byLine));
    }
}

TEST(CsvReader, ParseLineLeavesTheIndexOnTheNextRow)
{
    Ref<System::String> text = "a,\"b\nc\"\n\nd"_s;
    int32_t index = 0;
    Ref<CsvReader::Row> row = CsvReader::ParseLine(text, index);
    ASSERT_EQ(row->get_Length(), 2);
    EXPECT_EQ((*row)[1]->ToUTF8(), "b\nc");
    EXPECT_EQ(index, 8);
    row = CsvReader::ParseLine(text, index);
    ASSERT_EQ(row->get_Length(), 1);
    EXPECT_EQ((*row)[0]->get_Length(), 0);
    EXPECT_EQ(index, 9);
    row = CsvReader::ParseLine(text, index);
    EXPECT_EQ(index, 10);
    // At the end a call reads no cell at all.
    EXPECT_EQ(CsvReader::ParseLine(text, index)->get_Length(), 0);
    EXPECT_EQ(index, 10);
    int32_t before = -1;
    EXPECT_EQ(RaisedClass([&] { CsvReader::ParseLine(text, before); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(before, -1);
}

TEST(CsvReader, AddCellCleansInOrderAndMovesTheStartPastTheEnd)
{
    struct Case
    {
        std::string text; // the whole text is the cell, followed by one separator
        std::string cell;
    };
    const Case cases[] = {
        {"plain,", "plain"}, {"\"quoted\",", "quoted"}, {"\"say \"\"hi\"\"\",", "say \"hi\""},
        {"\"q\"\r,", "q"},   // the carriage return goes first, then the quotes
        {"\"q\r\",", "q\r"}, // a carriage return inside the quotes stays
        {"\",", "\""},       // one quote is not a quoted cell
        {",", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto cells = CsvReader::Cells::New();
        int32_t start = 0;
        const int32_t end = int32_t(S(c.text)->get_Length()) - 1;
        CsvReader::AddCell(cells, S(c.text), end, start);
        ASSERT_EQ(cells->get_Count(), 1);
        EXPECT_EQ(cells->get_Item(0)->ToUTF8(), c.cell);
        EXPECT_EQ(start, end + 1);
    }
    auto cells = CsvReader::Cells::New();
    int32_t start = 3;
    EXPECT_EQ(RaisedClass([&] { CsvReader::AddCell(cells, "ab"_s, 5, start); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(cells->get_Count(), 0);
}

TEST(CsvReader, NullTextAndMissingFilesRaise)
{
    EXPECT_EQ(RaisedClass([] { CsvReader::Parse(nullptr); }), "System.NullReferenceException");
    const std::string missing = (std::filesystem::temp_directory_path() / "quellin_no_such_list.csv").string();
    EXPECT_EQ(RaisedClass([&] { CsvReader::ReadFile(S(missing)); }), "System.IO.FileNotFoundException");
}

TEST(CsvReader, ReadFileTurnsCrLfIntoLfEvenInsideQuotes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quellin_csvreader_crlf.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << "Faction,Note\r\nAldren,\"two\r\nlines\"\r\nBrevik,Kjølvik\r\n";
    }
    const Table expected = {{"Faction", "Note"}, {"Aldren", "two\nlines"}, {"Brevik", "Kjølvik"}};
    EXPECT_EQ(Plain(CsvReader::ReadFile(S(path.string()))), expected);
    // Parse alone keeps the carriage return inside the quotes.
    EXPECT_EQ(Plain(CsvReader::Parse("a,\"two\r\nlines\"\r\n"_s))[0][1], "two\r\nlines");
    std::filesystem::remove(path);
}
// Texts from outside: byte-order marks, invalid UTF-8, very long cells, many rows and quotes that
// never close all give rows, never a failure.
TEST(CsvReader, HostileTextsStillGiveRows)
{
    auto decode = [](const std::string& bytes) {
        auto array = scriptrt::Array<uint8_t>::New(int64_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            (*array)[int64_t(i)] = uint8_t(bytes[i]);
        return System::Text::Encoding::get_UTF8()->GetString(array);
    };
    Ref<CsvReader::Rows> bom = CsvReader::Parse(decode("\xEF\xBB\xBF"
                                                       "Faction,Name\nAldren,Kestrel\n"));
    ASSERT_EQ(bom->get_Count(), 2);
    EXPECT_EQ((*bom->get_Item(1))[1]->ToUTF8(), "Kestrel");

    Ref<CsvReader::Rows> invalid = CsvReader::Parse(decode("a,\xC3\x28,\xFF\xFE\n\xE2\x82,b"));
    ASSERT_EQ(invalid->get_Count(), 2);
    EXPECT_EQ(invalid->get_Item(0)->get_Length(), 3);
    EXPECT_EQ((*invalid->get_Item(1))[1]->ToUTF8(), "b");

    const std::string longCell(1 << 20, 'x');
    Ref<CsvReader::Rows> wide = CsvReader::Parse(S("a," + longCell + "\n"));
    ASSERT_EQ(wide->get_Count(), 1);
    EXPECT_EQ((*wide->get_Item(0))[1]->get_Length(), 1 << 20);

    const int tallRows = UnlessStressed(100000);
    std::string manyRows;
    for (int i = 0; i < tallRows; ++i)
        manyRows += "Aldren,50,Captain,TRUE\r\n";
    Ref<CsvReader::Rows> tall = CsvReader::Parse(S(manyRows));
    ASSERT_EQ(tall->get_Count(), tallRows);
    EXPECT_EQ((*tall->get_Item(tallRows - 1))[3]->ToUTF8(), "TRUE");

    std::string open = "\"";
    for (int i = 0; i < 20000; ++i)
        open += "a,\"\"b\n";
    Ref<CsvReader::Rows> unbalanced = CsvReader::Parse(S(open));
    ASSERT_EQ(unbalanced->get_Count(), 1);
    EXPECT_EQ(unbalanced->get_Item(0)->get_Length(), 1);
}
} // namespace
