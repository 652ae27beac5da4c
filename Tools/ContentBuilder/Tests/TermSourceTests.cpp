// The terms scenes and prefabs use against the English language files: a build with every term
// present succeeds; a term a marked field gives, an element of a marked array, or a localized key
// of a behaviour's class that English lacks fails the build, naming the source, the object, the
// field and the term. (The engine is started for this program by the builder's first test file.)
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Game/DataBinding/LocalizationService.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "scriptrt/Reflect.h"

namespace TermFixture
{
using scriptrt::Ref;

// A sign with a translated caption, a term chosen in the scene and a list of terms.
class Signpost : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Signpost, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> term;                        // [Term]
    Ref<scriptrt::Array<Ref<System::String>>> terms; // [Term]
    Ref<System::String> plain;                       // not a term
    Ref<System::String> caption;                     // [Localized("bOk")]
    Ref<System::String> loading;                     // [Localized("hLoading", "services")]
};
} // namespace TermFixture

SCRIPT_REFLECT(TermFixture::Signpost, "TermFixture", SCRIPT_FIELD(term, SCRIPT_ATTR(Localization::TermAttribute)),
               SCRIPT_FIELD(terms, SCRIPT_ATTR(Localization::TermAttribute)), SCRIPT_FIELD(plain),
               SCRIPT_FIELD(caption, SCRIPT_ATTR(Game::LocalizedAttribute, "bOk"_s)),
               SCRIPT_FIELD(loading, SCRIPT_ATTR(Game::LocalizedAttribute, "hLoading"_s, "services"_s)));

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

class TermSource : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-term-source-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }
    // The fewest sources a build takes, with the project's language files, and a prefab holding one
    // sign with these fields.
    fs::path Sources(const std::string& fields)
    {
        const fs::path copy = WriteMinimalContent(folder / "Content");
        WriteText(copy / "prefabs" / "termtest" / "Sign.json",
                  R"({"objects": [{"name": "Sign", "components": [{"script": "TermFixture.Signpost", "fields": )" +
                      fields + "}]}]}");
        return copy;
    }

    fs::path folder;
    Object* environmentCode = nullptr;
};

TEST_F(TermSource, ATermEnglishLacksFailsTheBuildNamingTheFieldAndTheTerm)
{
    struct Case
    {
        const char* fault;
        std::string fields;
        const char* englishChange; // a file below loc/English written over ("" keeps the project's)
        const char* englishText;   // "-KEY": the project's file without that key's row
        const char* expected;      // "" for a build that succeeds
        // Another file below loc/English holding the same text: the menus' plain look-ups of the
        // key still find it there, only a look-up in its own table fails.
        const char* elsewhere = nullptr;
    };
    const Case cases[] = {
        {"every term present", R"({"term": "hLoading", "terms": ["bOk", "", "tip03"], "plain": "anything"})", "", "",
         ""},
        {"unset terms", R"({})", "", "", ""},
        {"a missing term", R"({"term": "noSuchTerm"})", "", "",
         "Sign.json: \"Sign\": TermFixture.Signpost.term: the term \"noSuchTerm\" is not in the English language "
         "files"},
        {"a missing element", R"({"terms": ["bOk", "tip99"]})", "", "",
         "TermFixture.Signpost.terms: the term \"tip99\""},
        // The sign's caption names the key.
        {"a localized key English lacks", R"({})", "services.csv", "-bOk",
         "the term \"bOk\" is not in the English language files"},
        // The game reads every file of a language into one table, the first value winning.
        {"a key in two language files", R"({})", "extra.csv", "hLoading,Loading...\n",
         "the term \"hLoading\" is also in the language file"},
        {"a localized key its table lacks", R"({})", "services.csv", "-hLoading",
         "TermFixture.Signpost.loading: the term \"hLoading\" is not in the English language files "
         "(Content/loc/English/services)",
         "extra.csv"},
        {"a malformed English file", R"({})", "broken.csv", "a,\"never closed\n", "broken.csv: not a well-formed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const fs::path sources = Sources(c.fields);
        if (*c.englishChange != '\0')
        {
            const fs::path file = sources / "loc" / "English" / c.englishChange;
            std::string text = c.englishText;
            if (text.rfind("-", 0) == 0)
            {
                const std::string key = text.substr(1) + ",";
                std::ifstream project(file);
                text.clear();
                for (std::string line; std::getline(project, line);)
                    if (line.rfind(key, 0) != 0)
                        text += line + "\n";
            }
            WriteText(file, text);
        }
        if (c.elsewhere != nullptr)
            WriteText(sources / "loc" / "English" / c.elsewhere, "hLoading,Loading...\n");
        const fs::path out = folder / "Data";
        fs::remove_all(out);
        const std::string error = BuildContentFolder(sources.string(), out.string());
        if (*c.expected == '\0')
            EXPECT_EQ(error, "");
        else
        {
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(out / "globalgamemanagers"));
        }
    }
}
} // namespace
