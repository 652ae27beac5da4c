#include "Game/Data/GeneratedDataTable.h"

#include <cmath>
#include <cstring>
#include <string>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"

namespace Game
{
using System::String;
using System::Collections::Generic::List;

namespace
{
std::u16string_view Trim(std::u16string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && scriptrt::IsWhiteSpaceChar(s[b]))
        ++b;
    while (e > b && scriptrt::IsWhiteSpaceChar(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

void LogParts(std::u16string_view a, std::u16string_view b, std::u16string_view c, std::u16string_view d = {})
{
    std::u16string line;
    line.reserve(a.size() + b.size() + c.size() + d.size());
    line.append(a).append(b).append(c).append(d);
    QuellinEngine::Debug::LogError(String::FromUTF16(line));
}

bool ParseInt32(std::u16string_view cell, int32_t& out)
{
    int64_t v = 0;
    if (scriptrt::ParseInteger(cell, scriptrt::NumberStyles::Any, true, 4, &v, nullptr) != scriptrt::ParseResult::Ok)
        return false;
    out = int32_t(v);
    return true;
}

bool ParseReal(std::u16string_view cell, float& out)
{
    double v = 0;
    if (scriptrt::ParseFloating(cell, scriptrt::NumberStyles::Any, true, v) != scriptrt::ParseResult::Ok)
        return false;
    out = float(v);
    return true;
}

bool EqualsIgnoreCaseAscii(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

float QuietNaN()
{
    const uint32_t bits = 0x7FC00000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Walks the non-empty pieces of a list cell; the pieces stay untrimmed (the number rules allow
// white space around a number, and a piece of white space alone fails as a number).
template<class F>
void ForEachPiece(std::u16string_view cell, F&& f)
{
    size_t start = 0;
    while (start <= cell.size())
    {
        size_t comma = cell.find(u',', start);
        if (comma == std::u16string_view::npos)
            comma = cell.size();
        if (comma > start)
            f(cell.substr(start, comma - start));
        start = comma + 1;
    }
}

Ref<String> OutOfRangeMessage()
{
    // The collection's own message for a bad index, as a failed list read would carry it.
    // A static, so the collector sees it.
    static Ref<String> message =
        scriptrt::Make<System::ArgumentOutOfRangeException>(
            "index"_s, "Index was out of range. Must be non-negative and less than the size of the collection."_s)
            ->get_Message();
    return message;
}
} // namespace

namespace DataCells
{
Ref<String> Text(std::u16string_view cell)
{
    const std::u16string_view t = Trim(cell);
    return t.empty() ? String::Empty() : String::FromUTF16(t);
}

int32_t Integer(std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts)
{
    int32_t v = 0;
    if (ParseInt32(cell, v))
        return v;
    LogParts(column.error, cell, texts.integerText);
    return 0;
}

float Real(std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts)
{
    float v = 0;
    if (ParseReal(cell, v))
        return v;
    LogParts(column.error, cell, texts.realText);
    return 0.0f;
}

bool Boolean(std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts)
{
    const std::u16string_view t = Trim(cell);
    if (EqualsIgnoreCaseAscii(t, u"true"))
        return true;
    if (EqualsIgnoreCaseAscii(t, u"false"))
        return false;
    LogParts(column.error, cell, texts.booleanText);
    return false;
}

void IntegerList(List<int32_t>* list, std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts)
{
    ForEachPiece(cell, [&](std::u16string_view piece) {
        int32_t v = 0;
        const bool ok = ParseInt32(piece, v);
        list->Add(ok ? v : 0);
        if (!ok)
            LogParts(column.error, piece, texts.integerText);
    });
}

void RealList(List<float>* list, std::u16string_view cell, const DataColumn& column, const DataTableTexts& texts)
{
    ForEachPiece(cell, [&](std::u16string_view piece) {
        float v = 0;
        const bool ok = ParseReal(piece, v);
        list->Add(ok ? v : QuietNaN());
        if (!ok)
            LogParts(column.error, piece, texts.realText);
    });
}

Ref<String> IntegerText(int32_t value)
{
    return scriptrt::FormatInt(value);
}

Ref<String> RealText(float value)
{
    return scriptrt::FormatDouble(double(value), {}, true);
}

Ref<String> BooleanText(bool value)
{
    return value ? "True"_s : "False"_s;
}

Ref<String> FixedText(std::u16string_view text)
{
    return Ref<String>(scriptrt::InternLiteral16(text.data(), text.size()));
}
} // namespace DataCells

// ---- rows ----

Ref<String> GeneratedDataRow::get_Item(int32_t)
{
    return String::Empty();
}

DataRowSchema& GeneratedDataRow::RowSchema()
{
    static DataRowSchema none{0, nullptr, true, nullptr, nullptr, 0};
    return none;
}

Ref<String> GeneratedDataRow::GetStringData(Ref<String> name)
{
    if (!name)
        return String::Empty();
    DataRowSchema& schema = RowSchema();
    const std::u16string_view wanted = name->View();
    if (schema.linearNames)
    {
        for (int32_t i = 0; i < schema.columnCount; ++i)
            if (schema.columns[i].name == wanted)
                return get_Item(i);
        return String::Empty();
    }
    if (!schema.nameMap)
    {
        // Lives as long as the row class: the names are the program's own constant texts.
        schema.nameMap = new std::unordered_map<std::u16string_view, int32_t>();
        for (int32_t i = 0; i < schema.columnCount; ++i)
            schema.nameMap->emplace(schema.columns[i].name, i);
        ++schema.nameMapBuilds;
    }
    auto it = schema.nameMap->find(wanted);
    return it == schema.nameMap->end() ? String::Empty() : get_Item(it->second);
}

Ref<String> GeneratedDataRow::ToString()
{
    const DataRowSchema& schema = RowSchema();
    std::u16string text;
    for (int32_t i = 0; i < schema.columnCount; ++i)
    {
        text.append(schema.columns[i].label);
        Ref<String> value = get_Item(i);
        if (value)
            text.append(value->View());
        text.append(schema.texts->separator);
    }
    return String::FromUTF16(text);
}

void GeneratedDataRow::CellViews(Ref<scriptrt::Array<Ref<String>>> cells, const DataRowSchema& schema,
                                 std::u16string_view* out)
{
    if (!cells)
        scriptrt::RaiseArgumentNull("cells");
    if (cells->get_Length() != schema.columnCount)
        scriptrt::RaiseArgument("A row is built from exactly one cell text per column.", "cells");
    for (int32_t i = 0; i < schema.columnCount; ++i)
    {
        Ref<String> cell = (*cells)[i];
        out[i] = cell ? cell->View() : std::u16string_view();
    }
}

// ---- tables ----

DataTableSchema& GeneratedDataTable::TableSchema()
{
    static DataTableSchema none{0, nullptr, nullptr, nullptr, nullptr};
    return none;
}

int32_t GeneratedDataTable::RowCount()
{
    return 0;
}

Ref<GeneratedDataRow> GeneratedDataTable::RowAt(int32_t)
{
    return nullptr;
}

void GeneratedDataTable::PrepareKeys()
{
    DataTableSchema& schema = TableSchema();
    keys = scriptrt::Array<Ref<String>>::New(schema.rowCount);
    for (int32_t i = 0; i < schema.rowCount; ++i)
        (*keys)[i] = String::FromUTF16(schema.keys[i]);
    if (!schema.keyMap)
    {
        schema.keyMap = new std::unordered_map<std::u16string_view, int32_t>();
        schema.keyMap->reserve(size_t(schema.rowCount));
        for (int32_t i = 0; i < schema.rowCount; ++i)
            schema.keyMap->emplace(schema.keys[i], i);
    }
}

int32_t GeneratedDataTable::FindPosition(Ref<String> name)
{
    const DataTableSchema& schema = TableSchema();
    const std::u16string_view given = name ? name->View() : std::u16string_view();
    int64_t value = -1;
    if (name && schema.keyMap)
    {
        const std::u16string_view text = Trim(given);
        if (auto it = schema.keyMap->find(text); it != schema.keyMap->end())
            value = it->second;
        else if (text.find(u',') != std::u16string_view::npos)
        {
            // Names joined by commas: the bitwise or of their values; one unknown name fails all.
            int64_t joined = 0;
            size_t start = 0;
            for (;;)
            {
                size_t comma = text.find(u',', start);
                const std::u16string_view piece = Trim(
                    text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start));
                auto member = schema.keyMap->find(piece);
                if (member == schema.keyMap->end())
                {
                    joined = -1;
                    break;
                }
                joined |= member->second;
                if (comma == std::u16string_view::npos)
                    break;
                start = comma + 1;
            }
            value = joined;
        }
        else if (!text.empty())
        {
            int64_t number = 0;
            if (scriptrt::ParseInteger(text, scriptrt::NumberStyles::Integer, true, 4, &number, nullptr) ==
                scriptrt::ParseResult::Ok)
                value = number;
        }
    }
    if (value >= 0 && value < RowCount())
        return int32_t(value);
    LogParts(given, schema.row && schema.row->texts ? schema.row->texts->lookupNameText : u"", u"");
    return -1;
}

bool GeneratedDataTable::CheckPosition(int32_t position)
{
    if (position >= 0 && position < RowCount())
        return true;
    const DataTableSchema& schema = TableSchema();
    Ref<String> number = DataCells::IntegerText(position);
    LogParts(number->View(), schema.row && schema.row->texts ? schema.row->texts->lookupPositionText : u"",
             OutOfRangeMessage()->View());
    return false;
}

Ref<GeneratedDataRow> GeneratedDataTable::GetRow(Ref<String> name)
{
    const int32_t position = FindPosition(name);
    return position < 0 ? nullptr : RowAt(position);
}

Ref<GeneratedDataRow> GeneratedDataTable::GetRow(int32_t position)
{
    return CheckPosition(position) ? RowAt(position) : nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::GeneratedDataRow, "Game", SCRIPT_PROPERTY(Length), SCRIPT_METHOD(get_Item), SCRIPT_METHOD(GetData),
               SCRIPT_METHOD(GetStringData), SCRIPT_METHOD(ToString));
SCRIPT_REFLECT(Game::GeneratedDataTable, "Game", SCRIPT_FIELD(keys),
               SCRIPT_METHOD_SIG(GetRow, scriptrt::Ref<Game::GeneratedDataRow>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetRow, scriptrt::Ref<Game::GeneratedDataRow>(int32_t)));
