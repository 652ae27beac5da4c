// The text generator's results for a fixed set of settings over the built-in font (Liberation Sans
// 16, named "Arial"), against the committed listing TextGeneratorListing.txt: a change to the layout
// that moves a vertex, a cursor or a line shows here. A change meant to alter the layouts rewrites
// the listing by running this test with QUELLIN_UPDATE_TEXT_LISTING=1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/Tests/TextTestSupport.h"

using namespace TextRendering;

namespace
{
class TextGeneratorListing : public text_test::TextTest
{
};

struct Setting
{
    const char* name;
    const char* text;
    TextGenerationParams params;
};

TextGenerationParams Params(float width, float height, int32_t anchor)
{
    TextGenerationParams p;
    p.extentsWidth = width;
    p.extentsHeight = height;
    p.anchor = anchor;
    return p;
}

std::vector<Setting> Settings()
{
    std::vector<Setting> s;
    s.push_back({"plain upper left", "Fleet ready", Params(200, 50, 0)});
    s.push_back({"centred in the middle", "Fleet ready", Params(200, 50, 4)});
    s.push_back({"lower right", "Fleet ready", Params(200, 50, 8)});
    s.push_back({"wrapped words", "All ships report ready for battle at dawn", Params(120, 200, 0)});
    s.push_back({"broken word", "Incomprehensibilities", Params(60, 200, 0)});
    s.push_back({"line feeds and tabs", "one\ttwo\nthree\n\nfour", Params(300, 200, 0)});
    Setting rich{"bold italic colour size", "<b>bold</b> <i>it</i> <color=#ff8000>warm</color> <size=30>big</size>",
                 Params(400, 100, 3)};
    s.push_back(rich);
    Setting fit{"best fit", "All ships report ready for battle", Params(150, 60, 4)};
    fit.params.fontSize = 14;
    fit.params.bestFit = true;
    fit.params.minSize = 10;
    fit.params.maxSize = 40;
    s.push_back(fit);
    Setting overflow{"overflow with bounds", "A long line that would wrap", Params(80, 20, 0)};
    overflow.params.horizontalOverflow = 1;
    overflow.params.verticalOverflow = 1;
    overflow.params.updateBounds = true;
    s.push_back(overflow);
    Setting spaced{"line spacing and scale", "first\nsecond", Params(200, 100, 1)};
    spaced.params.lineSpacing = 1.5f;
    spaced.params.scaleFactor = 2.0f;
    s.push_back(spaced);
    Setting truncated{"truncated lines", "one\ntwo\nthree", Params(200, 30, 0)};
    s.push_back(truncated);
    Setting styled{"bold style and size", "Heavy", Params(200, 60, 2)};
    styled.params.style = 1;
    styled.params.fontSize = 22;
    styled.params.alignByGeometry = true;
    s.push_back(styled);
    return s;
}

std::string Listing(Font& font)
{
    std::ostringstream out;
    char line[256];
    for (const Setting& setting : Settings())
    {
        TextGenerator generator;
        uint32_t errors = 0;
        const bool valid = TextGenerator::Populate_Internal(generator, setting.text, &font, setting.params, &errors);
        out << "== " << setting.name << ": \"" << setting.text << "\"\n";
        std::snprintf(line, sizeof(line), "valid %d errors %u size %d extents %.4f x %.4f\n", int(valid), errors,
                      generator.fontSizeUsed, generator.extentsWidth, generator.extentsHeight);
        out << line;
        out << "vertices " << generator.vertices.size() << " characters " << generator.characters.size() << " lines "
            << generator.lines.size() << "\n";
        for (const UILineInfo& l : generator.lines)
        {
            std::snprintf(line, sizeof(line), "line start %d height %d top %.2f\n", l.startCharIdx, l.height, l.topY);
            out << line;
        }
        for (size_t i = 0; i < generator.characters.size(); ++i)
        {
            const UICharInfo& c = generator.characters[i];
            std::snprintf(line, sizeof(line), "char %zu at %.2f, %.2f width %.2f", i, c.cursorPos.x, c.cursorPos.y,
                          c.charWidth);
            out << line;
            if (4 * i + 3 < generator.vertices.size())
            {
                const UIVertex* q = &generator.vertices[4 * i];
                std::snprintf(line, sizeof(line), " quad %.2f, %.2f .. %.2f, %.2f colour %02x%02x%02x%02x",
                              q[0].position.x, q[0].position.y, q[2].position.x, q[2].position.y, q[0].color.r,
                              q[0].color.g, q[0].color.b, q[0].color.a);
                out << line;
            }
            out << "\n";
        }
    }
    return out.str();
}
} // namespace

TEST_F(TextGeneratorListing, ResultsOfTwelveSettingsOverTheBuiltinFont)
{
    Font* font = MakeDynamicFont(16, text_test::LiberationSansFile(false, false), {"Arial"});
    const std::string listing = Listing(*font);
    const std::string path = std::string(QUELLIN_TEXT_TEST_FOLDER) + "/TextGeneratorListing.txt";
    if (const char* update = std::getenv("QUELLIN_UPDATE_TEXT_LISTING"); update != nullptr && *update == '1')
    {
        std::ofstream(path, std::ios::binary) << listing;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(listing, committed) << "the layouts differ from " << path
                                  << "; if the change is meant to alter them, run the test with "
                                     "QUELLIN_UPDATE_TEXT_LISTING=1 and commit the listing with the change";
}
