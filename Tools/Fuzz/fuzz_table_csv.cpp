// libFuzzer target: the table generator's CSV sources. The text replaces one of the game's tables
// (Content/tables) in a copy of its sources, and the generator loads and checks them as the build
// does: a fault must be reported with the file, line and column, never crash or hang; sources that
// pass must also pass when the records the CSV reader gave are written back as CSV and read again.
//
// Input: one byte choosing the table (value modulo the table count), then the CSV text.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/Fuzz/FuzzFiles.h"
#include "Tools/TableGenerator/TableModel.h"

#ifndef QUELLIN_CONTENT_SOURCES
#error "QUELLIN_CONTENT_SOURCES names the game's Content folder"
#endif

namespace fs = std::filesystem;

namespace
{
const char* const kTables[] = {"achievements.csv", "aircraft.csv", "levels.csv", "maps.csv",
                               "missions.csv",     "ships.csv",    "weapons.csv"};

// A copy of the game's table sources and names contract, made once.
const fs::path& Sources()
{
    static const fs::path root = [] {
        const fs::path folder = fs::path(FuzzScratchFolder()) / "tablegen";
        const fs::path content(QUELLIN_CONTENT_SOURCES);
        fs::create_directories(folder / "tables");
        fs::create_directories(folder / "contract");
        for (const fs::directory_entry& entry : fs::directory_iterator(content / "tables"))
            fs::copy_file(entry.path(), folder / "tables" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        fs::copy_file(content / "contract" / "names.json", folder / "contract" / "names.json",
                      fs::copy_options::overwrite_existing);
        return folder;
    }();
    return root;
}

// The records as CSV again: every field quoted, quotes doubled.
std::string WriteCsv(const std::vector<tablegen::CsvRecord>& records)
{
    std::string text;
    for (const tablegen::CsvRecord& record : records)
    {
        for (size_t i = 0; i < record.fields.size(); ++i)
        {
            if (i > 0)
                text += ',';
            text += '"';
            for (char c : record.fields[i])
                text += c == '"' ? std::string("\"\"") : std::string(1, c);
            text += '"';
        }
        text += '\n';
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const fs::path& root = Sources();
    const char* table = kTables[data[0] % (sizeof(kTables) / sizeof(kTables[0]))];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // The reader alone: records or a located fault.
    std::vector<tablegen::CsvRecord> records;
    tablegen::Diagnostics faults;
    const bool parsed = tablegen::ParseCsv(text, table, records, faults);
    if (parsed != faults.empty())
        std::abort();
    for (const tablegen::Diagnostic& fault : faults)
        if (fault.at.file != table || fault.at.line < 1 || fault.at.column < 1 || fault.message.empty())
            std::abort();
    for (const tablegen::CsvRecord& record : records)
        if (record.fields.size() != record.columns.size())
            std::abort();
    if (parsed)
    {
        std::vector<tablegen::CsvRecord> again;
        tablegen::Diagnostics againFaults;
        if (!tablegen::ParseCsv(WriteCsv(records), table, again, againFaults) || again.size() != records.size())
            std::abort();
        for (size_t i = 0; i < records.size(); ++i)
            if (again[i].fields != records[i].fields)
                std::abort();
    }

    // The whole load and check over the game's sources with this table.
    const fs::path csv = root / "tables" / table;
    WriteFuzzFile(csv.string(), text);
    tablegen::Options options;
    options.schemaPath = (root / "tables" / "schema.json").string();
    options.contractPath = (root / "contract" / "names.json").string();
    options.csvDir = (root / "tables").string();
    options.outDir = (root / "out").string();
    options.prefix = "Game";
    tablegen::Sources sources;
    tablegen::Diagnostics loadFaults;
    if (tablegen::LoadSources(options, sources, loadFaults))
        tablegen::CheckSources(options, sources, loadFaults);
    for (const tablegen::Diagnostic& fault : loadFaults)
        if (fault.at.file.empty() || fault.at.line < 1 || fault.at.column < 1 || fault.message.empty())
            std::abort();
    fs::copy_file(fs::path(QUELLIN_CONTENT_SOURCES) / "tables" / table, csv, fs::copy_options::overwrite_existing);
    return 0;
}
