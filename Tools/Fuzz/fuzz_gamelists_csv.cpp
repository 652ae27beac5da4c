// Fuzzes the game's data-list reading: any bytes, decoded as UTF-8 (byte-order marks and invalid
// sequences included, as a text asset's text would be), through CsvReader.Parse and the captain,
// ship-name and territory loaders' Parse. The reader must keep its promises (every row has a cell,
// no cell is null, the cells together are no longer than the text); a loader may only stop with
// the class library's parsing and range exceptions, never with another failure or a crash.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Game/Lists/CaptListLoader.h"
#include "Game/Lists/CsvReader.h"
#include "Game/Lists/ShipNamesListLoader.h"
#include "Game/Lists/TerritoryList.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/EngineStartup.h"
#include "scriptrt/Class.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"

namespace
{
bool NoConsole(LogType, const char*, va_list)
{
    return false;
}

// The exceptions a malformed list may end its load with.
bool ExpectedFailure(const char* name)
{
    for (const char* expected : {"System.FormatException", "System.OverflowException", "System.ArgumentException",
                                 "System.IndexOutOfRangeException", "System.ArgumentOutOfRangeException"})
        if (std::strcmp(name, expected) == 0)
            return true;
    return false;
}

template<class F>
void Load(F parse)
{
    try
    {
        parse();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        if (!ExpectedFailure(scriptrt::ClassGetFullName(e->GetClassInfo())))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.argc = *argc;
    options.argv = *argv;
    if (!StartEngine(options))
        std::abort();
    SetPrintfRedirect(&NoConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = scriptrt::Array<uint8_t>::New(int64_t(size));
    if (size != 0)
        std::memcpy(&(*bytes)[0], data, size);
    scriptrt::Ref<System::String> text = System::Text::Encoding::get_UTF8()->GetString(bytes);

    scriptrt::Ref<Game::CsvReader::Rows> rows = Game::CsvReader::Parse(text);
    int64_t cellUnits = 0;
    for (int32_t r = 0; r < rows->get_Count(); ++r)
    {
        scriptrt::Ref<Game::CsvReader::Row> row = rows->get_Item(r);
        if (row->get_Length() < 1)
            std::abort();
        for (scriptrt::Ref<System::String> cell : *row)
        {
            if (cell == nullptr)
                std::abort();
            cellUnits += cell->get_Length();
        }
    }
    if (cellUnits > text->get_Length() || (text->get_Length() > 0) != (rows->get_Count() > 0))
        std::abort();

    Load([&] { Game::CaptListLoader::Parse(text); });
    Load([&] { Game::ShipNamesListLoader::Parse(text); });
    Load([&] { Game::TerritoryList::Parse(text); });

    static unsigned runs = 0;
    if (++runs % 256 == 0)
        scriptrt::GCCollect();
    return 0;
}
