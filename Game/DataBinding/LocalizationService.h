#pragma once
// LocalizationService: the game's texts in the current language, as a data asset loaded once from
// the resources. Look-ups go to one flat table of every loaded language file (the first file that
// brings a key wins) or to the table of one file; Localize fills an object's [Localized] string
// members.
//
//     Ref<LocalizationService> loc = LocalizationService::get_Instance();
//     Ref<String> ok = loc->GetText("bOk"_s, "OK"_s);       // warning and the fallback when missing
//     loc->Localize(view);                                   // each [Localized("key")] string member
//     loc->set_Language(int32_t(SystemLanguage::German));   // stored, published, files reloaded
//
// The language files of a language are the text assets under "loc/<Language>/" in the resources;
// a text that starts with '<' is read as XML (one <entry key="..."> element per text), any other
// as comma-separated rows of key and text, in which "\n" stands for a line break.
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/TextAsset.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflection.h"

namespace Game
{
using scriptrt::Ref;

// Marks a public string field or property that Localize fills with the text of Key (from Table
// when given, else the flat table); Default, or else the member's current value, when missing.
class LocalizedAttribute : public System::Attribute
{
    SCRIPT_CLASS(LocalizedAttribute, System::Attribute);

public:
    void ctor(Ref<System::String> key) { Key = key; }
    void ctor(Ref<System::String> key, Ref<System::String> table)
    {
        Key = key;
        Table = table;
    }
    void ctor(Ref<System::String> key, Ref<System::String> table, Ref<System::String> fallback)
    {
        Key = key;
        Table = table;
        Default = fallback;
    }
    Ref<System::String> Table;
    Ref<System::String> Key;
    Ref<System::String> Default;
};

// The members of one type that Localize fills, found once per type: the marked string fields and
// writable string properties with their markers, and the names of marked members it cannot fill.
class LocalizePlan : public System::Object
{
    SCRIPT_CLASS(LocalizePlan, System::Object);

public:
    Ref<System::Collections::Generic::List<Ref<System::Reflection::FieldInfo>>> fields;
    Ref<System::Collections::Generic::List<Ref<LocalizedAttribute>>> fieldMarkers;
    Ref<System::Collections::Generic::List<Ref<System::Reflection::PropertyInfo>>> properties;
    Ref<System::Collections::Generic::List<Ref<LocalizedAttribute>>> propertyMarkers;
    Ref<System::Collections::Generic::List<Ref<System::String>>> notStrings;
};

class LocalizationService : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(LocalizationService, QuellinEngine::ScriptableObject);

public:
    using Table = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    using TableMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<Table>>;
    using Languages = scriptrt::Array<int32_t>;

    void ctor();

    int32_t DefaultLanguage;

    // Loads the asset on first use or once it was destroyed, then the current language's files.
    static Ref<LocalizationService> get_Instance();

    int32_t get_Language() { return language; }
    // Unsupported languages become DefaultLanguage (with an error). While playing the choice is
    // saved as a preference and the service publishes itself; the language's files are reloaded.
    void set_Language(int32_t value);
    // True when `value` is among the supported languages.
    bool Supports(int32_t value);
    // The player preference the language is stored under (an int, the system language).
    static Ref<System::String> LanguagePreferenceKey();
    Ref<Languages> get_SupportedLanguages() { return supportedLanguages; }
    void set_SupportedLanguages(Ref<Languages> value) { supportedLanguages = value; }
    Ref<TableMap> get_Tables() { return tables; }
    void set_Tables(Ref<TableMap> value) { tables = value; }
    Ref<Table> get_Texts() { return texts; }
    void set_Texts(Ref<Table> value) { texts = value; }

    Ref<System::String> GetText(Ref<System::String> key);
    Ref<System::String> GetText(Ref<System::String> key, Ref<System::String> fallback);
    Ref<System::String> GetTableText(Ref<System::String> table, Ref<System::String> key);
    Ref<System::String> GetTableText(Ref<System::String> table, Ref<System::String> key, Ref<System::String> fallback);
    void Localize(Ref<System::Object> target);

    // Each adds one file as a table named after the asset; a fault keeps the entries before it and
    // logs two errors.
    void LoadXml(Ref<QuellinEngine::TextAsset> asset);
    void LoadCsv(Ref<QuellinEngine::TextAsset> asset);
    // The same for a text that a file named `file` holds.
    void LoadXmlText(Ref<System::String> file, Ref<System::String> text);
    void LoadCsvText(Ref<System::String> file, Ref<System::String> text);
    // Empties both tables and loads every file of the current language from the resources.
    void LoadLanguageFiles();
    // Logs each supported language with the sizes of both tables.
    void TestAllLanguages();

    static Ref<System::String> LanguageName(int32_t language);

    struct Statics
    {
        Ref<LocalizationService> instance;
        Ref<System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<LocalizePlan>>> plans;
    };
    static Ref<LocalizePlan> PlanOf(Ref<System::Type> type);
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    void AddEntry(Ref<System::String> file, Ref<Table> table, Ref<System::String> key, Ref<System::String> text);
    void LoadFailed(Ref<System::String> file, Ref<System::Exception> fault);

    Ref<Languages> supportedLanguages;
    Ref<TableMap> tables;
    Ref<Table> texts;
    int32_t language;
};
} // namespace Game
