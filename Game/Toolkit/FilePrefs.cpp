#include "Game/Toolkit/FilePrefs.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/IO.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;
using System::Collections::Hashtable;
using System::Globalization::NumberStyles;

namespace
{
constexpr std::u16string_view kReserved1 = u"%";
constexpr std::u16string_view kEscaped1 = u"%25";
constexpr std::u16string_view kReserved2 = u"\n";
constexpr std::u16string_view kEscaped2 = u"%0A";

Ref<String> Text(std::u16string_view view)
{
    return String::FromUTF16(view);
}

std::u16string_view View(const Ref<String>& s)
{
    return s.object() != nullptr ? s->View() : std::u16string_view();
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t found; (found = text.find(from, start)) != std::u16string::npos; start = found + from.size())
        out.append(text, start, found - start).append(to);
    out.append(text, start, std::u16string::npos);
    text.swap(out);
}

// The same error text is logged at most once a second.
void LogUnknownTagError(std::u16string_view tag)
{
    static std::unordered_map<std::u16string, std::chrono::steady_clock::time_point> lastLogged;
    std::u16string message = u"FilePrefs: a stored value has an unknown type tag: ";
    message.append(tag);
    const auto now = std::chrono::steady_clock::now();
    auto found = lastLogged.find(message);
    if (found != lastLogged.end() && now - found->second < std::chrono::seconds(1))
        return;
    if (lastLogged.size() > 256) // a hostile file with endless distinct tags stays bounded
        lastLogged.clear();
    lastLogged[message] = now;
    Debug::LogError(Text(message));
}

Ref<String> TextForm(const Ref<System::Object>& value)
{
    return value->ToString();
}

bool IsUnknown(const Ref<System::Object>& value)
{
    return value.object() != nullptr && value->GetClassInfo() == scriptrt::ClassOf<FilePrefsUnknownEntry>();
}
} // namespace

// ---- Escaping ----

Ref<String> FilePrefs::EscapeText(Ref<String> text)
{
    std::u16string out(View(text));
    ReplaceAll(out, kReserved1, kEscaped1);
    ReplaceAll(out, kReserved2, kEscaped2);
    return Text(out);
}

// One left-to-right pass, so an escaped form that the text itself spells ("%2570") comes back
// unchanged; replacing the two forms one after the other would turn it into a reserved text.
Ref<String> FilePrefs::UnescapeText(Ref<String> text)
{
    const std::u16string_view in = View(text);
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();)
    {
        if (in.compare(i, kEscaped1.size(), kEscaped1) == 0)
        {
            out.append(kReserved1);
            i += kEscaped1.size();
        }
        else if (in.compare(i, kEscaped2.size(), kEscaped2) == 0)
        {
            out.append(kReserved2);
            i += kEscaped2.size();
        }
        else
            out.push_back(in[i++]);
    }
    return Text(out);
}

// ---- Loading ----

void FilePrefs::Unload()
{
    S() = Statics{};
}

void FilePrefs::EnsureLoaded()
{
    if (!S().loaded)
        Load();
}

void FilePrefs::Load()
{
    Statics& s = S();
    s.loaded = true;
    s.table = Hashtable::New();
    s.changed = false;
    s.loadedText = String::Empty();
    s.outputText = String::Empty();
    Ref<String> folder = QuellinEngine::Application::get_persistentDataPath();
    if (String::IsNullOrEmpty(folder))
    {
        // Without a folder the name alone would be a path at the file-system root: the store
        // keeps its values in memory and flushes fail.
        Debug::LogError("FilePrefs: there is no persistent data folder; values are kept for this run only."_s);
        s.filePath = nullptr;
        return;
    }
    s.filePath = String::Concat(folder, Text(kFileName));
    if (!System::IO::File::Exists(s.filePath))
        return;
    try
    {
        s.loadedText = System::IO::File::ReadAllText(s.filePath);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogError(String::Concat("FilePrefs: the stored values could not be read: "_s, e->get_Message()));
        s.loadedText = String::Empty();
        return;
    }
    Deserialize();
}

Ref<System::Object> FilePrefs::ParseTypedValue(Ref<String> tag, Ref<String> valueText)
{
    const std::u16string_view kind = View(tag);
    if (kind == kStringTag)
        return valueText;
    if (kind == kIntTag)
        return scriptrt::Box(scriptrt::ParseInt32(valueText, NumberStyles::Integer));
    if (kind == kBoolTag)
        return scriptrt::Box(scriptrt::ParseBoolean(valueText));
    if (kind == kFloatTag)
        return scriptrt::Box(scriptrt::ParseSingle(valueText, NumberStyles::Float | NumberStyles::AllowThousands));
    LogUnknownTagError(kind);
    return nullptr;
}

void FilePrefs::Deserialize()
{
    Statics& s = S();
    const std::u16string_view text = View(s.loadedText);
    const std::u16string_view entrySeparator = kEntrySeparator;
    const std::u16string_view fieldSeparator = kFieldSeparator;
    int32_t shortPieces = 0;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(entrySeparator, start);
        const std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? end : end - start);
        std::u16string_view fields[3];
        int32_t fieldCount = 0;
        for (size_t from = 0;;)
        {
            const size_t cut = piece.find(fieldSeparator, from);
            if (fieldCount < 3)
                fields[fieldCount] = piece.substr(from, cut == std::u16string_view::npos ? cut : cut - from);
            ++fieldCount;
            if (cut == std::u16string_view::npos)
                break;
            from = cut + fieldSeparator.size();
        }
        if (fieldCount < 3)
        {
            if (!piece.empty()) // an empty file or a trailing line end is no damage
                ++shortPieces;
        }
        else
        {
            if (fieldCount > 3)
                Debug::LogWarning(String::Concat("FilePrefs: a stored entry has more than three fields: "_s,
                                                 scriptrt::ToStringOf(fieldCount)));
            Ref<String> key = UnescapeText(Text(fields[0]));
            Ref<String> tag = Text(fields[2]);
            Ref<System::Object> value;
            try
            {
                value = ParseTypedValue(tag, UnescapeText(Text(fields[1])));
                if (value.object() == nullptr)
                {
                    Ref<FilePrefsUnknownEntry> unknown = FilePrefsUnknownEntry::New();
                    unknown->valueText = Text(fields[1]);
                    unknown->tag = tag;
                    value = unknown;
                }
            }
            catch (scriptrt::Catch<System::SystemException> e)
            {
                // A value its own tag cannot read: the key keeps no value, as an unknown tag does.
                Debug::LogWarning(String::Concat("FilePrefs: a stored value cannot be read as its type: "_s, key));
                value = nullptr;
            }
            if (value.object() != nullptr)
                s.table->set_Item(key, value);
        }
        if (end == std::u16string_view::npos)
            break;
        start = end + entrySeparator.size();
    }
    if (shortPieces > 0)
        Debug::LogWarning(String::Concat("FilePrefs: stored entries with fewer than three fields were skipped: "_s,
                                         scriptrt::ToStringOf(shortPieces)));
}

// ---- Reading and writing values ----

Ref<System::Object> FilePrefs::StoredValue(const Ref<String>& key)
{
    EnsureLoaded();
    Ref<System::Object> value = S().table->get_Item(key);
    return IsUnknown(value) ? Ref<System::Object>() : value;
}

void FilePrefs::Store(const Ref<String>& key, Ref<System::Object> value)
{
    EnsureLoaded();
    S().table->set_Item(key, value);
    S().changed = true;
}

bool FilePrefs::HasKey(Ref<String> key)
{
    EnsureLoaded();
    return S().table->ContainsKey(key);
}

void FilePrefs::SetString(Ref<String> key, Ref<String> value)
{
    Store(key, value);
}

void FilePrefs::SetInt(Ref<String> key, int32_t value)
{
    Store(key, scriptrt::Box(value));
}

void FilePrefs::SetFloat(Ref<String> key, float value)
{
    Store(key, scriptrt::Box(value));
}

void FilePrefs::SetBool(Ref<String> key, bool value)
{
    Store(key, scriptrt::Box(value));
}

Ref<String> FilePrefs::GetString(Ref<String> key)
{
    Ref<System::Object> value = StoredValue(key);
    return value.object() != nullptr ? TextForm(value) : Ref<String>();
}

Ref<String> FilePrefs::GetString(Ref<String> key, Ref<String> defaultValue)
{
    Ref<System::Object> value = StoredValue(key);
    if (value.object() != nullptr)
        return TextForm(value);
    if (!S().table->ContainsKey(key))
        Store(key, defaultValue);
    return defaultValue;
}

int32_t FilePrefs::GetInt(Ref<String> key)
{
    Ref<System::Object> value = StoredValue(key);
    if (value.object() == nullptr)
        return 0;
    if (value->GetClassInfo() == scriptrt::ClassOf<int32_t>())
        return scriptrt::Unbox<int32_t>(value);
    const int32_t parsed = scriptrt::ParseInt32(TextForm(value), NumberStyles::Integer);
    S().table->set_Item(key, scriptrt::Box(parsed)); // converted for good; not a change to flush
    return parsed;
}

int32_t FilePrefs::GetInt(Ref<String> key, int32_t defaultValue)
{
    Ref<System::Object> value = StoredValue(key);
    if (value.object() != nullptr)
        return scriptrt::Unbox<int32_t>(value);
    if (!S().table->ContainsKey(key))
        Store(key, scriptrt::Box(defaultValue));
    return defaultValue;
}

float FilePrefs::GetFloat(Ref<String> key)
{
    Ref<System::Object> value = StoredValue(key);
    if (value.object() == nullptr)
        return 0.0f;
    if (value->GetClassInfo() == scriptrt::ClassOf<float>())
        return scriptrt::Unbox<float>(value);
    const float parsed = scriptrt::ParseSingle(TextForm(value), NumberStyles::Float | NumberStyles::AllowThousands);
    S().table->set_Item(key, scriptrt::Box(parsed));
    return parsed;
}

float FilePrefs::GetFloat(Ref<String> key, float defaultValue)
{
    Ref<System::Object> value = StoredValue(key);
    if (value.object() != nullptr)
        return scriptrt::Unbox<float>(value);
    if (!S().table->ContainsKey(key))
        Store(key, scriptrt::Box(defaultValue));
    return defaultValue;
}

bool FilePrefs::GetBool(Ref<String> key)
{
    Ref<System::Object> value = StoredValue(key);
    return value.object() != nullptr && scriptrt::Unbox<bool>(value);
}

bool FilePrefs::GetBool(Ref<String> key, bool defaultValue)
{
    Ref<System::Object> value = StoredValue(key);
    if (value.object() != nullptr)
        return scriptrt::Unbox<bool>(value);
    if (!S().table->ContainsKey(key))
        Store(key, scriptrt::Box(defaultValue));
    return defaultValue;
}

void FilePrefs::DeleteKey(Ref<String> key)
{
    EnsureLoaded();
    S().table->Remove(key);
}

void FilePrefs::DeleteAll()
{
    EnsureLoaded();
    S().table->Clear();
}

// ---- Flushing ----

void FilePrefs::Serialize()
{
    std::u16string out;
    for (System::Collections::DictionaryEntry entry : *S().table)
    {
        if (!out.empty())
            out.append(kEntrySeparator);
        out.append(View(EscapeText(scriptrt::Cast<String>(entry.Key))));
        out.append(kFieldSeparator);
        Ref<System::Object> value = entry.Value;
        std::u16string_view tag;
        if (IsUnknown(value))
        {
            Ref<FilePrefsUnknownEntry> unknown = scriptrt::Cast<FilePrefsUnknownEntry>(value);
            out.append(View(unknown->valueText)).append(kFieldSeparator).append(View(unknown->tag));
            continue;
        }
        const scriptrt::ClassInfo* klass = value.object() != nullptr ? value->GetClassInfo() : nullptr;
        if (klass == scriptrt::ClassOf<int32_t>())
            tag = kIntTag;
        else if (klass == scriptrt::ClassOf<float>())
            tag = kFloatTag;
        else if (klass == scriptrt::ClassOf<bool>())
            tag = kBoolTag;
        else
            tag = kStringTag;
        if (value.object() != nullptr)
            out.append(View(EscapeText(TextForm(value))));
        out.append(kFieldSeparator).append(tag);
    }
    S().outputText = Text(out);
}

void FilePrefs::Flush()
{
    EnsureLoaded();
    Statics& s = S();
    if (!s.changed)
        return;
    if (s.filePath.object() == nullptr)
    {
        Debug::LogError("FilePrefs: there is no persistent data folder to write the values to."_s);
        return;
    }
    Serialize();
    // The new text goes to a file beside the store first; only a complete write replaces it.
    Ref<String> temporary = String::Concat(s.filePath, ".new"_s);
    try
    {
        System::IO::File::WriteAllText(temporary, s.outputText);
        if (std::rename(temporary->ToUTF8().c_str(), s.filePath->ToUTF8().c_str()) != 0)
        {
            Debug::LogError(String::Concat("FilePrefs: the stored values could not be replaced: "_s, s.filePath));
            System::IO::File::Delete(temporary);
        }
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogError(String::Concat("FilePrefs: the stored values could not be written: "_s, e->get_Message()));
    }
    s.outputText = String::Empty();
}
} // namespace Game

SCRIPT_REFLECT(Game::FilePrefs, "Game", SCRIPT_PRIVATE_STATIC_FIELD(table), SCRIPT_PRIVATE_STATIC_FIELD(changed),
               SCRIPT_PRIVATE_STATIC_FIELD(loaded), SCRIPT_PRIVATE_STATIC_FIELD(filePath),
               SCRIPT_PRIVATE_STATIC_FIELD(loadedText), SCRIPT_PRIVATE_STATIC_FIELD(outputText), SCRIPT_METHOD(HasKey),
               SCRIPT_METHOD(SetString), SCRIPT_METHOD(SetInt), SCRIPT_METHOD(SetFloat), SCRIPT_METHOD(SetBool),
               SCRIPT_METHOD_SIG(GetString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetString, scriptrt::Ref<System::String>(scriptrt::Ref<System::String>,
                                                                          scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetInt, int32_t(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetInt, int32_t(scriptrt::Ref<System::String>, int32_t)),
               SCRIPT_METHOD_SIG(GetFloat, float(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetFloat, float(scriptrt::Ref<System::String>, float)),
               SCRIPT_METHOD_SIG(GetBool, bool(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(GetBool, bool(scriptrt::Ref<System::String>, bool)), SCRIPT_METHOD(DeleteKey),
               SCRIPT_METHOD(DeleteAll), SCRIPT_METHOD(Flush), SCRIPT_METHOD(Unload), SCRIPT_METHOD(EscapeText),
               SCRIPT_METHOD(UnescapeText));
SCRIPT_REFLECT(Game::FilePrefsUnknownEntry, "Game", SCRIPT_FIELD(valueText), SCRIPT_FIELD(tag));
