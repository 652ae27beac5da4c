#include "Game/Lists/CsvReader.h"

#include <string>
#include <string_view>

#include "Generated/ListNames.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
static_assert(!ListNames::CellQuote.empty(), "the escaped quote of a cell cannot be empty");

constexpr char16_t kQuote = u'"';
constexpr char16_t kComma = u',';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';

// The cell [begin, begin + count) cleaned; `scratch` holds the text when quotes were replaced.
Ref<System::String> CleanCell(const char16_t* begin, size_t count, std::u16string& scratch)
{
    std::u16string_view cell(begin, count);
    // A cell without the escaped form (the common case) is copied once, straight from the text.
    if (cell.find(ListNames::CellQuote) != std::u16string_view::npos)
    {
        scratch.clear();
        size_t from = 0;
        for (size_t at = cell.find(ListNames::CellQuote); at != std::u16string_view::npos;
             at = cell.find(ListNames::CellQuote, from))
        {
            scratch.append(cell.substr(from, at - from));
            scratch.push_back(kQuote);
            from = at + ListNames::CellQuote.size();
        }
        scratch.append(cell.substr(from));
        cell = scratch;
    }
    if (!cell.empty() && cell.back() == kCarriageReturn)
        cell.remove_suffix(1);
    if (cell.size() >= 2 && cell.front() == kQuote && cell.back() == kQuote)
        cell = cell.substr(1, cell.size() - 2);
    return System::String::FromUTF16(cell);
}
} // namespace

Ref<CsvReader::Rows> CsvReader::ReadFile(Ref<System::String> path)
{
    Ref<System::String> text = System::Text::Encoding::get_UTF8()->GetString(System::IO::File::ReadAllBytes(path));
    return Parse(text->Replace("\r\n"_s, "\n"_s));
}

Ref<CsvReader::Rows> CsvReader::Parse(Ref<System::String> text)
{
    const int32_t length = text->get_Length(); // a null text raises here
    Ref<Rows> rows = Rows::New();
    int32_t index = 0;
    if (length == 0)
        return rows;
    do
        rows->Add(ParseLine(text, index));
    while (index < length);
    return rows;
}

Ref<CsvReader::Row> CsvReader::ParseLine(Ref<System::String> text, int32_t& index)
{
    const int32_t length = text->get_Length();
    const char16_t* chars = text->Chars();
    Ref<Cells> cells = Cells::New();
    int32_t start = index;
    bool inQuotes = false;
    while (index < length)
    {
        const char16_t c = chars[index];
        if (inQuotes)
        {
            if (c == kQuote)
            {
                if (index + 1 < length && chars[index + 1] == kQuote)
                {
                    if (index + 2 < length && chars[index + 2] == kQuote)
                    {
                        inQuotes = false; // an escaped quote, then the closing one
                        index += 2;
                    }
                    else
                        index += 1; // an escaped quote
                }
                else
                    inQuotes = false;
            }
        }
        else if (c == kComma)
            AddCell(cells, text, index, start);
        else if (c == kLineFeed)
        {
            AddCell(cells, text, index, start);
            ++index;
            return cells->ToArray();
        }
        else if (c == kQuote)
            inQuotes = true;
        ++index;
    }
    if (index > start)
        AddCell(cells, text, index, start);
    return cells->ToArray();
}

void CsvReader::AddCell(Ref<Cells> cells, Ref<System::String> text, int32_t end, int32_t& start)
{
    // Bounds as Substring(start, end - start) would check them.
    const int32_t length = text->get_Length();
    if (start < 0 || end < start || end > length)
        scriptrt::Throw(System::ArgumentOutOfRangeException::New());
    thread_local std::u16string scratch;
    Ref<System::String> cell = CleanCell(text->Chars() + start, size_t(end - start), scratch);
    start = end + 1;
    cells->Add(cell);
}
} // namespace Game

SCRIPT_REFLECT(Game::CsvReader, "Game", SCRIPT_METHOD(ReadFile), SCRIPT_METHOD(Parse), SCRIPT_METHOD(ParseLine),
               SCRIPT_METHOD(AddCell));
