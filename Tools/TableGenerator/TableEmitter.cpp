// The generator's output: the names header, the row and table classes, and the cell texts.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Tools/TableGenerator/TableModel.h"

namespace tablegen
{
namespace
{
// UTF-8 (already checked) to a UTF-16 literal body: ASCII as it is, controls in octal (a hex
// escape would swallow the digits after it), everything else as a universal character name.
std::string Literal16(std::string_view utf8)
{
    std::string out = "u\"";
    char buf[16];
    for (size_t i = 0; i < utf8.size();)
    {
        const uint8_t b = uint8_t(utf8[i]);
        uint32_t cp = b;
        size_t n = 1;
        if (b >= 0xF0)
            cp = b & 0x07, n = 4;
        else if (b >= 0xE0)
            cp = b & 0x0F, n = 3;
        else if (b >= 0xC0)
            cp = b & 0x1F, n = 2;
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (uint8_t(utf8[i + k]) & 0x3F);
        i += n;
        if (cp == '"' || cp == '\\')
        {
            out += '\\';
            out += char(cp);
        }
        else if (cp < 0x20 || cp == 0x7F)
        {
            std::snprintf(buf, sizeof buf, "\\%03o", unsigned(cp));
            out += buf;
        }
        else if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x10000)
        {
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(cp));
            out += buf;
        }
        else
        {
            std::snprintf(buf, sizeof buf, "\\U%08X", unsigned(cp));
            out += buf;
        }
    }
    return out + "\"sv";
}

std::string CString(std::string_view text)
{
    std::string out = "\"";
    for (char ch : text)
    {
        if (ch == '"' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string Identifier(const std::string& name)
{
    std::string id;
    for (char ch : name)
        id += (std::isalnum(uint8_t(ch)) || ch == '_') ? ch : '_';
    if (id.empty() || std::isdigit(uint8_t(id[0])))
        id = "_" + id;
    return id;
}

const char* FieldType(ColumnType type)
{
    switch (type)
    {
        case ColumnType::Text: return "Ref<System::String>";
        case ColumnType::Integer: return "int32_t";
        case ColumnType::Real: return "float";
        case ColumnType::Boolean: return "bool";
        case ColumnType::IntegerList: return "Ref<System::Collections::Generic::List<int32_t>>";
        case ColumnType::RealList: return "Ref<System::Collections::Generic::List<float>>";
    }
    return "";
}

const char* EnumType(ColumnType type)
{
    switch (type)
    {
        case ColumnType::Text: return "DataColumnType::Text";
        case ColumnType::Integer: return "DataColumnType::Integer";
        case ColumnType::Real: return "DataColumnType::Real";
        case ColumnType::Boolean: return "DataColumnType::Boolean";
        case ColumnType::IntegerList: return "DataColumnType::IntegerList";
        case ColumnType::RealList: return "DataColumnType::RealList";
    }
    return "";
}

// A header name for a contract name: its first letter in upper case ("speedPresets": SpeedPresets).
std::string ConstantName(const std::string& name)
{
    std::string id = Identifier(name);
    id[0] = char(std::toupper(uint8_t(id[0])));
    return id;
}

std::string RealLiteral(double value)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", value);
    std::string text = buf;
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text + "f";
}

void EmitConstants(std::ostringstream& h, const std::vector<ContractConstant>& constants, const std::string& indent)
{
    using Kind = ContractConstant::Kind;
    for (const ContractConstant& c : constants)
    {
        const std::string name = ConstantName(c.name);
        switch (c.kind)
        {
            case Kind::Text:
                h << indent << "inline constexpr std::u16string_view " << name << " = " << Literal16(c.texts[0])
                  << ";\n";
                break;
            case Kind::Integer:
                h << indent << "inline constexpr int32_t " << name << " = " << c.integers[0] << ";\n";
                break;
            case Kind::Real:
                h << indent << "inline constexpr float " << name << " = " << RealLiteral(c.reals[0]) << ";\n";
                break;
            case Kind::TextList:
                h << indent << "inline constexpr std::u16string_view " << name << "[] = {";
                for (size_t i = 0; i < c.texts.size(); ++i)
                    h << (i ? ", " : "") << Literal16(c.texts[i]);
                h << "};\n";
                break;
            case Kind::IntegerList:
                h << indent << "inline constexpr int32_t " << name << "[] = {";
                for (size_t i = 0; i < c.integers.size(); ++i)
                    h << (i ? ", " : "") << c.integers[i];
                h << "};\n";
                break;
            case Kind::RealList:
                h << indent << "inline constexpr float " << name << "[] = {";
                for (size_t i = 0; i < c.reals.size(); ++i)
                    h << (i ? ", " : "") << RealLiteral(c.reals[i]);
                h << "};\n";
                break;
            case Kind::Group:
                h << indent << "namespace " << name << "\n" << indent << "{\n";
                EmitConstants(h, c.members, indent);
                h << indent << "} // namespace " << name << "\n";
                break;
        }
    }
}

const char* kBanner =
    "// Written by the table generator (Tools/TableGenerator) from Content/; do not edit: change the\n"
    "// sources and rebuild.\n";

std::string NamesHeader(const Options& o, const Sources& s)
{
    const Contract& c = s.contract;
    std::ostringstream h;
    h << "#pragma once\n"
      << kBanner << "// The names contract: keys, fixed texts and enumerations of the game's data.\n"
      << "#include <cstdint>\n#include <string_view>\n\n#include \"scriptrt/Enum.h\"\n\n"
      << "namespace Game\n{\nnamespace " << o.prefix << "Names\n{\nusing namespace std::literals;\n"
      << "inline constexpr std::u16string_view KeyPrefix = " << Literal16(c.keyPrefix) << ";\n"
      << "inline constexpr std::u16string_view SecondKeys[] = {";
    for (size_t i = 0; i < c.secondKeys.size(); ++i)
        h << (i ? ", " : "") << Literal16(c.secondKeys[i]);
    h << "};\n"
      << "inline constexpr std::u16string_view IntegerText = " << Literal16(c.integerText) << ";\n"
      << "inline constexpr std::u16string_view RealText = " << Literal16(c.realText) << ";\n"
      << "inline constexpr std::u16string_view BooleanText = " << Literal16(c.booleanText) << ";\n"
      << "inline constexpr std::u16string_view IntegerListText = " << Literal16(c.integerListText) << ";\n"
      << "inline constexpr std::u16string_view RealListText = " << Literal16(c.realListText) << ";\n"
      << "inline constexpr std::u16string_view LookupNameText = " << Literal16(c.lookupNameText) << ";\n"
      << "inline constexpr std::u16string_view LookupPositionText = " << Literal16(c.lookupPositionText) << ";\n"
      << "inline constexpr std::u16string_view Separator = " << Literal16(c.separator) << ";\n"
      << "inline constexpr std::u16string_view ModeLabelJoin = " << Literal16(c.modeLabelJoin) << ";\n";
    for (const auto& [name, texts] : c.columns)
        h << "inline constexpr std::u16string_view Column" << Identifier(name) << " = " << Literal16(name) << ";\n";
    if (!c.state.empty())
    {
        // The central game state's configured texts and values.
        h << "namespace State\n{\n";
        EmitConstants(h, c.state, "");
        h << "} // namespace State\n";
    }
    h << "} // namespace " << o.prefix << "Names\n\n";
    for (const EnumDefinition& e : c.enums)
    {
        h << "enum class " << e.name << " : int32_t\n{\n";
        for (const auto& [m, v] : e.members)
            h << "    " << m << " = " << v << ",\n";
        h << "};\nSCRIPT_ENUM(" << e.name << ", \"Game\"";
        for (const auto& [m, v] : e.members)
            h << ", " << m;
        h << ");\n\n";
    }
    h << "} // namespace Game\n";
    return h.str();
}

std::string TablesHeader(const Options& o, const Sources& s)
{
    std::ostringstream h;
    h << "#pragma once\n"
      << kBanner << "// The row and table classes of the data tables: one typed field per column, the rows in a fixed\n"
      << "// order, lookups by key name and by position (see Game/Data/GeneratedDataTable.h).\n"
      << "#include <cstdint>\n#include <string_view>\n\n#include \"" << o.prefix << "Names.h\"\n"
      << "#include \"Game/Data/GeneratedDataTable.h\"\n\nnamespace Game\n{\n";
    for (const Table& t : s.tables)
    {
        h << "// " << t.table << ": " << t.rows << " rows from " << t.file << ".\n";
        h << "enum class " << t.key << " : int32_t\n{\n";
        std::set<std::string> used;
        for (size_t r = 0; r < t.keys.size(); ++r)
        {
            std::string id = Identifier(t.keys[r]);
            if (!used.insert(id).second)
                id += "_" + std::to_string(r);
            h << "    " << id << " = " << r << ",\n";
        }
        h << "};\nconst ::scriptrt::ClassInfo* ScriptClassOf(" << t.key << "*);\n\n";
        h << "class " << t.row << " : public GeneratedDataRow\n{\n    SCRIPT_CLASS(" << t.row
          << ", GeneratedDataRow);\n\npublic:\n";
        for (const Column& c : t.columns)
            h << "    " << FieldType(c.type) << " " << c.name << ";\n";
        h << "\n    void ctor(Ref<scriptrt::Array<Ref<System::String>>> cells);\n"
          << "    // Parses one row's cell texts, in column order, into the fields.\n"
          << "    void Build(const std::u16string_view* cells);\n"
          << "    Ref<System::String> get_Item(int32_t column) override;\n"
          << "    DataRowSchema& RowSchema() override;\n"
          << "    static DataRowSchema& Schema();\n};\n\n";
        h << "class " << t.table << " : public GeneratedDataTable\n{\n    SCRIPT_CLASS(" << t.table
          << ", GeneratedDataTable);\n\npublic:\n"
          << "    Ref<System::Collections::Generic::List<Ref<" << t.row << ">>> rows;\n\n"
          << "    struct Statics\n    {\n        Ref<" << t.table << "> instance;\n    };\n"
          << "    static Statics& S();\n"
          << "    // The table, built with all its rows on the first read.\n"
          << "    static Ref<" << t.table << "> get_Instance();\n"
          << "    Ref<" << t.row << "> GetTypedRow(Ref<System::String> name);\n"
          << "    Ref<" << t.row << "> GetTypedRow(int32_t position);\n"
          << "    DataTableSchema& TableSchema() override;\n"
          << "    int32_t RowCount() override;\n"
          << "    Ref<GeneratedDataRow> RowAt(int32_t position) override;\n};\n\n";
    }
    h << "} // namespace Game\n";
    return h.str();
}

std::string TablesSource(const Options& o, const Sources& s)
{
    const std::string names = o.prefix + "Names";
    const std::string cells = o.prefix + "Cells";
    std::ostringstream h;
    h << kBanner << "#include \"" << o.prefix << "Tables.h\"\n\n#include \"scriptrt/Reflect.h\"\n\n"
      << "using namespace std::literals;\n\nnamespace Game\n{\nnamespace " << cells << "\n{\n";
    for (const Table& t : s.tables)
        h << "extern const std::u16string_view " << t.table << "Keys[];\nextern const std::u16string_view " << t.table
          << "Cells[];\n";
    h << "} // namespace " << cells
      << "\n\nnamespace\n{\nusing System::String;\nusing "
         "System::Collections::Generic::List;\n\n"
      << "const DataTableTexts kTexts{" << names << "::IntegerText, " << names << "::RealText, " << names
      << "::BooleanText, " << names << "::IntegerListText, " << names << "::RealListText, " << names
      << "::LookupNameText, " << names << "::LookupPositionText, " << names << "::Separator};\n\n";
    for (const Table& t : s.tables)
    {
        h << "const DataColumn k" << t.row << "Columns[] = {\n";
        for (const Column& c : t.columns)
        {
            const ColumnTexts& texts = s.contract.columns.at(c.name);
            h << "    {" << names << "::Column" << Identifier(c.name) << ", " << Literal16(texts.label) << ", "
              << Literal16(texts.error) << ", " << EnumType(c.type) << "},\n";
        }
        h << "};\n";
        h << "DataRowSchema s" << t.row << "Schema{" << t.columns.size() << ", k" << t.row << "Columns, "
          << (t.table == "PlayerLevelTable" ? "true" : "false") << ", &kTexts, nullptr, 0};\n";
        h << "DataTableSchema s" << t.table << "Schema{" << t.rows << ", " << cells << "::" << t.table << "Keys, "
          << cells << "::" << t.table << "Cells, &s" << t.row << "Schema, nullptr};\n\n";
    }
    h << "} // namespace\n\n";
    for (const Table& t : s.tables)
    {
        const size_t n = t.columns.size();
        // The key enumeration, registered under the key texts themselves (they need not be identifiers).
        h << "const ::scriptrt::ClassInfo* ScriptClassOf(" << t.key << "*)\n{\n"
          << "    static const ::scriptrt::ClassInfo* klass = [] {\n"
          << "        static constinit ::scriptrt::ClassInfo storage{};\n"
          << "        int64_t values[" << std::max<size_t>(t.keys.size(), 1) << "] = {};\n"
          << "        for (int i = 0; i < " << t.keys.size() << "; ++i)\n            values[i] = i;\n"
          << "        return ::scriptrt::detail::BuildEnum(&storage, \"Game\", \"" << t.key << "\", ";
        std::string joined;
        for (size_t r = 0; r < t.keys.size(); ++r)
            joined += (r ? ", " : "") + t.keys[r];
        h << CString(joined) << ", values, " << t.keys.size()
          << ", &::scriptrt::TypeOf<int32_t>, nullptr, SCRIPTRT_IMAGE);\n    }();\n    return klass;\n}\n"
          << "static ::scriptrt::detail::EnumRegistrar s_" << t.key << "Registrar{\n"
          << "    +[]() { return ScriptClassOf(static_cast<" << t.key << "*>(nullptr)); }};\n\n";

        h << "DataRowSchema& " << t.row << "::Schema()\n{\n    return s" << t.row << "Schema;\n}\n\n"
          << "DataRowSchema& " << t.row << "::RowSchema()\n{\n    return s" << t.row << "Schema;\n}\n\n"
          << "void " << t.row << "::ctor(Ref<scriptrt::Array<Ref<String>>> cells)\n{\n"
          << "    std::u16string_view views[" << n << "];\n    CellViews(cells, s" << t.row
          << "Schema, views);\n    Build(views);\n}\n\n";
        h << "void " << t.row << "::Build(const std::u16string_view* cells)\n{\n";
        for (const Column& c : t.columns)
            if (c.type == ColumnType::IntegerList)
                h << "    " << c.name << " = List<int32_t>::New();\n";
            else if (c.type == ColumnType::RealList)
                h << "    " << c.name << " = List<float>::New();\n";
        for (size_t i = 0; i < n; ++i)
        {
            const Column& c = t.columns[i];
            const std::string col = "k" + t.row + "Columns[" + std::to_string(i) + "]";
            const std::string cell = "cells[" + std::to_string(i) + "]";
            switch (c.type)
            {
                case ColumnType::Text: h << "    " << c.name << " = DataCells::Text(" << cell << ");\n"; break;
                case ColumnType::Integer:
                    h << "    " << c.name << " = DataCells::Integer(" << cell << ", " << col << ", kTexts);\n";
                    break;
                case ColumnType::Real:
                    h << "    " << c.name << " = DataCells::Real(" << cell << ", " << col << ", kTexts);\n";
                    break;
                case ColumnType::Boolean:
                    h << "    " << c.name << " = DataCells::Boolean(" << cell << ", " << col << ", kTexts);\n";
                    break;
                case ColumnType::IntegerList:
                    h << "    DataCells::IntegerList(" << c.name << ".get(), " << cell << ", " << col << ", kTexts);\n";
                    break;
                case ColumnType::RealList:
                    h << "    DataCells::RealList(" << c.name << ".get(), " << cell << ", " << col << ", kTexts);\n";
                    break;
            }
        }
        h << "}\n\nRef<String> " << t.row << "::get_Item(int32_t column)\n{\n    switch (column)\n    {\n";
        for (size_t i = 0; i < n; ++i)
        {
            const Column& c = t.columns[i];
            h << "    case " << i << ": return ";
            switch (c.type)
            {
                case ColumnType::Text: h << c.name << " ? " << c.name << " : String::Empty()"; break;
                case ColumnType::Integer: h << "DataCells::IntegerText(" << c.name << ")"; break;
                case ColumnType::Real: h << "DataCells::RealText(" << c.name << ")"; break;
                case ColumnType::Boolean: h << "DataCells::BooleanText(" << c.name << ")"; break;
                case ColumnType::IntegerList: h << "DataCells::FixedText(" << names << "::IntegerListText)"; break;
                case ColumnType::RealList: h << "DataCells::FixedText(" << names << "::RealListText)"; break;
            }
            h << ";\n";
        }
        h << "    default: return String::Empty();\n    }\n}\n\n";
        h << t.table << "::Statics& " << t.table << "::S()\n{\n    static Statics s;\n    return s;\n}\n\n"
          << "Ref<" << t.table << "> " << t.table << "::get_Instance()\n{\n    Statics& s = S();\n"
          << "    if (!s.instance)\n    {\n"
          << "        Ref<" << t.table << "> table = scriptrt::New<" << t.table << ">();\n"
          << "        table->PrepareKeys();\n"
          << "        table->rows = List<Ref<" << t.row << ">>::New(" << t.rows << ");\n"
          << "        for (int32_t r = 0; r < " << t.rows << "; ++r)\n        {\n"
          << "            Ref<" << t.row << "> row = scriptrt::New<" << t.row << ">();\n"
          << "            row->Build(" << cells << "::" << t.table << "Cells + r * " << n << ");\n"
          << "            table->rows->Add(row);\n        }\n        s.instance = table;\n    }\n"
          << "    return s.instance;\n}\n\n"
          << "Ref<" << t.row << "> " << t.table << "::GetTypedRow(Ref<String> name)\n{\n"
          << "    const int32_t position = FindPosition(name);\n"
          << "    return position < 0 ? nullptr : rows->get_Item(position);\n}\n\n"
          << "Ref<" << t.row << "> " << t.table << "::GetTypedRow(int32_t position)\n{\n"
          << "    return CheckPosition(position) ? rows->get_Item(position) : nullptr;\n}\n\n"
          << "DataTableSchema& " << t.table << "::TableSchema()\n{\n    return s" << t.table << "Schema;\n}\n\n"
          << "int32_t " << t.table << "::RowCount()\n{\n    return rows ? rows->get_Count() : 0;\n}\n\n"
          << "Ref<GeneratedDataRow> " << t.table << "::RowAt(int32_t position)\n{\n"
          << "    return rows->get_Item(position);\n}\n\n";
    }
    h << "} // namespace Game\n\n";
    for (const Table& t : s.tables)
    {
        h << "SCRIPT_REFLECT(Game::" << t.row << ", \"Game\"";
        for (const Column& c : t.columns)
            h << ", SCRIPT_FIELD(" << c.name << ")";
        h << ",\n               SCRIPT_METHOD_SIG(ctor, "
             "void(scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>>)),"
          << " SCRIPT_METHOD(get_Item));\n";
        h << "SCRIPT_REFLECT(Game::" << t.table << ", \"Game\", SCRIPT_FIELD(rows), SCRIPT_PROPERTY(Instance),\n"
          << "               SCRIPT_METHOD_SIG(GetTypedRow, scriptrt::Ref<Game::" << t.row
          << ">(scriptrt::Ref<System::String>)),\n"
          << "               SCRIPT_METHOD_SIG(GetTypedRow, scriptrt::Ref<Game::" << t.row << ">(int32_t)));\n";
    }
    return h.str();
}

std::string CellsSource(const Options& o, const Sources& s)
{
    std::ostringstream h;
    h << kBanner << "// The cell texts of every table, row by row, as the CSV files hold them.\n"
      << "#include <string_view>\n\nusing namespace std::literals;\n\nnamespace Game::" << o.prefix << "Cells\n{\n";
    for (const Table& t : s.tables)
    {
        h << "extern const std::u16string_view " << t.table << "Keys[];\nconst std::u16string_view " << t.table
          << "Keys[] = {";
        for (size_t r = 0; r < t.keys.size(); ++r)
            h << (r ? ", " : "") << Literal16(t.keys[r]);
        h << "};\nextern const std::u16string_view " << t.table << "Cells[];\nconst std::u16string_view " << t.table
          << "Cells[] = {\n";
        for (const CsvRecord& r : t.records)
        {
            h << "   ";
            for (const std::string& f : r.fields)
                h << " " << Literal16(f) << ",";
            h << "\n";
        }
        h << "};\n";
    }
    h << "} // namespace Game::" << o.prefix << "Cells\n";
    return h.str();
}

bool WriteIfChanged(const std::string& path, const std::string& text, Diagnostics& faults)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in)
        {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
    {
        faults.push_back({{path, 1, 1}, "cannot write the file"});
        return false;
    }
    return true;
}
} // namespace

std::vector<std::string> OutputPaths(const Options& o)
{
    return {o.outDir + "/" + o.prefix + "Names.h", o.outDir + "/" + o.prefix + "Tables.h",
            o.outDir + "/" + o.prefix + "Tables.cpp", o.outDir + "/" + o.prefix + "Cells.cpp"};
}

bool WriteOutputs(const Options& o, const Sources& s, Diagnostics& faults)
{
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    const std::vector<std::string> paths = OutputPaths(o);
    const std::string texts[] = {NamesHeader(o, s), TablesHeader(o, s), TablesSource(o, s), CellsSource(o, s)};
    bool ok = true;
    for (size_t i = 0; i < paths.size(); ++i)
        ok = WriteIfChanged(paths[i], texts[i], faults) && ok;
    return ok;
}
} // namespace tablegen
