// The content builder on hostile sources: very deep scenes and very long names build or are
// refused quickly, a message quotes at most a readable part of any outside text, and a data set
// without its names contract or lists is refused. Every failure leaves the output folder as it was.
// (The engine is started for this program by the builder's other test file.)
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A name with recognisable ends, so a test sees which parts a message kept.
std::string LongName(size_t size)
{
    return "Head" + std::string(size - 8, 'x') + "Tail";
}

// `depth` objects, each the only child of the one before.
std::string ChainScene(size_t depth)
{
    std::string text = "{\"objects\": [";
    for (size_t i = 1; i < depth; ++i)
        text += "{\"name\": \"L\", \"children\": [";
    text += "{\"name\": \"Leaf\"}";
    for (size_t i = 1; i < depth; ++i)
        text += "]}";
    return text + "]}";
}

class ContentBuilderLimits : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-content-limits-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A fresh folder of the fewest sources a build takes (the project's engine settings, names
    // contract, lists and language files, an empty boot scene) that the test may break.
    fs::path CopySources() { return WriteMinimalContent(folder / "Content"); }

    // An output folder holding an earlier build's file.
    fs::path EarlierOutput()
    {
        const fs::path out = folder / "Data";
        fs::remove_all(out);
        fs::create_directories(out);
        WriteText(out / "kept", "earlier build");
        return out;
    }
    void ExpectOutputAsItWas(const fs::path& out)
    {
        EXPECT_EQ(ReadAll(out / "kept"), "earlier build");
        EXPECT_FALSE(fs::exists(out / "globalgamemanagers"));
        EXPECT_FALSE(fs::exists(out / "resources.assets"));
        EXPECT_FALSE(fs::exists(folder / "Data.building"));
    }

    // Runs the program; returns its exit status and keeps what it printed in `output`.
    int RunBuilder(const fs::path& sources, const fs::path& out)
    {
        const fs::path log = folder / "builder.log";
        const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + sources.string() + "\" \"" +
                                    out.string() + "\" > \"" + log.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        output = ReadAll(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
    std::string output;
};

TEST_F(ContentBuilderLimits, AChainAtTheDepthBoundBuildsAndOneTenThousandDeepIsRefused)
{
    const fs::path sources = CopySources();
    WriteText(sources / "scenes" / "Boot.json", ChainScene(kMaxSceneDepth));
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Built").string()), "");
    std::vector<StoredObjectRecord> objects;
    ASSERT_EQ(ReadStoredObjects((folder / "Built" / "level0").string(), objects), "");
    EXPECT_EQ(objects.size(), 2 * kMaxSceneDepth); // each game object and its transform

    struct Deep
    {
        size_t depth;
        const char* where; // the member past the bound
    };
    const Deep cases[] = {{kMaxSceneDepth + 1, "children[0].children"}, {10000, "children[0].children"}};
    for (const Deep& deep : cases)
    {
        SCOPED_TRACE(deep.depth);
        WriteText(sources / "scenes" / "Boot.json", ChainScene(deep.depth));
        const fs::path out = EarlierOutput();
        const std::string error = BuildContentFolder(sources.string(), out.string());
        EXPECT_NE(error.find("Boot.json: objects[0].children[0]"), std::string::npos) << error;
        EXPECT_NE(error.find(deep.where + std::string(" (")), std::string::npos) << error;
        EXPECT_NE(error.find(": objects nest deeper than 1000 levels"), std::string::npos) << error;
        EXPECT_LT(error.size(), 2 * kMessageQuoteLimit + 100) << error;
        ExpectOutputAsItWas(out);
    }
}

TEST_F(ContentBuilderLimits, ASixteenMegabyteObjectNameBuildsIntoTheLevel)
{
    const fs::path sources = CopySources();
    const std::string name = LongName(16u << 20);
    WriteText(sources / "scenes" / "Boot.json",
              "{\"objects\": [{\"name\": \"" + name + "\", \"children\": [{\"name\": \"" + name + "\"}]}]}");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    std::vector<StoredObjectRecord> objects;
    ASSERT_EQ(ReadStoredObjects((folder / "Data" / "level0").string(), objects), "");
    ASSERT_EQ(objects.size(), 4u);
    // Both game objects hold the name whole: its length, then its bytes.
    size_t named = 0;
    for (const StoredObjectRecord& object : objects)
    {
        const std::string bytes(object.bytes.begin(), object.bytes.end());
        const size_t at = bytes.find("Headxxxx");
        if (at == std::string::npos)
            continue;
        ++named;
        ASSERT_GE(at, 4u);
        int32_t length = 0;
        std::memcpy(&length, bytes.data() + at - 4, 4);
        EXPECT_EQ(static_cast<size_t>(length), name.size());
        EXPECT_TRUE(bytes.compare(at, name.size(), name) == 0);
    }
    EXPECT_EQ(named, 2u);
}

// Each message of the builder that quotes outside text, given a long text.
struct LongQuote
{
    const char* label;
    std::function<void(const fs::path& sources, const std::string& name)> breakSources;
    const char* message; // what the message must hold besides the cut name
};

TEST_F(ContentBuilderLimits, EveryMessageQuotingOutsideTextCutsItAndGivesItsLength)
{
    const std::string name = LongName(1u << 20);
    // A file name cannot be that long: names that are file names are 250 bytes.
    const std::string fileName = LongName(250);
    const std::string scene = "scenes/Boot.json";
    const LongQuote cases[] = {
        {"manager file",
         [&](const fs::path& s, const std::string&) { WriteText(s / "engine" / (fileName + ".json"), "{}"); },
         "no global manager is called \"Headxx"},
        {"manager member",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / "engine" / "PlayerSettings.json", "{\"" + n + "\": 1}");
         },
         "PlayerSettings.json: Headxx"},
        {"manager element member",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / "engine" / "QualitySettings.json", "{\"m_QualitySettings\": [{\"" + n + "\": 1}]}");
         },
         "QualitySettings.json: m_QualitySettings[0].Headxx"},
        {"scene path",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / "engine" / "BuildSettings.json",
                       "{\"scenes\": [\"Assets/Scenes/" + n + ".quellin\"], \"m_Version\": \"5.5.0p2\"}");
         },
         ": cannot be read (the source of \"Assets/Scenes/Headxx"},
        {"scene member", [&](const fs::path& s, const std::string& n) { WriteText(s / scene, "{\"" + n + "\": []}"); },
         "Boot.json: Headxx"},
        {"object member",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / scene, "{\"objects\": [{\"name\": \"A\", \"" + n + "\": 1}]}");
         },
         "Boot.json: objects[0].Headxx"},
        {"component member",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / scene, "{\"objects\": [{\"name\": \"A\", \"components\": [{\"" + n + "\": 1}]}]}");
         },
         "Boot.json: objects[0].components[0].Headxx"},
        {"script class",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / scene,
                       "{\"objects\": [{\"name\": \"A\", \"components\": [{\"script\": \"Game." + n + "\"}]}]}");
         },
         "objects[0].components[0].script: no class \"Game.Headxx"},
        {"resource path",
         [&](const fs::path& s, const std::string&) {
             WriteText(s / "lists" / (fileName + ".csv"), "a\n");
             WriteText(s / "lists" / (fileName + ".txt"), "b\n");
         },
         ": its resource path \"lists/headxx"},
        {"contract list",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / "contract" / "names.json",
                       "{\"lists\": {\"" + n + "\": {\"file\": \"" + n + ".csv\", \"resource\": \"lists/x\"}}}");
         },
         "names.json: lists.Headxx"},
        {"contract resource",
         [&](const fs::path& s, const std::string& n) {
             WriteText(s / "contract" / "names.json",
                       "{\"lists\": {\"captains\": {\"file\": \"captains.csv\", \"resource\": \"" + n + "\"}}}");
         },
         "names.json: lists.captains.resource: \"Headxx"},
        {"object path",
         [&](const fs::path& s, const std::string&) { WriteText(s / scene, ChainScene(kMaxSceneDepth + 1)); },
         "Boot.json: objects[0].children[0]"},
    };
    for (const LongQuote& c : cases)
    {
        SCOPED_TRACE(c.label);
        const fs::path sources = CopySources();
        c.breakSources(sources, name);
        const fs::path out = EarlierOutput();
        const std::string error = BuildContentFolder(sources.string(), out.string());
        EXPECT_NE(error.find(c.message), std::string::npos) << error.substr(0, 1000);
        // The quoted text's two ends, then its whole length.
        if (c.message[std::strlen(c.message) - 1] == 'x')
        {
            EXPECT_NE(error.find("xx...xx"), std::string::npos) << error.substr(0, 1000);
            EXPECT_NE(error.find("xxTail"), std::string::npos) << error.substr(0, 1000);
        }
        EXPECT_NE(error.find(" bytes)"), std::string::npos) << error.substr(0, 1000);
        // At most a few quotes of the limit each: the file, a member path, a value.
        EXPECT_LT(error.size(), 4 * (kMessageQuoteLimit + 30)) << error.substr(0, 1000);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        ExpectOutputAsItWas(out);
    }

    // A command-line folder too long to be one.
    std::string nowhere = (folder / "nowhere").string();
    while (nowhere.size() < 5000)
        nowhere += "/deeper";
    const std::string error = BuildContentFolder(nowhere, (folder / "Data").string());
    EXPECT_NE(error.find("/deeper/engine (50"), std::string::npos) << error;
    EXPECT_LT(error.size(), kMessageQuoteLimit + 60) << error;
}

// The program prints the one cut line, however long the class name a scene gives.
TEST_F(ContentBuilderLimits, TheProgramPrintsOneShortLineForASixteenMegabyteScriptClass)
{
    const fs::path sources = CopySources();
    WriteText(sources / "scenes" / "Boot.json",
              "{\"objects\": [{\"name\": \"A\", \"components\": [{\"script\": \"Game." + LongName(16u << 20) +
                  "\"}]}]}");
    const fs::path out = EarlierOutput();
    EXPECT_EQ(RunBuilder(sources, out), 1);
    EXPECT_NE(output.find("\"Game.Headxx"), std::string::npos) << output.substr(0, 1000);
    EXPECT_NE(output.find("xxTail\" (16777221 bytes) in the assemblies the code manager lists\n"), std::string::npos)
        << output.substr(0, 1000);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
    EXPECT_LT(output.size(), 3 * kMessageQuoteLimit);
    ExpectOutputAsItWas(out);
}

TEST_F(ContentBuilderLimits, ADataSetWithoutItsNamesContractOrListsIsRefused)
{
    struct Missing
    {
        const char* label;
        std::vector<const char*> removed; // below the sources
        const char* contract;             // written in place of the contract; null: kept
        const char* message;
    };
    const Missing cases[] = {
        {"contract and lists",
         {"contract", "lists"},
         nullptr,
         "contract/names.json: no such file (the names contract, which names the lists the game reads)"},
        {"contract", {"contract"}, nullptr, "contract/names.json: no such file"},
        {"lists", {"lists"}, nullptr, "names.json: lists.captains.file: no text resource \"captains.csv\" in "},
        {"one list",
         {"lists/shipnames.csv"},
         nullptr,
         "names.json: lists.shipNames.file: no text resource \"shipnames.csv\""},
        {"the contract's lists",
         {},
         "{\"tables\": {}}",
         "names.json: lists: expected an object naming the lists the game reads"},
        {"a contract that is no object", {}, "[]", "names.json: not a JSON object"},
    };
    for (const Missing& missing : cases)
    {
        SCOPED_TRACE(missing.label);
        const fs::path sources = CopySources();
        for (const char* removed : missing.removed)
            ASSERT_TRUE(fs::remove_all(sources / removed) > 0);
        if (missing.contract != nullptr)
            WriteText(sources / "contract" / "names.json", missing.contract);
        const fs::path out = EarlierOutput();
        EXPECT_EQ(RunBuilder(sources, out), 1);
        EXPECT_NE(output.find(missing.message), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        ExpectOutputAsItWas(out);
    }
}
} // namespace
