#include "Kits/SystemShell/UIKit/SystemFonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// One regular-only family in a private fontconfig configuration.
constexpr const char* kRegularOnlyFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class SystemFonts : public plat_test::TempFolderTest
{
protected:
    // A configuration whose only font folder is `fontFolder`, with the font copied into it.
    std::string configure(const std::string& fontFolder)
    {
        fs::create_directories(fontFolder);
        fs::copy_file(kRegularOnlyFont, fontFolder + "/Mono.ttf", fs::copy_options::overwrite_existing);
        const std::string conf = path("fonts.conf");
        std::ofstream out(conf);
        out << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << fontFolder << "</dir><cachedir>" << path("cache")
            << "</cachedir></fontconfig>\n";
        return conf;
    }
};
} // namespace

TEST_F(SystemFonts, FamilyIsRequiredAndTheStyleOnlyPreferred)
{
    if (!fs::exists(kRegularOnlyFont))
        GTEST_SKIP() << "the test font " << kRegularOnlyFont << " is not installed";
    const std::string conf = configure(path("fonts"));

    const SystemFontInfo bold = FindSystemFontInConfiguration(conf.c_str(), "DejaVu Sans Mono", true, false);
    EXPECT_EQ(bold.family, "DejaVu Sans Mono");
    EXPECT_EQ(bold.name, "DejaVuSansMono");
    EXPECT_EQ(bold.path, path("fonts") + "/Mono.ttf");
    EXPECT_FALSE(bold.style.empty());
    EXPECT_FALSE(bold.bold);
    EXPECT_FALSE(bold.italic);
    // Family names match without regard to case.
    EXPECT_EQ(FindSystemFontInConfiguration(conf.c_str(), "dejavu sans mono", false, true).path, bold.path);

    for (const char* family : {"No Such Family", "", static_cast<const char*>(nullptr)})
    {
        const SystemFontInfo none = FindSystemFontInConfiguration(conf.c_str(), family, true, true);
        EXPECT_TRUE(none.name.empty() && none.family.empty() && none.style.empty() && none.path.empty());
        EXPECT_FALSE(none.bold || none.italic);
    }
    EXPECT_TRUE(
        FindSystemFontInConfiguration(path("missing.conf").c_str(), "DejaVu Sans Mono", false, false).family.empty());
}

TEST_F(SystemFonts, APathTooLongForThePlatformBufferIsLeftEmpty)
{
    if (!fs::exists(kRegularOnlyFont))
        GTEST_SKIP() << "the test font " << kRegularOnlyFont << " is not installed";
    std::string folder = path("");
    while (folder.size() < 260)
        folder += "/a-rather-long-folder-name";
    const std::string conf = configure(folder);
    const SystemFontInfo info = FindSystemFontInConfiguration(conf.c_str(), "DejaVu Sans Mono", false, false);
    EXPECT_EQ(info.family, "DejaVu Sans Mono");
    EXPECT_EQ(info.path, "");
}
