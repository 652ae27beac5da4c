// Fonts in the content: Content/fonts as dynamic fonts holding the installed file of their
// family, each with its material and glyph texture; the built-in font in the default resources;
// and the refusals.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Kits/SystemShell/UIKit/SystemFonts.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

class FontSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FindSystemFont("Liberation Sans", true, false).path.empty())
            GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
        folder = fs::temp_directory_path() / ("quellin-fonts-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The project's own fonts, the built-in one among them.
        WriteMinimalContent(folder / "Content", {"fonts"});
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Build() { return BuildContentFolder((folder / "Content").string(), (folder / "Data").string()); }

    fs::path folder;
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

TEST_F(FontSources, FontsHoldTheirFamilysFileWithAMaterialAndATexture)
{
    WriteText(folder / "Content" / "fonts" / "Title.json",
              R"({"family": "Liberation Sans", "bold": true, "fontSize": 24, "names": ["Title Face"],
                  "fallbacks": ["fonts/Body"]})");
    WriteText(folder / "Content" / "fonts" / "Body.json", R"({"family": "Liberation Sans", "renderingMode": 1})");
    // The default resources, where the built-in font goes, are written with the built-in shaders.
    CopyProjectContent(folder / "Content", "shaders/builtin");
    ASSERT_EQ(Build(), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    // These two fonts and the project's own two (the HUD's and the menus') in the shared assets,
    // and the built-in one of the default resources.
    EXPECT_EQ(Count(listing, ": Font (class 128"), 5u);
    for (const char* line : {"m_Name = \"Title\"", "m_FontSize = 24", "m_FontNames = [\"Title Face\"]",
                             "m_FontNames = [\"Liberation Sans\"]", "m_FontRenderingMode = 1", "m_ConvertCase = -2",
                             "object 10102: Font", "object 10100: Material", "object 10103: Texture2D",
                             "m_FontNames = [\"Arial\"]", "texture Font Texture: format 1 256x256"})
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    // Title falls back on Body, a reference into the same file.
    const size_t title = listing.find("m_Name = \"Title\"");
    ASSERT_NE(title, std::string::npos);
    const size_t fallbacks = listing.find("m_FallbackFonts = [{\"m_FileID\": 0", title);
    EXPECT_NE(fallbacks, std::string::npos);
}

TEST_F(FontSources, BrokenFontsNameTheFileAndMember)
{
    const struct
    {
        const char* fault;
        const char* source;
        const char* expected;
    } cases[] = {
        {"no family", R"({"fontSize": 16})", "family: required"},
        {"a family nobody installed", R"({"family": "Quellin Nonexistent Sans"})",
         "family: no installed font family \"Quellin Nonexistent Sans\""},
        {"an unknown member", R"({"family": "Liberation Sans", "size": 3})", "size: no such member"},
        {"a size out of range", R"({"family": "Liberation Sans", "fontSize": 0})", "fontSize: must be a whole number"},
        {"a missing fallback", R"({"family": "Liberation Sans", "fallbacks": ["fonts/None"]})",
         "fallbacks: no other font \"fonts/None\""},
        {"not an object", R"([1])", "the source must be one JSON object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        WriteText(folder / "Content" / "fonts" / "Label.json", c.source);
        const std::string error = Build();
        EXPECT_NE(error.find("Label.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
