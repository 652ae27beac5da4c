#include "Kits/Packages/Localization/LocalizationManager.h"

#include <string>
#include <string_view>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Xml.h"

namespace Localization
{
using QuellinEngine::Debug;
using System::String;

namespace
{
// The language files of a language are the text assets of this resource folder + its name.
constexpr const char* kLanguageFolder = "loc/";
constexpr const char* kEnglish = "English";
constexpr const char* kEntryElement = "entry";
// The languages the game has files for, by name and by their own name.
constexpr struct
{
    const char* name;
    const char* ownName;
} kOwnNames[] = {{"English", "English"}, {"German", "Deutsch"}};
// In a comma-separated text a backslash and an 'n' stand for a line break.
constexpr std::string_view kLineBreakMarker = "\\n";

std::string WithLineBreaks(std::string text)
{
    for (size_t at = text.find(kLineBreakMarker); at != std::string::npos; at = text.find(kLineBreakMarker, at + 1))
        text.replace(at, kLineBreakMarker.size(), "\n");
    return text;
}

void AddTerm(const Ref<LocalizationManager::Terms>& terms, const std::string& term, const std::string& text)
{
    if (term.empty())
        return;
    Ref<String> key = String::FromUTF8(term);
    if (!terms->ContainsKey(key))
        terms->Add(key, String::FromUTF8(text));
}

// Rows of cells: a comma ends a cell and a line feed a row; a cell that starts with a double quote
// runs to the closing one, "" inside it being one quote. One carriage return before a line feed
// belongs to no cell. False when the text ends inside quotes.
bool ReadCsv(std::string_view text, const Ref<LocalizationManager::Terms>& terms)
{
    std::string cells[2];
    int count = 0; // cells of the row so far
    std::string cell;
    size_t i = 0;
    const size_t size = text.size();
    auto endCell = [&] {
        if (count < 2)
            cells[count] = std::move(cell);
        ++count;
        cell.clear();
    };
    auto endRow = [&] {
        if (count == 1 && cells[0].empty())
            ; // an empty line
        else if (count > 0)
            AddTerm(terms, cells[0], count > 1 ? WithLineBreaks(cells[1]) : std::string());
        count = 0;
    };
    while (i < size)
    {
        if (text[i] == '"' && cell.empty())
        {
            size_t at = i + 1;
            for (;;)
            {
                const size_t quote = text.find('"', at);
                if (quote == std::string_view::npos)
                    return false;
                cell.append(text.substr(at, quote - at));
                if (quote + 1 < size && text[quote + 1] == '"')
                {
                    cell.push_back('"');
                    at = quote + 2;
                    continue;
                }
                i = quote + 1;
                break;
            }
            continue;
        }
        const char c = text[i++];
        if (c == ',')
            endCell();
        else if (c == '\n')
        {
            if (!cell.empty() && cell.back() == '\r')
                cell.pop_back();
            endCell();
            endRow();
        }
        else
            cell.push_back(c);
    }
    if (!cell.empty() && cell.back() == '\r')
        cell.pop_back();
    if (!cell.empty() || count > 0)
        endCell();
    endRow();
    return true;
}

// Every <entry> element: its first attribute is the term, its text without surrounding white
// space the translation.
void ReadXml(Ref<String> text, const Ref<LocalizationManager::Terms>& terms)
{
    auto document = System::Xml::XmlDocument::New();
    document->LoadXml(text);
    Ref<System::Xml::XmlNodeList> entries = document->GetElementsByTagName(String::FromUTF8(kEntryElement));
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<System::Xml::XmlNode> entry = entries->Item(i);
        Ref<System::Xml::XmlAttributeCollection> attributes = entry->get_Attributes();
        Ref<System::Xml::XmlAttribute> key = attributes == nullptr ? nullptr : attributes->get_ItemOf(0);
        if (key == nullptr || String::IsNullOrEmpty(key->get_Value()))
            continue;
        if (!terms->ContainsKey(key->get_Value()))
            terms->Add(key->get_Value(), entry->get_InnerText()->Trim());
    }
}

LocalizationManager::Statics& Tables()
{
    LocalizationManager::Statics& s = LocalizationManager::S();
    if (s.loaded == nullptr)
        s.loaded = LocalizationManager::Languages::New();
    if (s.warned == nullptr)
        s.warned = LocalizationManager::Warned::New();
    return s;
}
} // namespace

Ref<String> LocalizationManager::EnglishName()
{
    return String::FromUTF8(kEnglish);
}

Ref<String> LocalizationManager::OwnName(Ref<String> language)
{
    if (String::IsNullOrEmpty(language))
        return EnglishName();
    for (const auto& entry : kOwnNames)
        if (String::op_Equality(language, String::FromUTF8(entry.name)))
            return String::FromUTF8(entry.ownName);
    return language;
}

Ref<String> LocalizationManager::LanguageOfOwnName(Ref<String> text)
{
    if (text == nullptr)
        return text;
    const char* language = Localization::LanguageOfOwnName(text->ToUTF8());
    return language != nullptr ? String::FromUTF8(language) : text;
}

const char* LanguageOfOwnName(std::string_view ownName)
{
    for (const auto& entry : kOwnNames)
        if (ownName == entry.ownName)
            return entry.name;
    return nullptr;
}

bool LocalizationManager::ReadLanguageFile(Ref<String> file, Ref<String> text, Ref<Terms> terms)
{
    if (text == nullptr || terms == nullptr)
        return true;
    const std::string name = file == nullptr ? std::string() : file->ToUTF8();
    if (text->TrimStart()->StartsWith(String::FromUTF8("<")))
    {
        try
        {
            ReadXml(text, terms);
            return true;
        }
        catch (scriptrt::Catch<System::Exception> e)
        {
            Debug::LogError(
                String::FromUTF8("The language file " + name + " is not well formed: " + e->get_Message()->ToUTF8()));
            return false;
        }
    }
    if (ReadCsv(text->ToUTF8(), terms))
        return true;
    Debug::LogError(String::FromUTF8("The language file " + name + " ends inside a quoted cell"));
    return false;
}

Ref<LocalizationManager::Terms> LocalizationManager::TermsOf(Ref<String> language)
{
    Statics& s = Tables();
    Ref<Terms> terms;
    if (s.loaded->TryGetValue(language, terms))
        return terms;
    terms = Terms::New();
    s.loaded->Add(language, terms);
    auto assets = QuellinEngine::Resources::LoadAll<QuellinEngine::TextAsset>(
        String::Concat(String::FromUTF8(kLanguageFolder), language));
    if (assets != nullptr)
        for (int32_t i = 0; i < assets->get_Length(); ++i)
        {
            Ref<QuellinEngine::TextAsset> asset = (*assets)[i];
            if (asset != nullptr)
                ReadLanguageFile(asset->get_name(), asset->get_text(), terms);
        }
    if (terms->get_Count() == 0)
        Debug::LogWarning(String::Concat(String::FromUTF8("No language files for "), language));
    return terms;
}

Ref<String> LocalizationManager::get_CurrentLanguage()
{
    Ref<String> language = S().currentLanguage;
    return String::IsNullOrEmpty(language) ? EnglishName() : language;
}

void LocalizationManager::set_CurrentLanguage(Ref<String> language)
{
    if (String::IsNullOrEmpty(language))
        language = EnglishName();
    if (String::op_Equality(language, get_CurrentLanguage()))
        return;
    S().currentLanguage = language;
    Ref<System::Action> handlers = S().onLocalize;
    if (handlers != nullptr)
        handlers->Invoke();
}

void LocalizationManager::add_OnLocalizeEvent(Ref<System::Action> handler)
{
    S().onLocalize = System::Action::Combine(S().onLocalize, handler);
}

void LocalizationManager::remove_OnLocalizeEvent(Ref<System::Action> handler)
{
    S().onLocalize = System::Action::Remove(S().onLocalize, handler);
}

void LocalizationManager::ReloadLanguages()
{
    S().loaded = nullptr;
}

bool LocalizationManager::HasTranslation(Ref<String> term)
{
    if (String::IsNullOrEmpty(term))
        return false;
    Ref<String> language = get_CurrentLanguage();
    if (TermsOf(language)->ContainsKey(term))
        return true;
    return TermsOf(EnglishName())->ContainsKey(term);
}

Ref<String> LocalizationManager::GetTranslation(Ref<String> term)
{
    if (String::IsNullOrEmpty(term))
        return String::Empty();
    Ref<String> language = get_CurrentLanguage();
    Ref<String> text;
    if (TermsOf(language)->TryGetValue(term, text))
        return text;
    const bool english = String::op_Equality(language, EnglishName());
    const bool fallback = !english && TermsOf(EnglishName())->TryGetValue(term, text);
    Statics& s = Tables();
    if (!s.warned->ContainsKey(term))
    {
        s.warned->Add(term, true);
        Debug::LogWarning(
            String::Concat(String::FromUTF8(fallback ? "No translation in " : "No text in "), language,
                           String::FromUTF8(fallback ? ", English used, for the term " : " for the term "), term));
    }
    return fallback ? text : term;
}

Ref<String> Translate(const char* term)
{
    return LocalizationManager::GetTranslation(term == nullptr ? nullptr : String::FromUTF8(term));
}
} // namespace Localization

SCRIPT_REFLECT(Localization::TermAttribute, "Localization");
SCRIPT_REFLECT(Localization::LocalizationManager, "Localization", SCRIPT_PRIVATE_STATIC_FIELD(currentLanguage),
               SCRIPT_PRIVATE_STATIC_FIELD(loaded), SCRIPT_PRIVATE_STATIC_FIELD(warned),
               SCRIPT_PRIVATE_STATIC_FIELD(onLocalize), SCRIPT_METHOD(GetTranslation), SCRIPT_METHOD(HasTranslation),
               SCRIPT_PROPERTY(CurrentLanguage), SCRIPT_METHOD(ReloadLanguages), SCRIPT_METHOD(ReadLanguageFile),
               SCRIPT_METHOD(OwnName), SCRIPT_METHOD(LanguageOfOwnName));
