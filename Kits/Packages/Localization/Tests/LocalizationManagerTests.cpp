// The localization package over language files in the resources: the current language, then
// English, then the term itself, each miss reported once; both file forms with their quoting,
// line-break marker and faults; and the event after a language change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace
{
using Localization::LocalizationManager;
using scriptrt::Ref;
using System::String;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

std::string Utf8(Ref<String> s)
{
    return s == nullptr ? "<null>" : s->ToUTF8();
}

class LocalizationManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
        Forget();
    }
    void TearDown() override
    {
        Forget();
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        Object::Destroy(m_Manager);
        for (::TextAsset* asset : m_Texts)
            Object::Destroy(asset);
    }
    static void Forget()
    {
        LocalizationManager::Statics& s = LocalizationManager::S();
        s.currentLanguage = nullptr;
        s.onLocalize = nullptr;
        s.warned = nullptr;
        LocalizationManager::ReloadLanguages();
    }
    // A language file at "loc/<language>/<name>", as the content builder stores Content/loc.
    void AddFile(const std::string& language, const std::string& name, const std::string& text)
    {
        auto* asset =
            static_cast<::TextAsset*>(Object::Produce(TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName(name.c_str());
        asset->SetScriptDontDirty(EngineString(text));
        m_Manager->AddResource(("loc/" + language + "/" + name).c_str(), asset->GetInstanceID());
        m_Texts.push_back(asset);
    }
    static std::string Translation(const char* term) { return Utf8(Localization::Translate(term)); }

    ResourceManager* m_Manager = nullptr;
    std::vector<::TextAsset*> m_Texts;
};

TEST_F(LocalizationManagerTest, ATermComesFromTheCurrentLanguageThenEnglishThenIsItself)
{
    AddFile("english", "menus", "bOk,OK\nbCancel,Cancel\nhLoading,Loading...\n");
    AddFile("german", "menus", "bOk,Gut\nbCancel,Abbrechen\n");
    struct Case
    {
        const char* language;
        const char* term;
        std::string text;
        size_t warnings; // the first look-up of the term
    };
    const Case cases[] = {
        {"English", "bOk", "OK", 0},
        {"English", "missingTerm", "missingTerm", 1},
        {"German", "bCancel", "Abbrechen", 0},
        {"German", "hLoading", "Loading...", 1}, // English fills the gap
        {"German", "nowhere", "nowhere", 1},
        {"Klingon", "bOk", "OK", 2}, // no files: one warning for them, one for the term
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.language) + " " + c.term);
        LocalizationManager::set_CurrentLanguage(String::FromUTF8(c.language));
        LogRecorder log;
        EXPECT_EQ(Translation(c.term), c.text);
        EXPECT_EQ(log.Count(kLogTypeWarning, ""), c.warnings);
        EXPECT_EQ(Utf8(LocalizationManager::GetTranslation(String::FromUTF8(c.term))), c.text);
        EXPECT_EQ(log.Count(kLogTypeWarning, ""), c.warnings) << "a second miss of a term is not reported";
        EXPECT_EQ(LocalizationManager::HasTranslation(String::FromUTF8(c.term)), c.text != c.term);
    }
    // A term reported once stays quiet in every language.
    LocalizationManager::set_CurrentLanguage("English"_s);
    LogRecorder log;
    EXPECT_EQ(Translation("nowhere"), "nowhere");
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_EQ(Utf8(LocalizationManager::GetTranslation(nullptr)), "");
}

TEST_F(LocalizationManagerTest, BothFileFormsGiveTheirTermsAndAFaultKeepsTheTermsBeforeIt)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> terms; // term, text ("<none>": absent)
        size_t errors;
    };
    const Case cases[] = {
        {"quoted cells",
         "tPlain,Plain text\r\n"
         "tComma,\"Ships, planes\"\n"
         "tQuote,\"The \"\"Nordlys\"\" sails\"\n"
         "tBreak,First line\\nSecond line\n"
         "tQuotedBreak,\"one\ntwo\"\n"
         "tExtra,kept,ignored cell\n"
         "\n"
         "tOnlyKey\n"
         "tPlain,a second row loses\n"
         "tLast,no final line break",
         {{"tPlain", "Plain text"},
          {"tComma", "Ships, planes"},
          {"tQuote", "The \"Nordlys\" sails"},
          {"tBreak", "First line\nSecond line"},
          {"tQuotedBreak", "one\ntwo"},
          {"tExtra", "kept"},
          {"tOnlyKey", ""},
          {"tLast", "no final line break"}},
         0},
        {"xml entries",
         "<?xml version=\"1.0\"?>\n<texts>\n  <entry key=\"xOne\">  First  </entry>\n"
         "  <group><entry key=\"xTwo\">Second</entry></group>\n  <entry key=\"xThree\">Third &amp; last</entry>\n"
         "  <entry>no key</entry>\n</texts>\n",
         {{"xOne", "First"}, {"xTwo", "Second"}, {"xThree", "Third & last"}},
         0},
        {"unclosed quote",
         "tBefore,kept\ntBroken,\"never closed\ntAfter,lost\n",
         {{"tBefore", "kept"}, {"tBroken", "<none>"}, {"tAfter", "<none>"}},
         1},
        {"malformed xml", "<texts><entry key=\"xLost\">text</texts>", {{"xLost", "<none>"}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<LocalizationManager::Terms> terms = LocalizationManager::Terms::New();
        LogRecorder log;
        EXPECT_EQ(LocalizationManager::ReadLanguageFile(String::FromUTF8(c.name), String::FromUTF8(c.text), terms),
                  c.errors == 0);
        EXPECT_EQ(log.Count(kLogTypeError, c.name), c.errors);
        for (const auto& [term, text] : c.terms)
        {
            Ref<String> found;
            EXPECT_EQ(terms->TryGetValue(String::FromUTF8(term), found) ? Utf8(found) : "<none>", text) << term;
        }
    }
}

TEST_F(LocalizationManagerTest, TheFirstFileThatBringsATermWinsAndEveryFileOfTheLanguageIsRead)
{
    AddFile("english", "alpha", "tShared,from alpha\ntAlpha,alpha only\n");
    AddFile("english", "beta",
            "<texts><entry key=\"tShared\">from beta</entry><entry key=\"tBeta\">beta only</entry></texts>");
    AddFile("englishmen", "other", "tAlpha,not a file of English\n");
    LogRecorder log;
    EXPECT_EQ(Translation("tShared"), "from alpha");
    EXPECT_EQ(Translation("tAlpha"), "alpha only");
    EXPECT_EQ(Translation("tBeta"), "beta only");
    EXPECT_EQ(log.lines.size(), 0u);
}

TEST_F(LocalizationManagerTest, TheEventFiresOnceAfterEachChangeWithTheNewLanguageCurrent)
{
    AddFile("english", "menus", "bOk,OK\n");
    AddFile("german", "menus", "bOk,Gut\n");
    static std::vector<std::string> heard; // the language and the translation each handler call saw
    heard.clear();
    Ref<System::Action> handler = scriptrt::Lambda([] {
        heard.push_back(Utf8(LocalizationManager::get_CurrentLanguage()) + ":" + Utf8(Localization::Translate("bOk")));
    });
    LocalizationManager::add_OnLocalizeEvent(handler);
    EXPECT_EQ(Utf8(LocalizationManager::get_CurrentLanguage()), "English");
    struct Step
    {
        const char* set; // null: the null name
        std::vector<std::string> heard;
    };
    const Step steps[] = {
        {"English", {}}, // already current
        {"German", {"German:Gut"}},
        {"German", {"German:Gut"}},
        {nullptr, {"German:Gut", "English:OK"}}, // null is English
        {"", {"German:Gut", "English:OK"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.set == nullptr ? "null" : step.set);
        LocalizationManager::set_CurrentLanguage(step.set == nullptr ? nullptr : String::FromUTF8(step.set));
        EXPECT_EQ(heard, step.heard);
    }
    LocalizationManager::remove_OnLocalizeEvent(handler);
    LocalizationManager::set_CurrentLanguage("German"_s);
    EXPECT_EQ(heard.size(), 2u) << "a removed handler hears no more changes";
}

TEST_F(LocalizationManagerTest, ReloadingReadsTheResourcesAgain)
{
    AddFile("english", "first", "tLate,early text\n");
    EXPECT_EQ(Translation("tLate"), "early text");
    EXPECT_EQ(Translation("tNew"), "tNew");
    AddFile("english", "second", "tNew,arrived\n");
    EXPECT_EQ(Translation("tNew"), "tNew") << "files are read once per language";
    LocalizationManager::ReloadLanguages();
    EXPECT_EQ(Translation("tNew"), "arrived");
}

TEST_F(LocalizationManagerTest, ALanguageIsListedByItsOwnNameAndFoundFromIt)
{
    struct Case
    {
        const char* language; // null: the null name
        const char* ownName;
    };
    // A language without an own name is listed by its name; a null or empty one is English.
    const Case cases[] = {
        {"English", "English"}, {"German", "Deutsch"}, {"French", "French"}, {nullptr, "English"}, {"", "English"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language == nullptr ? "null" : c.language);
        Ref<String> language = c.language == nullptr ? nullptr : String::FromUTF8(c.language);
        Ref<String> ownName = LocalizationManager::OwnName(language);
        EXPECT_EQ(Utf8(ownName), c.ownName);
        if (!String::IsNullOrEmpty(language))
        {
            EXPECT_EQ(Utf8(LocalizationManager::LanguageOfOwnName(ownName)), c.language);
        }
    }
    // A language's name is taken as it is: a choice may list "German" as well as "Deutsch".
    EXPECT_EQ(Utf8(LocalizationManager::LanguageOfOwnName("German"_s)), "German");
    EXPECT_EQ(Utf8(LocalizationManager::LanguageOfOwnName("deutsch"_s)), "deutsch") << "own names match exactly";
}
} // namespace
