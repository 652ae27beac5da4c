#include "Game/Lists/CsvReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Generated/ListNames.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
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

// Where the text's commas, line feeds and double quotes are, as bit masks of 64 units made at
// once: finding the next one is then a bit scan, however long the cells.
class SpecialUnits
{
public:
    SpecialUnits(const char16_t* chars, int32_t length) : m_Chars(chars), m_Length(length) {}

    const char16_t* Chars() const { return m_Chars; }
    int32_t Length() const { return m_Length; }

    // The first index from `index` on holding a double quote or (unless `quotesOnly`) a comma or
    // a line feed; the length when there is none.
    int32_t Next(int32_t index, bool quotesOnly)
    {
        while (index < m_Length)
        {
            const int32_t block = index & ~63;
            if (block != m_Block)
                Load(block);
            const uint64_t mask = (quotesOnly ? m_Quotes : m_Any) & (~uint64_t(0) << (index & 63));
            if (mask != 0)
                return block + __builtin_ctzll(mask);
            index = block + 64;
        }
        return m_Length;
    }

    // What Next found at `index` (in the block it last loaded), told from the masks: the unit
    // itself need not be read again.
    bool IsQuote(int32_t index) const { return (m_Quotes >> (index & 63)) & 1; }
    bool IsLineFeed(int32_t index) const { return (m_LineFeeds >> (index & 63)) & 1; }

private:
    void Load(int32_t block)
    {
        m_Block = block;
        m_Any = m_Quotes = m_LineFeeds = 0;
        const char16_t* units = m_Chars + block;
        int32_t i = 0;
#if defined(__SSE2__)
        if (m_Length - block >= 64)
        {
            const __m128i quote = _mm_set1_epi16(short(kQuote));
            const __m128i comma = _mm_set1_epi16(short(kComma));
            const __m128i lineFeed = _mm_set1_epi16(short(kLineFeed));
            for (; i < 64; i += 16)
            {
                const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
                const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
                const __m128i quotes = _mm_packs_epi16(_mm_cmpeq_epi16(low, quote), _mm_cmpeq_epi16(high, quote));
                const __m128i commas = _mm_packs_epi16(_mm_cmpeq_epi16(low, comma), _mm_cmpeq_epi16(high, comma));
                const __m128i lineFeeds =
                    _mm_packs_epi16(_mm_cmpeq_epi16(low, lineFeed), _mm_cmpeq_epi16(high, lineFeed));
                const uint64_t quoteBits = uint32_t(_mm_movemask_epi8(quotes));
                const uint64_t commaBits = uint32_t(_mm_movemask_epi8(commas));
                const uint64_t lineFeedBits = uint32_t(_mm_movemask_epi8(lineFeeds));
                m_Quotes |= quoteBits << i;
                m_LineFeeds |= lineFeedBits << i;
                m_Any |= (quoteBits | commaBits | lineFeedBits) << i;
            }
            return;
        }
#endif
        for (; i < 64 && block + i < m_Length; ++i)
        {
            const char16_t c = units[i];
            if (c == kQuote)
                m_Quotes |= uint64_t(1) << i;
            if (c == kLineFeed)
                m_LineFeeds |= uint64_t(1) << i;
            if (c == kQuote || c == kComma || c == kLineFeed)
                m_Any |= uint64_t(1) << i;
        }
    }

    const char16_t* m_Chars;
    int32_t m_Length;
    int32_t m_Block = -1;
    uint64_t m_Any = 0;
    uint64_t m_Quotes = 0;
    uint64_t m_LineFeeds = 0;
};

// Where one block of up to 64 units holds double quotes, commas and line feeds, one bit per unit.
struct BlockMasks
{
    uint64_t quotes = 0;
    uint64_t commas = 0;
    uint64_t lineFeeds = 0;
};

BlockMasks LoadBlock(const char16_t* units, int32_t count)
{
    BlockMasks m;
#if defined(__SSE2__)
    if (count == 64)
    {
        // Units narrowed to bytes first (above 255 they become 255 or 0, neither of which is
        // looked for), so each compare covers sixteen units.
        const __m128i quote = _mm_set1_epi8(char(kQuote));
        const __m128i comma = _mm_set1_epi8(char(kComma));
        const __m128i lineFeed = _mm_set1_epi8(char(kLineFeed));
        for (int i = 0; i < 64; i += 16)
        {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
            const __m128i bytes = _mm_packus_epi16(low, high);
            m.quotes |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)))) << i;
            m.commas |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)))) << i;
            m.lineFeeds |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)))) << i;
        }
        return m;
    }
#endif
    for (int32_t i = 0; i < count; ++i)
    {
        const char16_t c = units[i];
        m.quotes |= uint64_t(c == kQuote) << i;
        m.commas |= uint64_t(c == kComma) << i;
        m.lineFeeds |= uint64_t(c == kLineFeed) << i;
    }
    return m;
}

// Bit i set when an odd number of bits at or below i are. Every quote turns quotes on or off: a
// quote outside quotes opens them, and inside them one quote closes, two stay (an escaped quote)
// and three close (an escaped quote, then the closing one), so a unit is inside quotes exactly
// when an odd number of quotes come before it.
inline uint64_t PrefixXor(uint64_t bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// The masks of `blocks` consecutive blocks of 64 units from `first`; only the text's last block
// may be shorter.
void LoadBlocks(const char16_t* chars, int32_t length, int32_t first, int32_t blocks, BlockMasks* out)
{
    for (int32_t i = 0; i < blocks; ++i)
    {
        const int32_t block = first + i * 64;
        out[i] = LoadBlock(chars + block, std::min(length - block, 64));
    }
}

typedef int16_t EightUnits __attribute__((vector_size(16)));
typedef int16_t SixteenUnits __attribute__((vector_size(32)));

// Line feeds in the text, a vector of Units at a time: one counter per lane (each match subtracts
// -1), summed before any can pass 16 bits. Inlined into each caller, whose target sets the
// instructions used.
template<class Units>
[[gnu::always_inline]] inline int32_t CountLineFeedsIn(const char16_t* chars, int32_t length)
{
    constexpr int32_t Lanes = sizeof(Units) / sizeof(int16_t);
    int32_t count = 0;
    int32_t i = 0;
    while (i + Lanes <= length)
    {
        Units counts = {};
        for (int32_t block = 0; block < 32767 && i + Lanes <= length; ++block, i += Lanes)
        {
            Units units;
            std::memcpy(&units, chars + i, sizeof units);
            counts -= units == int16_t(kLineFeed);
        }
        for (int lane = 0; lane < Lanes; ++lane)
            count += uint16_t(counts[lane]);
    }
    for (; i < length; ++i)
        count += chars[i] == kLineFeed;
    return count;
}

#if defined(__x86_64__)
// LoadBlocks with 32-byte compares, for processors that have them (chosen once at run time).
[[gnu::target("avx2")]] void LoadBlocksWide(const char16_t* chars, int32_t length, int32_t first, int32_t blocks,
                                            BlockMasks* out)
{
    const __m256i quote = _mm256_set1_epi8(char(kQuote));
    const __m256i comma = _mm256_set1_epi8(char(kComma));
    const __m256i lineFeed = _mm256_set1_epi8(char(kLineFeed));
    for (int32_t b = 0; b < blocks; ++b)
    {
        const int32_t block = first + b * 64;
        if (length - block < 64)
        {
            out[b] = LoadBlock(chars + block, length - block);
            continue;
        }
        const char16_t* units = chars + block;
        BlockMasks m;
        for (int i = 0; i < 64; i += 32)
        {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i + 16));
            // Narrowed as LoadBlock narrows; the pack works within 16-byte halves, the permute
            // puts the units back in order.
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
            m.quotes |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, quote)))) << i;
            m.commas |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, comma)))) << i;
            m.lineFeeds |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lineFeed)))) << i;
        }
        out[b] = m;
    }
}

[[gnu::target("avx2")]] int32_t CountLineFeedsWide(const char16_t* chars, int32_t length)
{
    return CountLineFeedsIn<SixteenUnits>(chars, length);
}

bool HasWideCompares()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

int32_t CountLineFeeds(const char16_t* chars, int32_t length)
{
    return CountLineFeedsIn<EightUnits>(chars, length);
}

// ParseLine's scan: one row from `index`, leaving `index` on the first unit of the next row.
void ScanRow(SpecialUnits& units, int32_t& index, std::vector<CellSpan>& cells)
{
    const char16_t* chars = units.Chars();
    const int32_t length = units.Length();
    cells.clear();
    int32_t start = index;
    bool inQuotes = false;
    bool hasQuote = false;
    while ((index = units.Next(index, inQuotes)) < length)
    {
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
        else if (!units.IsQuote(index))
        {
            cells.push_back({start, index, hasQuote});
            start = index + 1;
            hasQuote = false;
            if (units.IsLineFeed(index))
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

// A new string of the cell's units. Cells are short: up to sixteen units they are copied with a
// few overlapping word moves straight into the new string rather than through a copy call.
Ref<System::String> NewCellString(std::u16string_view cell)
{
    const size_t count = cell.size();
    Ref<System::String> s = System::String::Allocate(int32_t(count));
    if (s == nullptr)
        return s; // the allocation failed and said so
    char16_t* out = s->MutableChars();
    const char16_t* in = cell.data();
    if (count >= 8 && count <= 16)
    {
        char head[16], tail[16];
        memcpy(head, in, 16);
        memcpy(tail, in + count - 8, 16);
        memcpy(out, head, 16);
        memcpy(out + count - 8, tail, 16);
    }
    else if (count >= 4 && count < 8)
    {
        uint64_t head, tail;
        memcpy(&head, in, 8);
        memcpy(&tail, in + count - 4, 8);
        memcpy(out, &head, 8);
        memcpy(out + count - 4, &tail, 8);
    }
    else if (count < 4)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = in[i];
    }
    else
        memcpy(out, in, count * sizeof(char16_t));
    return s;
}

// Short cells repeat in data lists (factions, types, flags, small numbers): within one Parse an
// equal short cell is the same string object, which spares most of a list's allocations. Strings
// never change, so sharing one is invisible to readers.
//
// Unique short cells (ids, small names) take a slot on every row; with too few slots they keep
// pushing the repeating cells out, and each such miss is a fresh string and a mispredicted branch.
// The table of cells up to eight units therefore grows with the text (about one slot per 64 units,
// up to 4096), so a repeating cell usually survives until it comes again. Cells of nine to sixteen
// units (names, most of them unique) have a small table of their own: they neither push the short
// cells out nor spread the lookups over the large table, whose slots would then drop out of the
// cache.
class CellStrings
{
public:
    explicit CellStrings(int32_t textLength)
        : m_Shift(SlotShift(textLength)), m_Slots((size_t(1) << (64 - m_Shift)) + kLongSlots)
    {
    }

    Ref<System::String> Get(std::u16string_view cell)
    {
        if (cell.size() > kLongest)
            return NewCellString(cell);
        const bool exact = cell.size() <= kExactUnits;
        if (!exact && !LongTableOn())
            return NewCellString(cell);
        const Key key = KeyOf(cell);
        const uint64_t hash = Hash(key);
        // The top bits pick the slot; the long cells' slots follow the short cells'.
        const size_t at =
            exact ? size_t(hash >> m_Shift) : (size_t(1) << (64 - m_Shift)) + size_t(hash >> (64 - kLongBits));
        Slot& slot = m_Slots[at];
        // Up to eight units the key is the whole cell, so a hit reads neither the string nor its
        // units (the string is seldom in the cache by then); longer cells compare their text too.
        if (!(slot.key == key) || slot.string == nullptr || (!exact && slot.string->View() != cell))
        {
            slot.string = NewCellString(cell);
            slot.key = key;
        }
        else if (!exact)
            ++m_LongHits;
        return slot.string;
    }

private:
    // Whether this long cell goes through the long table. The table is tried in rounds of
    // kLongRound cells; a round with fewer than one hit in kLongRoundHitShare leaves it out for
    // the next kLongPause long cells (a list of names would only pay a hash, a compare and a slot
    // write per name for nothing), after which it gets another round.
    bool LongTableOn()
    {
        if (m_LongPause > 0)
        {
            --m_LongPause;
            return false;
        }
        if (++m_LongTried == kLongRound)
        {
            if (m_LongHits < kLongRound / kLongRoundHitShare)
                m_LongPause = kLongPause;
            m_LongTried = 0;
            m_LongHits = 0;
        }
        return true;
    }

    // 64 minus the number of slot bits: 256 slots for short texts, up to 4096 for long ones.
    static int SlotShift(int32_t textLength)
    {
        int bits = 8;
        while (bits < 12 && (int64_t(1) << (bits + 6)) < int64_t(textLength))
            ++bits;
        return 64 - bits;
    }

    // The length and the first and last four units (two loads): equal cells always have equal
    // keys, and up to eight units equal keys are equal cells.
    struct Key
    {
        uint64_t first = 0;
        uint64_t last = 0;
        uint64_t size = 0;
        bool operator==(const Key&) const = default;
    };

    static Key KeyOf(std::u16string_view cell)
    {
        Key key;
        key.size = cell.size();
        if (cell.size() >= 4)
        {
            memcpy(&key.first, cell.data(), 8);
            memcpy(&key.last, cell.data() + cell.size() - 4, 8);
        }
        else
        {
            for (char16_t c : cell)
                key.first = (key.first << 16) | c;
        }
        return key;
    }

    static uint64_t Hash(const Key& key)
    {
        const uint64_t mixed = (key.first * 0x9E3779B97F4A7C15ull) ^ (key.last + key.size) * 0xC2B2AE3D27D4EB4Full;
        return mixed ^ (mixed >> 29);
    }

    static constexpr size_t kExactUnits = 8;
    static constexpr size_t kLongest = 16;
    static constexpr int kLongBits = 8;
    static constexpr size_t kLongSlots = size_t(1) << kLongBits;
    static constexpr int32_t kLongRound = 256;
    static constexpr int32_t kLongRoundHitShare = 16;
    static constexpr int32_t kLongPause = 4096;
    int m_Shift;
    int32_t m_LongTried = 0;
    int32_t m_LongHits = 0;
    int32_t m_LongPause = 0;
    // A key beside its string, so a lookup reads one cache line.
    struct Slot
    {
        Key key;
        Ref<System::String> string;
    };
    scriptrt::vector<Slot> m_Slots; // memory the collector scans: it holds the strings
};

// `rowClass`: the row array's class (CsvReader::Row::Class()), looked up once per Parse rather
// than once per row.
Ref<CsvReader::Row> MakeRow(Ref<System::String> text, const CellSpan* spans, size_t count, CellStrings* shared,
                            std::u16string& scratch, const scriptrt::ClassInfo* rowClass)
{
    const int64_t length = int64_t(count);
    Ref<CsvReader::Row> row(static_cast<CsvReader::Row*>(scriptrt::NewArrayOfClass(rowClass, &length)));
    const char16_t* chars = text->Chars();
    // As many cells as spans: no index to check (a failed allocation raises here, as before).
    Ref<System::String>* cells = count == 0 ? nullptr : row->data();
    for (size_t i = 0; i < count; ++i)
    {
        const CellSpan& span = spans[i];
        std::u16string_view cell(chars + span.start, size_t(span.end - span.start));
        if (span.hasQuote)
            cell = CleanCell(cell, true, scratch);
        else if (!cell.empty() && cell.back() == kCarriageReturn)
            cell.remove_suffix(1); // the whole cleaning of a cell without quotes
        cells[i] = shared ? shared->Get(cell) : NewCellString(cell);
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
#if defined(__x86_64__)
    const int32_t lineFeeds =
        HasWideCompares() ? CountLineFeedsWide(text->Chars(), length) : CountLineFeeds(text->Chars(), length);
#else
    const int32_t lineFeeds = CountLineFeeds(text->Chars(), length);
#endif
    // One row per line feed at most, plus the last: sizing the list once spares the collector a
    // series of ever larger arrays while a long list grows.
    Ref<Rows> rows = Rows::New(lineFeeds + 1);
    CellStrings shared(length);
    std::vector<CellSpan> spans(64); // the current row's cells, [0, count); grown when a row needs more
    size_t count = 0;
    CellSpan* cellSpans = spans.data();
    size_t spanRoom = spans.size();
    std::u16string scratch;
    const scriptrt::ClassInfo* rowClass = Row::Class();
    const char16_t* chars = text->Chars();
    // One pass over the whole text, 64 units at a time: the commas and line feeds outside quotes
    // end cells and rows, and each is reached by a bit scan. ParseLine's scan, one row at a time,
    // cuts the same cells.
    int32_t start = 0;         // the current cell's first unit
    int32_t lastQuote = -1;    // the last double quote before the current block
    uint64_t insideBefore = 0; // all ones when the block starts inside quotes
    // The masks are made a chunk of blocks at a time (in one call, with the widest compares the
    // processor has) while the chunk's units are still in the cache for the cells' strings.
    constexpr int32_t kChunkBlocks = 16;
    BlockMasks chunk[kChunkBlocks];
    auto loadBlocks = LoadBlocks;
#if defined(__x86_64__)
    if (HasWideCompares())
        loadBlocks = LoadBlocksWide;
#endif
    for (int32_t block = 0; block < length; block += 64)
    {
        const int32_t inChunk = (block / 64) % kChunkBlocks;
        if (inChunk == 0)
            loadBlocks(chars, length, block, std::min(kChunkBlocks, (length - block + 63) / 64), chunk);
        const BlockMasks m = chunk[inChunk];
        uint64_t ends = m.commas | m.lineFeeds;
        if ((m.quotes | insideBefore) != 0)
        {
            const uint64_t inside = PrefixXor(m.quotes) ^ insideBefore;
            insideBefore = uint64_t(int64_t(inside) >> 63);
            ends &= ~inside;
        }
        while (ends != 0)
        {
            const int bit = __builtin_ctzll(ends);
            const int32_t end = block + bit;
            const uint64_t quotesBefore = m.quotes & ((uint64_t(1) << bit) - 1);
            const int32_t quoteAt = quotesBefore != 0 ? block + 63 - __builtin_clzll(quotesBefore) : lastQuote;
            if (count == spanRoom) [[unlikely]]
            {
                spans.resize(count * 2);
                cellSpans = spans.data();
                spanRoom = spans.size();
            }
            cellSpans[count++] = {start, end, quoteAt >= start};
            start = end + 1;
            if ((m.lineFeeds >> bit) & 1)
            {
                rows->Add(MakeRow(text, cellSpans, count, &shared, scratch, rowClass));
                count = 0;
            }
            ends &= ends - 1;
        }
        if (m.quotes != 0)
            lastQuote = block + 63 - __builtin_clzll(m.quotes);
    }
    // After the last line feed: the rest is a last cell, and a last row unless the text ended
    // with that line feed.
    if (start < length)
    {
        if (count == spans.size())
            spans.resize(count * 2);
        spans[count++] = {start, length, lastQuote >= start};
    }
    if (count != 0)
        rows->Add(MakeRow(text, spans.data(), count, &shared, scratch, rowClass));
    return rows;
}

Ref<CsvReader::Row> CsvReader::ParseLine(Ref<System::String> text, int32_t& index)
{
    const int32_t length = text->get_Length();
    if (index < 0)
        scriptrt::Throw(System::IndexOutOfRangeException::New()); // as reading text[index] would
    std::vector<CellSpan> spans;
    std::u16string scratch;
    SpecialUnits units(text->Chars(), length);
    ScanRow(units, index, spans);
    return MakeRow(text, spans.data(), spans.size(), nullptr, scratch, CsvReader::Row::Class());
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
