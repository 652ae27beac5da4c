#pragma once
// Localization: term translation in the current language, for code that wants one text by its term
// rather than a view filled by the game's localization service. Both read the same language files:
// the text assets under "loc/<language>/" in the resources, the language by its system-language
// name ("English", "German").
//
//     Ref<String> title = Localization::Translate("hLoading");              // C++ shortcut
//     Ref<String> same = LocalizationManager::GetTranslation("hLoading"_s);
//     LocalizationManager::add_OnLocalizeEvent(scriptrt::Lambda([] { ... }));  // after a change
//     LocalizationManager::set_CurrentLanguage("German"_s);                  // fires the event
//
// A term is looked up in the current language, then in English, and is its own text when neither
// has it (a warning the first time a term misses in the current language, never again for it).
// A language's files are read on its first look-up and kept; a text that starts with '<' is XML
// (every <entry key="...">text</entry> element), any other comma-separated rows of term and text,
// double quotes enclosing cells that hold commas, line breaks or quotes ("" inside for one), and
// "\n" in a text standing for a line break. The first file, and in a file the first row, that
// brings a term wins. Main thread only.
#include <string_view>

#include "scriptrt/Collections.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace Localization
{
using scriptrt::Ref;

// Marks a public string field, or array of strings, of a behaviour whose value is a term the
// behaviour translates: the content builder refuses a scene or prefab that gives such a field a
// term the English language files lack.
class TermAttribute : public System::Attribute
{
    SCRIPT_CLASS(TermAttribute, System::Attribute);
};

class LocalizationManager : public System::Object
{
    SCRIPT_CLASS(LocalizationManager, System::Object);

public:
    using Terms = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    using Languages = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<Terms>>;
    using Warned = System::Collections::Generic::Dictionary<Ref<System::String>, bool>;

    struct Statics
    {
        Ref<System::String> currentLanguage; // null until set: English
        Ref<Languages> loaded;               // language name -> its terms, once read
        Ref<Warned> warned;                  // terms already reported missing
        Ref<System::Action> onLocalize;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // The term's text in the current language, else in English, else the term itself (null gives
    // the empty text).
    static Ref<System::String> GetTranslation(Ref<System::String> term);
    // True when the current language or English has the term.
    static bool HasTranslation(Ref<System::String> term);

    // "English" until set.
    static Ref<System::String> get_CurrentLanguage();
    // A null or empty name means English. A language without files is kept (its look-ups fall back
    // to English, with one warning for it). A different language fires OnLocalizeEvent once it is
    // current; setting the current one again fires nothing.
    static void set_CurrentLanguage(Ref<System::String> language);

    static void add_OnLocalizeEvent(Ref<System::Action> handler);
    static void remove_OnLocalizeEvent(Ref<System::Action> handler);

    // Forgets every language read so far: the next look-up reads the resources again.
    static void ReloadLanguages();

    // The terms of one language file's text, added to `terms` (a term already there keeps its
    // text); false, with one error naming `file`, for a text that is not well formed (the terms
    // before the fault stay).
    static bool ReadLanguageFile(Ref<System::String> file, Ref<System::String> text, Ref<Terms> terms);

    static Ref<System::String> EnglishName();

    // A language's name in its own tongue, the way a language choice lists it ("Deutsch" for
    // "German"); a language without one is listed by its name.
    static Ref<System::String> OwnName(Ref<System::String> language);
    // The language whose own name `text` is; any other text is taken for a language's name.
    static Ref<System::String> LanguageOfOwnName(Ref<System::String> text);

private:
    static Ref<Terms> TermsOf(Ref<System::String> language);
};

// GetTranslation of a UTF-8 term.
Ref<System::String> Translate(const char* term);

// The language whose own name is `ownName` ("German" for "Deutsch"), null for any other text: the
// table LocalizationManager::OwnName reads, for code without strings of the script runtime (the
// content builder's check of the options' language choice).
const char* LanguageOfOwnName(std::string_view ownName);
} // namespace Localization
