#pragma once
// The table generator's model: the sources it reads (schema, names contract, CSV files), what it
// checks, and what it writes. Every fault is a Diagnostic with the file, line and column a
// designer needs to find it; the generator writes nothing while any fault stands.
//
//     tablegen::Sources sources;
//     tablegen::Diagnostics faults;
//     if (tablegen::LoadSources(options, sources, faults) && tablegen::CheckSources(options, sources, faults))
//         tablegen::WriteOutputs(options, sources, faults);
//     for (const auto& d : faults) std::cerr << tablegen::Format(d) << '\n';
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tablegen
{
struct Position
{
    std::string file;
    int line = 1;
    int column = 1;
};

struct Diagnostic
{
    Position at;
    std::string message;
};
using Diagnostics = std::vector<Diagnostic>;
// "file:line:column: error: message", the form editors and build logs link to.
std::string Format(const Diagnostic& d);

enum class ColumnType
{
    Text,
    Integer,
    Real,
    Boolean,
    IntegerList,
    RealList
};
bool ColumnTypeFromName(std::string_view name, ColumnType& out);
const char* ColumnTypeName(ColumnType type);
// The one-letter form used by the fixed table shapes: t i r b I R.
char ColumnTypeLetter(ColumnType type);

struct Column
{
    std::string name;
    ColumnType type = ColumnType::Text;
    Position at; // in the schema
};

// One parsed CSV record: its fields (unquoted) and where each starts.
struct CsvRecord
{
    int line = 0;
    std::vector<std::string> fields;
    std::vector<int> columns;
    int endColumn = 1; // the column just past the record's last character
};

struct Table
{
    std::string table, row, key, file;
    int rows = 0;
    std::string keyScheme; // "prefix", "sequence" or "column0"
    int keyStart = 0;
    std::vector<Column> columns;
    Position at; // the table's entry in the schema
    std::string csvPath;
    std::vector<CsvRecord> records; // data rows, without the header
    int lastLine = 1;
    std::vector<std::string> keys; // filled by the checks
};

struct ColumnTexts
{
    std::string label, error;
};

struct EnumDefinition
{
    std::string name;
    std::vector<std::pair<std::string, int64_t>> members;
};

// One entry of the contract's "gameState" object: a text, a whole number, a real, a list of one
// of those, or a group of further entries (a nested namespace in the header).
struct ContractConstant
{
    enum class Kind
    {
        Text,
        Integer,
        Real,
        TextList,
        IntegerList,
        RealList,
        Group
    };
    std::string name;
    Kind kind = Kind::Text;
    std::vector<std::string> texts;
    std::vector<int64_t> integers;
    std::vector<double> reals;
    std::vector<ContractConstant> members;
};

struct Contract
{
    std::string path;
    std::string keyPrefix;
    std::vector<std::string> secondKeys;
    std::string integerText, realText, booleanText;
    std::string lookupNameText, lookupPositionText;
    std::string separator;
    std::string integerListText, realListText;
    std::string modeLabelJoin;
    std::map<std::string, ColumnTexts> columns;
    std::vector<EnumDefinition> enums;
    // The central game state's configured texts and data values ("gameState"; may be absent).
    std::vector<ContractConstant> state;
};

struct Options
{
    std::string schemaPath, contractPath, csvDir, outDir, prefix;
    // Accept tables other than the game's seven (the tests' mini table); the seven keep their shapes.
    bool testsOnly = false;
};

struct Sources
{
    std::vector<Table> tables;
    Contract contract;
};

// Reads the schema, the contract and every table's CSV; parse faults go to `faults`.
bool LoadSources(const Options& options, Sources& sources, Diagnostics& faults);
// CSV text to records (header included). Faults: byte-order mark, invalid UTF-8, unterminated quote.
bool ParseCsv(std::string_view text, const std::string& file, std::vector<CsvRecord>& out, Diagnostics& faults);
// Shapes, keys, shared columns, contract coverage; fills Table::keys.
bool CheckSources(const Options& options, Sources& sources, Diagnostics& faults);
// Writes <prefix>Names.h, <prefix>Tables.h, <prefix>Tables.cpp and <prefix>Cells.cpp (only files
// whose text changed are rewritten, so an unchanged table recompiles nothing).
bool WriteOutputs(const Options& options, const Sources& sources, Diagnostics& faults);
// The output paths, removed before a run so a failed run leaves no stale tables behind.
std::vector<std::string> OutputPaths(const Options& options);
} // namespace tablegen
