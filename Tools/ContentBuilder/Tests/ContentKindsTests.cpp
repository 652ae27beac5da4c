// The list of source kinds the builder walks, and the built data it must keep giving.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/MD5.h"
#include "Tools/ContentBuilder/ContentKind.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Nothing(ContentBuild&)
{
    return std::string();
}

ContentKind Kind(const char* name, std::vector<const char*> after)
{
    return {name, "a/", "objects", "checks", "a listing", std::move(after), &Nothing};
}

// The kind functions the builder's sources define ("ContentKind MeshSourceKind()"), by name.
std::set<std::string> DefinedKindFunctions()
{
    std::set<std::string> names;
    const std::regex definition(R"(^ContentKind\s+(\w+)\s*\(\s*\)\s*$)");
    for (const fs::directory_entry& entry : fs::directory_iterator(QUELLIN_CONTENT_BUILDER_SOURCES))
    {
        if (entry.path().extension() != ".cpp")
            continue;
        std::istringstream lines(ReadText(entry.path()));
        for (std::string line; std::getline(lines, line);)
            if (std::smatch match; std::regex_match(line, match, definition))
                names.insert(match[1]);
    }
    return names;
}
} // namespace

TEST(ContentKinds, EveryKindTheSourcesDefineIsInTheList)
{
    const std::set<std::string> defined = DefinedKindFunctions();
    ASSERT_FALSE(defined.empty()) << "no kind functions found in " << QUELLIN_CONTENT_BUILDER_SOURCES;
    const std::string list = ReadText(fs::path(QUELLIN_CONTENT_BUILDER_SOURCES) / "ContentKinds.cpp");
    for (const std::string& name : defined)
        EXPECT_NE(list.find(name + "(),"), std::string::npos)
            << name << " is defined but ContentKinds.cpp does not list it: the builder would never run it";
}

TEST(ContentKinds, TheListRunsEachKindAfterTheKindsItNamesAndDescribesIt)
{
    const std::vector<ContentKind>& kinds = ContentKinds();
    EXPECT_EQ(ContentKindOrderError(kinds), "");
    for (const ContentKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        for (const char* text : {kind.reads, kind.writes, kind.checks, kind.dumps})
            EXPECT_TRUE(text != nullptr && *text != '\0');
    }
}

// A kind dropped from the list would leave its sources unread without any error: every folder of
// the project's sources must be one a listed kind reads.
TEST(ContentKinds, EveryFolderOfTheProjectsSourcesIsReadByAListedKind)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(QUELLIN_CONTENT_SOURCES))
    {
        if (!entry.is_directory())
            continue;
        const std::string folder = entry.path().filename().string() + "/";
        bool read = false;
        for (const ContentKind& kind : ContentKinds())
        {
            const std::string reads = kind.reads;
            for (size_t at = reads.find(folder); at != std::string::npos && !read; at = reads.find(folder, at + 1))
                read = at == 0 || reads[at - 1] == ' ' || reads[at - 1] == '(';
        }
        EXPECT_TRUE(read) << "no kind reads Content/" << folder;
    }
}

TEST(ContentKinds, OrderFaultsNameTheKindAndWhatIsWrong)
{
    struct Case
    {
        const char* what;
        std::vector<ContentKind> kinds;
        const char* error;
    };
    const Case cases[] = {
        {"in order", {Kind("art", {}), Kind("materials", {"art"}), Kind("scenes", {"art", "materials"})}, ""},
        {"a dependency listed later",
         {Kind("materials", {"art"}), Kind("art", {})},
         "materials: runs after art, which is listed later"},
        {"a dependency on no kind",
         {Kind("art", {}), Kind("scenes", {"prefabs"})},
         "scenes: runs after prefabs, which is not a kind"},
        {"on itself", {Kind("art", {"art"})}, "art: runs after itself"},
        {"a name twice", {Kind("art", {}), Kind("meshes", {}), Kind("art", {})}, "art: listed twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ContentKindOrderError(c.kinds), c.error);
    }
}

// The data folder built from the project's sources, file by file, against the committed digests of
// a reference build: a change to how the builder is organised must not change a byte. A change meant
// to alter the data updates the listing with scripts/update-content-listing.
TEST(ContentKinds, TheBuiltProjectDataMatchesTheCommittedListing)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-content-listing-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + QUELLIN_CONTENT_SOURCES +
                                "\" \"" + (folder / "Data").string() + "\" > \"" + (folder.string() + ".log") +
                                "\" 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ReadText(folder.string() + ".log");
    fs::remove(folder.string() + ".log");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "Data"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names)
    {
        const std::string bytes = ReadText(folder / "Data" / name);
        uint8_t digest[16];
        ASSERT_TRUE(ComputeMD5(bytes.data(), bytes.size(), digest));
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        listing += std::string(hex) + "  " + name + "\n";
    }
    fs::remove_all(folder);
    EXPECT_EQ(listing, ReadText(fs::path(QUELLIN_CONTENT_FIXTURES) / "built-content.md5"))
        << "the built data differs from the committed listing; if the change is meant to alter it, run "
           "scripts/update-content-listing and commit the listing with the change";
}
