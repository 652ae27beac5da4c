// Reading the generator's sources: the schema and the names contract (JSON) and the CSV tables.
#include <cctype>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Tools/TableGenerator/TableModel.h"

namespace tablegen
{
namespace
{
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

Position PositionOfOffset(const std::string& file, std::string_view text, size_t offset)
{
    Position p{file, 1, 1};
    for (size_t i = 0; i < offset && i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++p.line;
            p.column = 1;
        }
        else if ((uint8_t(text[i]) & 0xC0) != 0x80)
            ++p.column;
    }
    return p;
}

// JSON values carry no positions; the first occurrence of the quoted text is where a reader looks.
Position Locate(const std::string& file, std::string_view text, const std::string& needle, size_t from = 0)
{
    const size_t at = text.find("\"" + needle + "\"", from);
    return PositionOfOffset(file, text, at == std::string_view::npos ? 0 : at);
}

bool ParseJson(const std::string& path, std::string& text, rapidjson::Document& doc, Diagnostics& faults)
{
    if (!ReadFile(path, text))
    {
        faults.push_back({{path, 1, 1}, "cannot read the file"});
        return false;
    }
    doc.Parse<rapidjson::kParseStopWhenDoneFlag>(text.data(), text.size());
    if (doc.HasParseError())
    {
        faults.push_back({PositionOfOffset(path, text, doc.GetErrorOffset()),
                          std::string("invalid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError())});
        return false;
    }
    if (!doc.IsObject())
    {
        faults.push_back({{path, 1, 1}, "the file must hold one JSON object"});
        return false;
    }
    return true;
}

const rapidjson::Value* Member(const rapidjson::Value& v, const char* name)
{
    if (!v.IsObject())
        return nullptr;
    auto it = v.FindMember(name);
    return it == v.MemberEnd() ? nullptr : &it->value;
}

bool StringMember(const rapidjson::Value& v, const char* name, std::string& out)
{
    const rapidjson::Value* m = Member(v, name);
    if (!m || !m->IsString())
        return false;
    out.assign(m->GetString(), m->GetStringLength());
    return true;
}

bool IsIdentifier(const std::string& name)
{
    if (name.empty() || !(std::isalpha(uint8_t(name[0])) || name[0] == '_'))
        return false;
    for (char ch : name)
        if (!(std::isalnum(uint8_t(ch)) || ch == '_'))
            return false;
    return true;
}

// One "gameState" member: texts, whole numbers and reals (a number written with a point or an
// exponent), alone or as a non-empty list of one kind, or an object of further members.
bool LoadConstant(const std::string& name, const rapidjson::Value& v, ContractConstant& out, const std::string& path,
                  const std::string& text, Diagnostics& faults)
{
    using Kind = ContractConstant::Kind;
    out.name = name;
    auto fault = [&](const std::string& what) {
        faults.push_back({Locate(path, text, name), "game-state entry \"" + name + "\" " + what});
        return false;
    };
    if (!IsIdentifier(name))
        return fault("must be named by an identifier");
    if (v.IsString())
    {
        out.kind = Kind::Text;
        out.texts.emplace_back(v.GetString(), v.GetStringLength());
        return true;
    }
    if (v.IsInt())
    {
        out.kind = Kind::Integer;
        out.integers.push_back(v.GetInt());
        return true;
    }
    if (v.IsDouble())
    {
        out.kind = Kind::Real;
        out.reals.push_back(v.GetDouble());
        return true;
    }
    if (v.IsObject())
    {
        out.kind = Kind::Group;
        bool ok = true;
        for (const auto& m : v.GetObject())
        {
            ContractConstant member;
            ok &= LoadConstant(std::string(m.name.GetString(), m.name.GetStringLength()), m.value, member, path, text,
                               faults);
            out.members.push_back(std::move(member));
        }
        return ok;
    }
    if (!v.IsArray() || v.Empty())
        return fault("must be a text, a number, a non-empty list or an object");
    const auto items = v.GetArray();
    if (items[0].IsString())
    {
        out.kind = Kind::TextList;
        for (const auto& item : items)
        {
            if (!item.IsString())
                return fault("mixes texts with other values");
            out.texts.emplace_back(item.GetString(), item.GetStringLength());
        }
        return true;
    }
    bool anyReal = false;
    for (const auto& item : items)
    {
        if (!item.IsInt() && !item.IsDouble())
            return fault("must list texts or 32-bit numbers only");
        anyReal |= item.IsDouble();
    }
    out.kind = anyReal ? Kind::RealList : Kind::IntegerList;
    for (const auto& item : items)
    {
        if (anyReal)
            out.reals.push_back(item.GetDouble());
        else
            out.integers.push_back(item.GetInt());
    }
    return true;
}

bool LoadContract(const Options& options, Contract& c, Diagnostics& faults)
{
    std::string text;
    rapidjson::Document doc;
    c.path = options.contractPath;
    if (!ParseJson(options.contractPath, text, doc, faults))
        return false;
    const size_t before = faults.size();
    auto need = [&](const rapidjson::Value& v, const char* name, std::string& out) {
        if (!StringMember(v, name, out))
            faults.push_back({Locate(c.path, text, name), std::string("the contract needs the text \"") + name + "\""});
    };
    const rapidjson::Value* tables = Member(doc, "tables");
    if (!tables || !tables->IsObject())
    {
        faults.push_back({{c.path, 1, 1}, "the contract needs a \"tables\" object"});
        return false;
    }
    need(*tables, "keyPrefix", c.keyPrefix);
    need(*tables, "separator", c.separator);
    need(*tables, "modeLabelJoin", c.modeLabelJoin);
    const rapidjson::Value* types = Member(*tables, "typeTexts");
    const rapidjson::Value* lookups = Member(*tables, "lookupTexts");
    const rapidjson::Value* lists = Member(*tables, "listTexts");
    if (!types || !lookups || !lists)
        faults.push_back({{c.path, 1, 1}, "the contract needs \"typeTexts\", \"lookupTexts\" and \"listTexts\""});
    else
    {
        need(*types, "integer", c.integerText);
        need(*types, "real", c.realText);
        need(*types, "boolean", c.booleanText);
        need(*lookups, "name", c.lookupNameText);
        need(*lookups, "position", c.lookupPositionText);
        need(*lists, "integer list", c.integerListText);
        need(*lists, "real list", c.realListText);
    }
    if (const rapidjson::Value* keys = Member(*tables, "secondKeys"); keys && keys->IsArray())
    {
        for (const auto& k : keys->GetArray())
        {
            if (!k.IsString())
            {
                faults.push_back({Locate(c.path, text, "secondKeys"), "every second key must be a text"});
                break;
            }
            c.secondKeys.emplace_back(k.GetString(), k.GetStringLength());
        }
    }
    else
        faults.push_back({Locate(c.path, text, "tables"), "the contract needs the list \"secondKeys\""});
    if (const rapidjson::Value* columns = Member(*tables, "columns"); columns && columns->IsObject())
    {
        for (const auto& m : columns->GetObject())
        {
            ColumnTexts t;
            const std::string name(m.name.GetString(), m.name.GetStringLength());
            if (!StringMember(m.value, "label", t.label) || !StringMember(m.value, "error", t.error))
                faults.push_back(
                    {Locate(c.path, text, name), "column \"" + name + "\" needs a label and an error text"});
            c.columns[name] = t;
        }
    }
    else
        faults.push_back({Locate(c.path, text, "tables"), "the contract needs the object \"columns\""});
    if (const rapidjson::Value* enums = Member(doc, "enums"); enums && enums->IsObject())
    {
        for (const auto& e : enums->GetObject())
        {
            EnumDefinition def;
            def.name.assign(e.name.GetString(), e.name.GetStringLength());
            if (!e.value.IsObject())
            {
                faults.push_back(
                    {Locate(c.path, text, def.name), "enumeration \"" + def.name + "\" must be an object"});
                continue;
            }
            for (const auto& m : e.value.GetObject())
            {
                std::string member(m.name.GetString(), m.name.GetStringLength());
                if (!m.value.IsInt())
                    faults.push_back({Locate(c.path, text, member), "member \"" + member + "\" needs a 32-bit value"});
                else
                    def.members.emplace_back(member, m.value.GetInt());
            }
            c.enums.push_back(std::move(def));
        }
    }
    if (const rapidjson::Value* state = Member(doc, "gameState"))
    {
        if (!state->IsObject())
            faults.push_back({Locate(c.path, text, "gameState"), "\"gameState\" must be an object"});
        else
        {
            for (const auto& m : state->GetObject())
            {
                ContractConstant entry;
                LoadConstant(std::string(m.name.GetString(), m.name.GetStringLength()), m.value, entry, c.path, text,
                             faults);
                c.state.push_back(std::move(entry));
            }
        }
    }
    return faults.size() == before;
}

bool LoadSchema(const Options& options, std::vector<Table>& tables, Diagnostics& faults)
{
    std::string text;
    rapidjson::Document doc;
    const std::string& path = options.schemaPath;
    if (!ParseJson(path, text, doc, faults))
        return false;
    const rapidjson::Value* list = Member(doc, "tables");
    if (!list || !list->IsArray())
    {
        faults.push_back({{path, 1, 1}, "the schema needs the list \"tables\""});
        return false;
    }
    const size_t before = faults.size();
    size_t searchFrom = 0;
    for (const auto& entry : list->GetArray())
    {
        Table t;
        if (!StringMember(entry, "table", t.table) || !StringMember(entry, "row", t.row) ||
            !StringMember(entry, "key", t.key) || !StringMember(entry, "file", t.file))
        {
            faults.push_back({PositionOfOffset(path, text, searchFrom),
                              "a table needs the texts \"table\", \"row\", \"key\" and \"file\""});
            continue;
        }
        t.at = Locate(path, text, t.table, searchFrom);
        const size_t tableOffset = text.find("\"" + t.table + "\"", searchFrom);
        if (tableOffset != std::string::npos)
            searchFrom = tableOffset + 1;
        const rapidjson::Value* rows = Member(entry, "rows");
        const rapidjson::Value* keys = Member(entry, "keys");
        const rapidjson::Value* columns = Member(entry, "columns");
        if (!rows || !rows->IsInt() || rows->GetInt() < 0)
            faults.push_back({t.at, t.table + " needs a row count"});
        else
            t.rows = rows->GetInt();
        if (!keys || !StringMember(*keys, "scheme", t.keyScheme))
            faults.push_back({t.at, t.table + " needs a key scheme"});
        else if (const rapidjson::Value* start = Member(*keys, "start"); start && start->IsInt())
            t.keyStart = start->GetInt();
        if (!columns || !columns->IsArray())
        {
            faults.push_back({t.at, t.table + " needs its columns"});
            continue;
        }
        size_t columnFrom = tableOffset == std::string::npos ? 0 : tableOffset;
        for (const auto& c : columns->GetArray())
        {
            Column col;
            std::string type;
            if (!StringMember(c, "name", col.name) || !StringMember(c, "type", type))
            {
                faults.push_back({t.at, t.table + ": every column needs a name and a type"});
                continue;
            }
            col.at = Locate(path, text, col.name, columnFrom);
            const size_t found = text.find("\"" + col.name + "\"", columnFrom);
            if (found != std::string::npos)
                columnFrom = found + 1;
            if (!ColumnTypeFromName(type, col.type))
                faults.push_back({col.at, "column " + col.name + " has the unknown type \"" + type +
                                              "\" (text, integer, real, boolean, integer list, real list)"});
            t.columns.push_back(std::move(col));
        }
        tables.push_back(std::move(t));
    }
    return faults.size() == before;
}

bool LoadCsv(const Options& options, Table& t, Diagnostics& faults)
{
    t.csvPath = options.csvDir + "/" + t.file;
    std::string text;
    if (!ReadFile(t.csvPath, text))
    {
        faults.push_back({{t.csvPath, 1, 1}, "cannot read the table file of " + t.table});
        return false;
    }
    std::vector<CsvRecord> records;
    if (!ParseCsv(text, t.csvPath, records, faults))
        return false;
    if (records.empty())
    {
        faults.push_back({{t.csvPath, 1, 1}, "the file has no header row"});
        return false;
    }
    const CsvRecord& header = records.front();
    const size_t before = faults.size();
    for (size_t i = 0; i < header.fields.size() || i < t.columns.size(); ++i)
    {
        if (i >= t.columns.size())
        {
            faults.push_back({{t.csvPath, header.line, header.columns[i]},
                              "the header has an extra column \"" + header.fields[i] + "\"; " + t.table + " has " +
                                  std::to_string(t.columns.size()) + " columns"});
            break;
        }
        if (i >= header.fields.size())
        {
            faults.push_back({{t.csvPath, header.line, header.endColumn},
                              "the header lacks column " + std::to_string(i) + " \"" + t.columns[i].name + "\""});
            break;
        }
        if (header.fields[i] != t.columns[i].name)
            faults.push_back({{t.csvPath, header.line, header.columns[i]},
                              "header column " + std::to_string(i) + " is \"" + header.fields[i] +
                                  "\" but the schema names it \"" + t.columns[i].name + "\""});
    }
    t.records.assign(records.begin() + 1, records.end());
    t.lastLine = records.back().line;
    return faults.size() == before;
}
} // namespace

std::string Format(const Diagnostic& d)
{
    return d.at.file + ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column) + ": error: " + d.message;
}

bool ColumnTypeFromName(std::string_view name, ColumnType& out)
{
    static const std::pair<std::string_view, ColumnType> names[] = {{"text", ColumnType::Text},
                                                                    {"integer", ColumnType::Integer},
                                                                    {"real", ColumnType::Real},
                                                                    {"boolean", ColumnType::Boolean},
                                                                    {"integer list", ColumnType::IntegerList},
                                                                    {"real list", ColumnType::RealList}};
    for (const auto& [n, t] : names)
        if (n == name)
        {
            out = t;
            return true;
        }
    return false;
}

const char* ColumnTypeName(ColumnType type)
{
    switch (type)
    {
        case ColumnType::Text: return "text";
        case ColumnType::Integer: return "integer";
        case ColumnType::Real: return "real";
        case ColumnType::Boolean: return "boolean";
        case ColumnType::IntegerList: return "integer list";
        case ColumnType::RealList: return "real list";
    }
    return "?";
}

char ColumnTypeLetter(ColumnType type)
{
    return "tirbIR"[int(type)];
}

bool ParseCsv(std::string_view text, const std::string& file, std::vector<CsvRecord>& out, Diagnostics& faults)
{
    if (text.size() >= 3 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF)
    {
        faults.push_back({{file, 1, 1}, "the file starts with a byte-order mark; save it as UTF-8 without one"});
        return false;
    }
    // UTF-8 first, so every later column count is in characters.
    {
        int line = 1, column = 1;
        for (size_t i = 0; i < text.size();)
        {
            const uint8_t b = uint8_t(text[i]);
            size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
            bool ok = n != 0 && i + n <= text.size();
            uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
            for (size_t k = 1; ok && k < n; ++k)
            {
                const uint8_t c = uint8_t(text[i + k]);
                ok = (c & 0xC0) == 0x80;
                cp = (cp << 6) | (c & 0x3F);
            }
            // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8 either.
            if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
                       (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
                ok = false;
            if (!ok)
            {
                faults.push_back({{file, line, column}, "invalid UTF-8"});
                return false;
            }
            if (b == '\n')
            {
                ++line;
                column = 1;
            }
            else
                ++column;
            i += n;
        }
    }
    int line = 1, column = 1;
    size_t i = 0;
    auto advance = [&](size_t count) {
        for (size_t k = 0; k < count && i < text.size(); ++k, ++i)
        {
            if (text[i] == '\n')
            {
                ++line;
                column = 1;
            }
            else if ((uint8_t(text[i]) & 0xC0) != 0x80)
                ++column;
        }
    };
    while (i < text.size())
    {
        // A line with nothing on it holds no record.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
        {
            advance(text[i] == '\r' ? 2 : 1);
            continue;
        }
        CsvRecord record;
        record.line = line;
        for (;;)
        {
            std::string field;
            record.columns.push_back(column);
            if (i < text.size() && text[i] == '"')
            {
                const Position open{file, line, column};
                advance(1);
                bool closed = false;
                while (i < text.size())
                {
                    if (text[i] == '"')
                    {
                        if (i + 1 < text.size() && text[i + 1] == '"')
                        {
                            field += '"';
                            advance(2);
                            continue;
                        }
                        advance(1);
                        closed = true;
                        break;
                    }
                    field += text[i];
                    advance(1);
                }
                if (!closed)
                {
                    faults.push_back({open, "unterminated quoted cell"});
                    return false;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                {
                    faults.push_back({{file, line, column}, "text after the closing quote of a cell"});
                    return false;
                }
            }
            else
            {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                {
                    if (text[i] == '"')
                    {
                        faults.push_back(
                            {{file, line, column}, "a quote inside an unquoted cell; quote the whole cell"});
                        return false;
                    }
                    field += text[i];
                    advance(1);
                }
            }
            record.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',')
            {
                advance(1);
                continue;
            }
            break;
        }
        record.endColumn = column;
        out.push_back(std::move(record));
        if (i < text.size())
            advance(text[i] == '\r' ? 2 : 1);
    }
    return true;
}

bool LoadSources(const Options& options, Sources& sources, Diagnostics& faults)
{
    bool ok = LoadContract(options, sources.contract, faults);
    if (!LoadSchema(options, sources.tables, faults))
        return false;
    for (Table& t : sources.tables)
        ok = LoadCsv(options, t, faults) && ok;
    return ok;
}
} // namespace tablegen
