// The GUI's default skin as an asset: the image recipes painted, the refusals of a bad skin
// source, and the project's skin built into the default resources and found there by the GUI as
// the skin of mode 0, with its styles, offsets and images as the source gives them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "Tools/ContentBuilder/GameSkinSource.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
namespace fs = std::filesystem;

struct Painted
{
    std::string error;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // RGBA of a pixel, rows from the bottom.
    std::vector<int> At(int x, int y) const
    {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

Painted Paint(const std::string& recipe)
{
    Painted painted;
    painted.error = PaintSkinImage(recipe, "skin.json: images.x", painted.width, painted.height, painted.pixels);
    return painted;
}

std::string ProjectSkinSource()
{
    std::ifstream file(fs::path(QUELLIN_CONTENT_SOURCES) / "art" / "builtin" / "GameSkin" / "skin.json");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The project's source with one piece of text replaced.
std::string Edited(const std::string& from, const std::string& to)
{
    std::string text = ProjectSkinSource();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The project's source without the line that starts with `from`.
std::string WithoutLine(const std::string& from)
{
    std::string text = ProjectSkinSource();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}
} // namespace

TEST(GameSkinSource, PanelsAndCheckBoxesArePaintedWithTheirRimsCornersAndMark)
{
    const Painted panel = Paint(R"({"shape": "panel", "size": [16, 16], "radius": 4,
                                    "fill": [40, 50, 60, 200], "rim": [120, 130, 140, 220]})");
    ASSERT_EQ(panel.error, "");
    ASSERT_EQ(panel.width, 16);
    ASSERT_EQ(panel.height, 16);
    const struct
    {
        int x, y;
        std::vector<int> rgba;
    } panelPixels[] = {
        {0, 0, {120, 130, 140, 0}},   // the corner is cut out
        {15, 15, {120, 130, 140, 0}}, // on every side
        {8, 0, {120, 130, 140, 110}}, // the rim along an edge, half covered
        {0, 8, {120, 130, 140, 110}}, //
        {1, 8, {40, 50, 60, 200}},    // the fill from the next pixel in
        {8, 8, {40, 50, 60, 200}},    //
        {1, 1, {120, 130, 140, 102}}, // the arc's soft edge: the rim at the covered share
    };
    for (const auto& p : panelPixels)
        EXPECT_EQ(panel.At(p.x, p.y), p.rgba) << p.x << ", " << p.y;

    const Painted check = Paint(R"({"shape": "check", "size": [32, 16], "box": 14, "fill": [30, 33, 40, 255],
                                    "rim": [150, 160, 175, 255], "mark": [255, 255, 255, 255]})");
    ASSERT_EQ(check.error, "");
    const struct
    {
        int x, y;
        std::vector<int> rgba;
    } checkPixels[] = {
        {0, 8, {0, 0, 0, 0}},           // clear left of the box
        {20, 8, {0, 0, 0, 0}},          // and right of it, where the toggle's text goes
        {1, 8, {150, 160, 175, 255}},   // the box's rim
        {1, 1, {150, 160, 175, 85}},    // its corners at a third
        {3, 3, {30, 33, 40, 255}},      // its fill
        {6, 6, {255, 255, 255, 255}},   // the mark's lowest point
        {6, 5, {255, 255, 255, 255}},   // two pixels thick
        {11, 11, {255, 255, 255, 255}}, // its long stroke up to the right
        {4, 8, {255, 255, 255, 255}},   // its short stroke
        {6, 8, {30, 33, 40, 255}},      // fill above the low point
    };
    for (const auto& p : checkPixels)
        EXPECT_EQ(check.At(p.x, p.y), p.rgba) << p.x << ", " << p.y;
    // Without a mark the box stays empty.
    const Painted empty = Paint(R"({"shape": "check", "size": [32, 16], "box": 14, "fill": [30, 33, 40, 255],
                                    "rim": [150, 160, 175, 255]})");
    ASSERT_EQ(empty.error, "");
    EXPECT_EQ(empty.At(6, 6), (std::vector<int>{30, 33, 40, 255}));
}

TEST(GameSkinSource, BadRecipesAreRefusedNamingTheMember)
{
    const struct
    {
        const char* recipe;
        const char* expected;
    } cases[] = {
        {R"({"shape": "star", "size": [4, 4]})", "shape: must be \"panel\" or \"check\""},
        {R"({"shape": "panel", "size": [16, 16], "radius": 4, "fill": [0, 0, 0, 255], "rim": [0, 0, 0, 255],
             "box": 4})",
         "box: is not a member of a panel recipe"},
        {R"({"shape": "panel", "size": [0, 16], "radius": 4, "fill": [0, 0, 0, 255], "rim": [0, 0, 0, 255]})",
         "size: must be [width, height]"},
        {R"({"shape": "panel", "size": [16, 16], "radius": 4, "fill": [0, 0, 256, 255], "rim": [0, 0, 0, 255]})",
         "fill: must be an RGBA colour"},
        {R"({"shape": "panel", "size": [16, 16], "radius": 4, "fill": [0, 0, 0, 255], "rim": [0, 0, 0]})",
         "rim: must be an RGBA colour"},
        {R"({"shape": "panel", "size": [16, 8], "radius": 5, "fill": [0, 0, 0, 255], "rim": [0, 0, 0, 255]})",
         "radius: must be a number from 0 to half the shorter side"},
        {R"({"shape": "check", "size": [14, 16], "box": 14, "fill": [0, 0, 0, 255], "rim": [0, 0, 0, 255]})",
         "box: must be a whole number from 4 that fits the image"},
        {R"({"shape": "check", "size": [32, 16], "box": 14, "fill": [0, 0, 0, 255], "rim": [0, 0, 0, 255],
             "mark": "white"})",
         "mark: must be an RGBA colour"},
        {R"([1])", "an image recipe must be a JSON object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        const Painted painted = Paint(c.recipe);
        EXPECT_EQ(painted.error.rfind("skin.json: images.x: ", 0), 0u) << painted.error;
        EXPECT_NE(painted.error.find(c.expected), std::string::npos) << painted.error;
    }
}

TEST(GameSkinSource, BadSkinSourcesAreRefusedNamingTheImageOrStyle)
{
    const struct
    {
        const char* fault;
        std::string text;
        const char* expected;
    } cases[] = {
        {"a recipe the resource list has no row for", Edited("\"box\": {\"shape\"", "\"boxes\": {\"shape\""),
         "images.boxes: the built-in resources have no GameSkin image of that name"},
        {"a row without its recipe", WithoutLine("\"textfield hover\": {"),
         "images: no recipe for \"textfield hover\" (GameSkin/textfield hover.png)"},
        {"a background naming no image", Edited("\"background\": \"box\"", "\"background\": \"crate\""),
         "styles.box.normal.background: must name an image"},
        {"an unknown style", Edited("\"scrollView\": {}", "\"scrollView\": {}, \"slider\": {}"),
         "styles.slider: is not a style of a GUI skin"},
        {"a missing style", Edited(",\n    \"scrollView\": {}", ""),
         "styles: no style \"scrollView\" (a skin gives all twenty)"},
        {"an unknown style member", Edited("\"alignment\": \"UpperCenter\"", "\"align\": \"UpperCenter\""),
         "styles.box.align: is not a member of a style"},
        {"an unknown alignment", Edited("\"alignment\": \"UpperCenter\"", "\"alignment\": \"Top\""),
         "styles.box.alignment: bad value"},
        {"an offset of three", Edited("\"border\": [6, 6, 6, 6]", "\"border\": [6, 6, 6]"),
         "styles.box.border: must be [left, right, top, bottom]"},
        {"an unknown state member", Edited("\"textColor\": [230", "\"colour\": [230"),
         "styles.box.normal.colour: is not a member of a style state"},
        {"an unknown top member", Edited("\"styles\"", "\"fonts\": {}, \"styles\""), "fonts: is not a member"},
        {"no styles", "{\"images\": {}}", "styles: missing"},
        {"a font the default resources lack", Edited("\"font\": \"Arial.ttf\"", "\"font\": \"Verdana.ttf\""),
         "styles.box.font: must name a font of the default resources"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        SerializedFileWriter writer;
        const std::string error = AddGameSkin(c.text, "skin.json", true, writer);
        EXPECT_EQ(error.rfind("skin.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// The project's built-in sources built by the builder program: the GUI finds the skin in the
// default resources as the skin of mode 0, none for modes 1 and 2.
TEST(GameSkinSource, TheGUIFindsTheBuiltSkinWithItsStylesAndImages)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-built-skin-" + std::to_string(getpid()));
    // The default resources are built from the project's built-in shaders, art and font alone.
    const fs::path sources =
        WriteMinimalContent(folder / "Content", {"shaders/builtin", "art/builtin", "fonts/builtin"});
    const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + sources.string() + "\" \"" +
                                (folder / "Data").string() + "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ForgetGUIResources();
    InstallBuiltinResourcePaths(folder.string());
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    ASSERT_NE(manager, nullptr);
    BuiltinResourceManager::MarkInitialized();
    {
        EXPECT_EQ(GetGUIDefaultSkin(1), nullptr);
        EXPECT_EQ(GetGUIDefaultSkin(2), nullptr);
        CodeBehaviour* behaviour = AsCodeBehaviour(GetGUIDefaultSkin(0));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(GetGUIDefaultSkin(0), behaviour) << "kept in its slot";
        ASSERT_TRUE(behaviour->HasInstance());
        auto* skin = reinterpret_cast<QuellinEngine::GUISkin*>(behaviour->GetInstance());

        struct Expected
        {
            const char* style;
            int state; // the state whose background is checked
            const char* background;
            int width, height;
            RectOffset border, padding, margin;
            int alignment;
            bool wordWrap;
        } const rows[] = {
            {"box", 0, "box", 16, 16, {6, 6, 6, 6}, {4, 4, 4, 4}, {4, 4, 4, 4}, 1, false},
            {"button", 2, "button active", 16, 16, {6, 6, 6, 6}, {6, 6, 3, 3}, {4, 4, 4, 4}, 4, false},
            {"button", 4, "button on", 16, 16, {6, 6, 6, 6}, {6, 6, 3, 3}, {4, 4, 4, 4}, 4, false},
            {"toggle", 4, "toggle on", 32, 16, {16, 15, 8, 7}, {20, 0, 2, 2}, {4, 4, 4, 4}, 3, false},
            {"label", 0, nullptr, 0, 0, {0, 0, 0, 0}, {2, 2, 3, 3}, {4, 4, 4, 4}, 0, true},
            {"textField", 3, "textfield on", 16, 16, {5, 5, 5, 5}, {4, 4, 3, 3}, {4, 4, 4, 4}, 0, false},
            {"textArea", 1, "textfield hover", 16, 16, {5, 5, 5, 5}, {4, 4, 3, 3}, {4, 4, 4, 4}, 0, true},
            {"window", 4, "window on", 16, 16, {6, 6, 6, 6}, {6, 6, 20, 6}, {0, 0, 0, 0}, 1, false},
            {"horizontalSliderThumb",
             1,
             "slidert humb hover",
             16,
             16,
             {5, 5, 5, 5},
             {0, 0, 0, 0},
             {0, 0, 0, 0},
             0,
             false},
            {"verticalScrollbar", 0, "vertical scrollbar", 16, 16, {5, 5, 5, 5}, {0, 0, 0, 0}, {1, 4, 4, 4}, 0, false},
            {"scrollView", 0, nullptr, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, false},
        };
        for (const Expected& row : rows)
        {
            SCOPED_TRACE(row.style);
            scriptrt::Ref<QuellinEngine::GUIStyle> style = skin->FindStyle(System::String::FromUTF8(row.style));
            ASSERT_NE(style.object(), nullptr);
            const GUIStyle& native = *static_cast<const GUIStyle*>(style->GetNativePointer());
            EXPECT_EQ(native.m_Offsets[GUIStyle::kBorder], row.border);
            EXPECT_EQ(native.m_Offsets[GUIStyle::kPadding], row.padding);
            EXPECT_EQ(native.m_Offsets[GUIStyle::kMargin], row.margin);
            EXPECT_EQ(native.m_Alignment, row.alignment);
            EXPECT_EQ(native.m_WordWrap, row.wordWrap);
            Object* background = native.m_States[row.state].m_Background.Resolve();
            if (row.background == nullptr)
            {
                EXPECT_EQ(background, nullptr);
                continue;
            }
            auto* texture = dynamic_cast<Texture2D*>(background);
            ASSERT_NE(texture, nullptr);
            EXPECT_STREQ(texture->GetName(), row.background);
            EXPECT_EQ(texture->GetDataWidth(), row.width);
            EXPECT_EQ(texture->GetDataHeight(), row.height);
        }
        const GUIStyle& window = *static_cast<const GUIStyle*>(skin->get_window()->GetNativePointer());
        EXPECT_EQ(window.m_ContentOffset, Vector2f(0, -17));
        const GUIStyle& button = *static_cast<const GUIStyle*>(skin->get_button()->GetNativePointer());
        EXPECT_EQ(button.m_States[GUIStyle::kOnFocused].m_TextColor, ColorRGBAf(1, 1, 1, 1));
        EXPECT_EQ(button.m_Clipping, 1);
        const GUIStyle& slider = *static_cast<const GUIStyle*>(skin->get_horizontalSlider()->GetNativePointer());
        EXPECT_EQ(slider.m_FixedHeight, 12.0f);
        // Text styles name the built-in font of the same file; the others draw in the default.
        Object* font = button.m_Font.Resolve();
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->GetType()->className, "Font");
        EXPECT_STREQ(font->GetName(), "Arial");
        EXPECT_EQ(slider.m_Font.Resolve(), nullptr);
    }
    ForgetGUIResources();
    manager->DestroyResources();
    GetPathNamePersistentManager()->UnloadStream(BuiltinResourceManager::kResourcePath, true);
    if (GetFileSystem() != nullptr)
        InstallBuiltinResourcePaths(std::string(GetFileSystem()->GetApplicationPath().c_str()));
    BuiltinResourceManager::MarkInitialized();
    fs::remove_all(folder);
}
