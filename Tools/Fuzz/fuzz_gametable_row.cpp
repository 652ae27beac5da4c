// Fuzzes the row parser of the game's data tables: any bytes, read as 20 UTF-16 cell texts
// (code units two bytes each, cells split at U+001F), built into an aircraft row, the row with
// all six column types. No cell text may crash the build, and the row must keep its promises: a
// list holds one element per non-empty piece, and every column has a text.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Generated/GameTables.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/EngineStartup.h"
#include "scriptrt/GC.h"

namespace
{
bool NoConsole(LogType, const char*, va_list)
{
    return false;
}

int32_t Pieces(std::u16string_view cell)
{
    int32_t n = 0;
    size_t start = 0;
    while (start <= cell.size())
    {
        size_t comma = cell.find(u',', start);
        if (comma == std::u16string_view::npos)
            comma = cell.size();
        n += comma > start;
        start = comma + 1;
    }
    return n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.argc = *argc;
    options.argv = *argv;
    if (!StartEngine(options))
        std::abort();
    SetPrintfRedirect(&NoConsole); // every bad cell logs a line; the console would only slow the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    const int32_t columns = Game::AircraftRow::Schema().columnCount;
    std::vector<std::u16string_view> cells(static_cast<size_t>(columns));
    size_t start = 0;
    for (int32_t c = 0; c < columns; ++c)
    {
        size_t end = units.find(u'\x1F', start);
        if (end == std::u16string::npos || c == columns - 1)
            end = units.size();
        if (start <= units.size())
            cells[size_t(c)] = std::u16string_view(units).substr(start, end - start);
        start = end + 1;
    }

    scriptrt::Ref<Game::AircraftRow> row = scriptrt::New<Game::AircraftRow>();
    row->Build(cells.data());
    if (row->get_Length() != columns)
        std::abort();
    if (row->AirIconX->get_Count() != Pieces(cells[6]) || row->AirIconY->get_Count() != Pieces(cells[7]) ||
        row->Aircraft->get_Count() != Pieces(cells[9]))
        std::abort(); // a list must hold exactly one element per non-empty piece
    for (int32_t c = -1; c <= columns; ++c)
        if (!row->get_Item(c))
            std::abort();
    if (!row->ToString() || !row->GetStringData(row->Name))
        std::abort();

    static unsigned runs = 0;
    if (++runs % 1024 == 0)
        scriptrt::GCCollect();
    return 0;
}
