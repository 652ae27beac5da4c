#include "Game/Lists/CsvReader.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Generated/ListNames.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/Exception.h"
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

// One cell of a scanned row: text[start, end), and whether it holds a double quote (only such a
// cell can need more than the carriage-return trim).
struct CellSpan
{
    int32_t start;
    int32_t end;
    bool hasQuote;
};

// The first index from `index` on holding a comma, a line feed or (always) a double quote; only
// quotes when `quotesOnly`. `length` when there is none. Eight units at a time: most cells are
// runs of plain characters.
int32_t NextSpecial(const char16_t* chars, int32_t index, int32_t length, bool quotesOnly)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(short(kQuote));
    const __m128i comma = _mm_set1_epi16(short(quotesOnly ? kQuote : kComma));
    const __m128i lineFeed = _mm_set1_epi16(short(quotesOnly ? kQuote : kLineFeed));
    for (; index + 8 <= length; index += 8)
    {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + index));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi16(units, quote),
                         _mm_or_si128(_mm_cmpeq_epi16(units, comma), _mm_cmpeq_epi16(units, lineFeed)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return index + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; index < length; ++index)
    {
        const char16_t c = chars[index];
        if (c == kQuote || (!quotesOnly && (c == kComma || c == kLineFeed)))
            return index;
    }
    return length;
}

int32_t CountLineFeeds(const char16_t* chars, int32_t length)
{
    int32_t count = 0;
    int32_t i = 0;
#if defined(__SSE2__)
    // Eight counters of line feeds (each match subtracts -1), summed before any can pass 16 bits.
    const __m128i lineFeed = _mm_set1_epi16(short(kLineFeed));
    while (i + 8 <= length)
    {
        __m128i counts = _mm_setzero_si128();
        for (int32_t block = 0; block < 32767 && i + 8 <= length; ++block, i += 8)
        {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
            counts = _mm_sub_epi16(counts, _mm_cmpeq_epi16(units, lineFeed));
        }
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
        for (uint16_t lane : lanes)
            count += lane;
    }
#endif
    for (; i < length; ++i)
        count += chars[i] == kLineFeed;
    return count;
}

// Scans one row from `index` as ParseLine does and leaves `index` where ParseLine leaves it.
void ScanRow(const char16_t* chars, int32_t length, int32_t& index, std::vector<CellSpan>& cells)
{
    cells.clear();
    int32_t start = index;
    bool inQuotes = false;
    bool hasQuote = false;
    while ((index = NextSpecial(chars, index, length, inQuotes)) < length)
    {
        const char16_t c = chars[index];
        if (inQuotes)
        {
            // c is a quote.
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
        else if (c == kComma || c == kLineFeed)
        {
            cells.push_back({start, index, hasQuote});
            start = index + 1;
            hasQuote = false;
            if (c == kLineFeed)
            {
                ++index;
                return;
            }
        }
        else
        {
            inQuotes = true;
            hasQuote = true;
        }
        ++index;
    }
    if (index > start)
        cells.push_back({start, index, hasQuote});
}

// The cell cleaned: escaped quotes replaced, one trailing carriage return dropped, then the
// surrounding quotes. `hasQuote` false promises the cell holds no double quote.
std::u16string_view CleanCell(std::u16string_view cell, bool hasQuote, std::u16string& scratch)
{
    if (hasQuote && cell.find(ListNames::CellQuote) != std::u16string_view::npos)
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
    if (hasQuote && cell.size() >= 2 && cell.front() == kQuote && cell.back() == kQuote)
        cell = cell.substr(1, cell.size() - 2);
    return cell;
}

// Short cells repeat in data lists (factions, types, flags, small numbers): within one Parse an
// equal short cell is the same string object, which spares most of a list's allocations. Strings
// never change, so sharing one is invisible to readers.
class CellStrings
{
public:
    CellStrings() : m_Slots(scriptrt::Array<Ref<System::String>>::New(kSlots)) {}

    Ref<System::String> Get(std::u16string_view cell)
    {
        if (cell.size() > kLongest)
            return System::String::FromUTF16(cell);
        // The whole hash kept beside each slot turns most misses away without reading the string.
        const uint64_t hash = Hash(cell);
        const size_t at = size_t(hash >> 56); // the top byte: one of the 256 slots
        Ref<System::String>& slot = (*m_Slots)[int64_t(at)];
        if (m_Hashes[at] != hash || slot == nullptr || slot->View() != cell)
        {
            slot = System::String::FromUTF16(cell);
            m_Hashes[at] = hash;
        }
        return slot;
    }

private:
    // From the length and the first and last four units (two loads): equal cells always meet in
    // one slot, and cells told apart in the middle only share a slot less well.
    static uint64_t Hash(std::u16string_view cell)
    {
        uint64_t first = 0, last = 0;
        if (cell.size() >= 4)
        {
            memcpy(&first, cell.data(), 8);
            memcpy(&last, cell.data() + cell.size() - 4, 8);
        }
        else
        {
            for (char16_t c : cell)
                first = (first << 16) | c;
        }
        const uint64_t mixed = (first * 0x9E3779B97F4A7C15ull) ^ (last + cell.size()) * 0xC2B2AE3D27D4EB4Full;
        return mixed ^ (mixed >> 29);
    }

    static constexpr int32_t kSlots = 256; // the top byte of a hash picks the slot
    static constexpr size_t kLongest = 16;
    Ref<scriptrt::Array<Ref<System::String>>> m_Slots; // on the caller's stack: the collector sees it
    uint64_t m_Hashes[kSlots] = {};
};

Ref<CsvReader::Row> MakeRow(Ref<System::String> text, const std::vector<CellSpan>& spans, CellStrings* shared,
                            std::u16string& scratch)
{
    Ref<CsvReader::Row> row = CsvReader::Row::New(int64_t(spans.size()));
    const char16_t* chars = text->Chars();
    for (size_t i = 0; i < spans.size(); ++i)
    {
        const CellSpan& span = spans[i];
        const std::u16string_view cell =
            CleanCell(std::u16string_view(chars + span.start, size_t(span.end - span.start)), span.hasQuote, scratch);
        (*row)[int64_t(i)] = shared ? shared->Get(cell) : System::String::FromUTF16(cell);
    }
    return row;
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
    if (length == 0)
        return Rows::New();
    // One row per line feed at most, plus the last: sizing the list once spares the collector a
    // series of ever larger arrays while a long list grows.
    Ref<Rows> rows = Rows::New(CountLineFeeds(text->Chars(), length) + 1);
    CellStrings shared;
    std::vector<CellSpan> spans;
    std::u16string scratch;
    int32_t index = 0;
    do
    {
        ScanRow(text->Chars(), length, index, spans);
        rows->Add(MakeRow(text, spans, &shared, scratch));
    } while (index < length);
    return rows;
}

Ref<CsvReader::Row> CsvReader::ParseLine(Ref<System::String> text, int32_t& index)
{
    const int32_t length = text->get_Length();
    if (index < 0)
        scriptrt::Throw(System::IndexOutOfRangeException::New()); // as reading text[index] would
    std::vector<CellSpan> spans;
    std::u16string scratch;
    ScanRow(text->Chars(), length, index, spans);
    return MakeRow(text, spans, nullptr, scratch);
}

void CsvReader::AddCell(Ref<Cells> cells, Ref<System::String> text, int32_t end, int32_t& start)
{
    // Bounds as Substring(start, end - start) would check them.
    const int32_t length = text->get_Length();
    if (start < 0 || end < start || end > length)
        scriptrt::Throw(System::ArgumentOutOfRangeException::New());
    std::u16string scratch;
    const std::u16string_view cell(text->Chars() + start, size_t(end - start));
    Ref<System::String> cleaned =
        System::String::FromUTF16(CleanCell(cell, cell.find(kQuote) != std::u16string_view::npos, scratch));
    start = end + 1;
    cells->Add(cleaned);
}
} // namespace Game

SCRIPT_REFLECT(Game::CsvReader, "Game", SCRIPT_METHOD(ReadFile), SCRIPT_METHOD(Parse), SCRIPT_METHOD(ParseLine),
               SCRIPT_METHOD(AddCell));
