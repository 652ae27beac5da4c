// The generator's checks: the fixed shapes of the game's seven tables, the keys, the columns the
// tables share, and the contract's coverage of every name the generated code uses.
#include <cctype>
#include <cstring>
#include <set>

#include "Tools/TableGenerator/TableModel.h"

namespace tablegen
{
namespace
{
struct Shape
{
    const char* table;
    int rows;
    const char* types; // one letter per column (ColumnTypeLetter)
    const char* keyScheme;
    int keyStart;
};

// The seven tables every build of the game has: their sizes, column types and key schemes are
// what the game's readers are written against, so a table that drifts from them is a build error.
const Shape kShapes[] = {
    {"AircraftTable", 4, "tiiirbRRiIrrrirrrirr", "prefix", 1}, {"PlayerLevelTable", 100, "ii", "sequence", 0},
    {"MapTable", 29, "ttiirrrrrrrrriI", "column0", 0},         {"ShipTable", 7, "tibbbiiiiiiIIRRRRIIi", "prefix", 0},
    {"MissionTable", 53, "tiiiiItbiiiIIIIIIIi", "prefix", 0},  {"WeaponTable", 15, "tiibibrriiiirbiIir", "prefix", 1},
    {"AchievementTable", 76, "iiiititttitttb", "sequence", 0},
};

struct Shared
{
    const char* tableA;
    int columnA;
    const char* tableB;
    int columnB;
};

// Columns that carry one meaning in two tables: one name, one type, one error text.
const Shared kShared[] = {
    {"AircraftTable", 0, "ShipTable", 0},     {"AircraftTable", 0, "WeaponTable", 0},
    {"AircraftTable", 1, "ShipTable", 1},     {"AircraftTable", 1, "WeaponTable", 1},
    {"AircraftTable", 2, "WeaponTable", 2},   {"AircraftTable", 3, "WeaponTable", 4},
    {"AircraftTable", 4, "WeaponTable", 6},   {"AircraftTable", 5, "WeaponTable", 13},
    {"AircraftTable", 8, "WeaponTable", 14},  {"AircraftTable", 17, "WeaponTable", 16},
    {"AircraftTable", 19, "WeaponTable", 17}, {"AircraftTable", 6, "ShipTable", 15},
    {"AircraftTable", 7, "ShipTable", 16},    {"AircraftTable", 9, "ShipTable", 18},
    {"MapTable", 2, "AchievementTable", 5},   {"MapTable", 3, "MissionTable", 18},
};

// Member names of the generated classes that a column name must not take.
const char* const kReserved[] = {"Length",  "Item",        "GetData",   "GetStringData", "ToString",   "ctor",
                                 "Build",   "Schema",      "RowSchema", "get_Item",      "get_Length", "Equals",
                                 "GetType", "GetHashCode", "Finalize",  "Self",          "Base",       "S"};

const Shape* FindShape(const std::string& name)
{
    for (const Shape& s : kShapes)
        if (name == s.table)
            return &s;
    return nullptr;
}

bool IsIdentifier(const std::string& s)
{
    if (s.empty() || !(std::isalpha(uint8_t(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(std::isalnum(uint8_t(c)) || c == '_'))
            return false;
    return true;
}

bool IsWhite(const std::string& s, size_t at)
{
    const uint8_t c = uint8_t(s[at]);
    return c == ' ' || (c >= 9 && c <= 13);
}

// What makes a key unusable for lookup by name: the lookup trims, splits at commas and reads
// numbers, so such a key could never be found as itself.
std::string KeyFault(const std::string& key)
{
    if (key.empty())
        return "a key must not be empty";
    if (key.find(',') != std::string::npos)
        return "key \"" + key + "\" contains a comma";
    if (IsWhite(key, 0) || IsWhite(key, key.size() - 1) || uint8_t(key[0]) >= 0x80 || uint8_t(key.back()) >= 0x80)
    {
        // Non-ASCII at either end may be Unicode white space; keys keep to plain letters there.
        if (IsWhite(key, 0) || IsWhite(key, key.size() - 1))
            return "key \"" + key + "\" has white space around it";
        return "key \"" + key + "\" starts or ends with a non-ASCII character";
    }
    if (std::isdigit(uint8_t(key[0])) || key[0] == '+' || key[0] == '-')
        return "key \"" + key + "\" starts with a digit or a sign";
    return "";
}
} // namespace

bool CheckSources(const Options& options, Sources& sources, Diagnostics& faults)
{
    const size_t before = faults.size();
    const Contract& c = sources.contract;
    std::map<std::string, const Table*> byName;
    for (const Table& t : sources.tables)
    {
        if (!byName.emplace(t.table, &t).second)
            faults.push_back({t.at, "table " + t.table + " appears twice in the schema"});
        if (!IsIdentifier(t.table) || !IsIdentifier(t.row) || !IsIdentifier(t.key))
            faults.push_back({t.at, "the table, row and key type names of " + t.table + " must be identifiers"});
    }
    if (!options.testsOnly)
        for (const Shape& s : kShapes)
            if (!byName.count(s.table))
                faults.push_back({{options.schemaPath, 1, 1}, std::string("the schema lacks ") + s.table});

    // Column names and types: one type per name across all tables, every name in the contract.
    std::map<std::string, std::pair<ColumnType, const Column*>> columnTypes;
    for (Table& t : sources.tables)
    {
        const Shape* shape = FindShape(t.table);
        if (!shape && !options.testsOnly)
            faults.push_back({t.at, "unknown table " + t.table});
        if (shape)
        {
            if (t.rows != shape->rows)
                faults.push_back({t.at, t.table + " must have " + std::to_string(shape->rows) +
                                            " rows, the schema says " + std::to_string(t.rows)});
            if (t.columns.size() != std::strlen(shape->types))
                faults.push_back({t.at, t.table + " must have " + std::to_string(std::strlen(shape->types)) +
                                            " columns, the schema lists " + std::to_string(t.columns.size())});
            else
                for (size_t i = 0; i < t.columns.size(); ++i)
                    if (ColumnTypeLetter(t.columns[i].type) != shape->types[i])
                    {
                        ColumnType wanted = ColumnType::Text;
                        for (int k = 0; k < 6; ++k)
                            if (ColumnTypeLetter(ColumnType(k)) == shape->types[i])
                                wanted = ColumnType(k);
                        faults.push_back({t.columns[i].at, t.table + " column " + std::to_string(i) + " (" +
                                                               t.columns[i].name + ") must be " +
                                                               ColumnTypeName(wanted) + ", not " +
                                                               ColumnTypeName(t.columns[i].type)});
                    }
            if (t.keyScheme != shape->keyScheme || t.keyStart != shape->keyStart)
                faults.push_back({t.at, t.table + " must use the key scheme \"" + shape->keyScheme + "\" from " +
                                            std::to_string(shape->keyStart)});
        }
        if (t.keyScheme != "prefix" && t.keyScheme != "sequence" && t.keyScheme != "column0")
            faults.push_back({t.at, t.table + " has the unknown key scheme \"" + t.keyScheme + "\""});
        std::set<std::string> seen;
        for (const Column& col : t.columns)
        {
            if (!IsIdentifier(col.name))
                faults.push_back({col.at, "column name \"" + col.name + "\" must be an identifier"});
            for (const char* r : kReserved)
                if (col.name == r)
                    faults.push_back({col.at, "column name \"" + col.name + "\" is taken by a member of every row"});
            if (!seen.insert(col.name).second)
                faults.push_back({col.at, "column \"" + col.name + "\" appears twice in " + t.table});
            if (!c.columns.count(col.name))
                faults.push_back({col.at, "column \"" + col.name + "\" has no label and error text in the contract"});
            auto [it, fresh] = columnTypes.emplace(col.name, std::make_pair(col.type, &col));
            if (!fresh && it->second.first != col.type)
                faults.push_back({col.at, "column \"" + col.name + "\" is " + ColumnTypeName(col.type) + " here but " +
                                              ColumnTypeName(it->second.first) + " in another table"});
        }
    }
    for (const Shared& s : kShared)
    {
        auto a = byName.find(s.tableA), b = byName.find(s.tableB);
        if (a == byName.end() || b == byName.end() || size_t(s.columnA) >= a->second->columns.size() ||
            size_t(s.columnB) >= b->second->columns.size())
            continue;
        const Column& ca = a->second->columns[s.columnA];
        const Column& cb = b->second->columns[s.columnB];
        if (ca.name != cb.name || ca.type != cb.type)
            faults.push_back({cb.at, std::string(s.tableB) + " column " + std::to_string(s.columnB) + " (" + cb.name +
                                         ") must have the name and type of " + s.tableA + " column " +
                                         std::to_string(s.columnA) + " (" + ca.name + ")"});
    }
    if (!options.testsOnly)
        if (auto m = byName.find("MissionTable");
            m != byName.end() && m->second->columns.size() > 1 && m->second->columns[1].name != c.keyPrefix)
            faults.push_back({{c.path, 1, 1},
                              "the key prefix \"" + c.keyPrefix + "\" must be the name of mission column 1 (\"" +
                                  m->second->columns[1].name + "\")"});

    // Contract keys and enumerations.
    if (std::string f = KeyFault(c.keyPrefix + "0"); !f.empty())
        faults.push_back({{c.path, 1, 1}, "key prefix: " + f});
    {
        std::set<std::string> seen;
        for (const std::string& k : c.secondKeys)
        {
            if (std::string f = KeyFault(k); !f.empty())
                faults.push_back({{c.path, 1, 1}, "second key sequence: " + f});
            if (!seen.insert(k).second)
                faults.push_back({{c.path, 1, 1}, "second key sequence: \"" + k + "\" appears twice"});
        }
    }
    for (const EnumDefinition& e : c.enums)
    {
        if (!IsIdentifier(e.name))
            faults.push_back({{c.path, 1, 1}, "enumeration name \"" + e.name + "\" must be an identifier"});
        for (const auto& [m, v] : e.members)
            if (!IsIdentifier(m))
                faults.push_back({{c.path, 1, 1}, "member \"" + m + "\" of " + e.name + " must be an identifier"});
    }

    // Rows and keys.
    for (Table& t : sources.tables)
    {
        for (const CsvRecord& r : t.records)
            if (r.fields.size() != t.columns.size())
            {
                const int col = r.fields.size() > t.columns.size() ? r.columns[t.columns.size()] : r.endColumn;
                faults.push_back({{t.csvPath, r.line, col},
                                  "the row has " + std::to_string(r.fields.size()) + " cells; " + t.table + " has " +
                                      std::to_string(t.columns.size()) + " columns"});
            }
        if (int(t.records.size()) != t.rows)
            faults.push_back({{t.csvPath, int(t.records.size()) > t.rows ? t.records[t.rows].line : t.lastLine + 1, 1},
                              "the file has " + std::to_string(t.records.size()) + " rows; " + t.table + " has " +
                                  std::to_string(t.rows)});
        t.keys.clear();
        std::map<std::string, int> lineOfKey;
        for (int r = 0; r < int(t.records.size()); ++r)
        {
            std::string key;
            Position at{c.path, 1, 1};
            if (t.keyScheme == "prefix")
                key = c.keyPrefix + std::to_string(r + t.keyStart);
            else if (t.keyScheme == "sequence")
            {
                if (size_t(r) >= c.secondKeys.size())
                {
                    faults.push_back({{c.path, 1, 1},
                                      "the second key sequence has " + std::to_string(c.secondKeys.size()) +
                                          " names; " + t.table + " needs " + std::to_string(t.records.size())});
                    break;
                }
                key = c.secondKeys[r];
            }
            else
            {
                const CsvRecord& rec = t.records[r];
                key = rec.fields.empty() ? std::string() : rec.fields[0];
                at = {t.csvPath, rec.line, rec.columns.empty() ? 1 : rec.columns[0]};
                if (std::string f = KeyFault(key); !f.empty())
                    faults.push_back({at, f});
            }
            if (auto [it, fresh] = lineOfKey.emplace(key, at.line); !fresh)
                faults.push_back(
                    {at, "key \"" + key + "\" is already the key of the row on line " + std::to_string(it->second)});
            t.keys.push_back(key);
        }
    }
    return faults.size() == before;
}
} // namespace tablegen
