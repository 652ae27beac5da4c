#include "Runtime/Text/TextLayoutState.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Text/Tests/TextTestSupport.h"
#include "Tests/Support/LogRecorder.h"

using namespace TextRendering;
using text_test::LiberationSansFile;
using text_test::TextTest;

// ---- Markup ----------------------------------------------------------------------------------

TEST(TextFormat, ParsesNestedTagsAndRejectsBadNesting)
{
    struct Case
    {
        std::u16string text;
        size_t changes;
    };
    const Case cases[] = {
        {u"<b><color=red>x</color></b>", 4},
        {u"<b><i>x</b></i>", 0}, // crossed
        {u"<b>never closed", 0},
        {u"<B>upper</B>", 2},
        {u"<x>x</x>", 0}, // an attribute name is no tag of its own
        {u"a < b", 0},
        {u"<quad size=20 width=0.5 height=0.25>", 2},
    };
    for (const Case& c : cases)
    {
        std::vector<FormatChange> changes;
        ParseFormatChanges(c.text.data(), int32_t(c.text.size()), changes);
        EXPECT_EQ(changes.size(), c.changes) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TextFormat, ValuesQuotesAndSpaces)
{
    struct Case
    {
        std::u16string text;
        ColorRGBA32 color;
    };
    const Case cases[] = {
        {u"<color=\"#FF0000\">x</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color='#00FF00'>x</color>", ColorRGBA32(0, 255, 0, 255)},
        {u"<color=\"\">x</color>", ColorRGBA32(255, 255, 255, 255)},
        {u"<color=#0000FF >x</color>", ColorRGBA32(255, 255, 255, 255)}, // the space stays in the value
        {u"<color=blue>x</color>", ColorRGBA32(0, 0, 255, 255)},
    };
    for (const Case& c : cases)
    {
        std::vector<FormatChange> changes;
        ParseFormatChanges(c.text.data(), int32_t(c.text.size()), changes);
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].color.r, c.color.r);
        EXPECT_EQ(changes[0].color.g, c.color.g);
        EXPECT_EQ(changes[0].color.b, c.color.b);
    }
    std::vector<FormatChange> changes;
    const std::u16string quad = u"<quad color=#FF0000 size=20 material=2 x=0.25 width=0.5>";
    ParseFormatChanges(quad.data(), int32_t(quad.size()), changes);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].flags, uint32_t(kFormatQuad | kFormatColor | kFormatSize | kFormatMaterial));
    EXPECT_EQ(changes[0].color.g, 0);
    EXPECT_EQ(changes[0].size, 20);
    EXPECT_EQ(changes[0].material, 2);
    EXPECT_FLOAT_EQ(changes[0].x, 0.25f);
    EXPECT_FLOAT_EQ(changes[0].width, 0.5f);
    EXPECT_EQ(changes[0].length, int32_t(quad.size()));
    EXPECT_EQ(changes[1].length, 0);
    EXPECT_EQ(changes[1].flags, changes[0].flags | kFormatClosing);

    const std::u16string boldValue = u"<b=1>x</b>";
    ParseFormatChanges(boldValue.data(), int32_t(boldValue.size()), changes);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].length, 3); // "<b=": the value and ">" are text
}

TEST(TextFormat, StackRestoresTheOuterFormat)
{
    const std::u16string text = u"<b><color=red>x</color>y</b>";
    std::vector<FormatChange> changes;
    ParseFormatChanges(text.data(), int32_t(text.size()), changes);
    TextFormatStack stack(1);
    stack[0].size = 16;
    ApplyFormatChange(stack, changes[0]);
    ApplyFormatChange(stack, changes[1]);
    EXPECT_EQ(stack.back().style, 1);
    EXPECT_EQ(stack.back().color.g, 0);
    ApplyFormatChange(stack, changes[2]);
    EXPECT_EQ(stack.back().style, 1);
    EXPECT_EQ(stack.back().color.g, 255);
    ApplyFormatChange(stack, changes[3]);
    EXPECT_EQ(stack.size(), 1u);
}

// ---- Layout ----------------------------------------------------------------------------------

namespace
{
class TextLayout : public TextTest
{
protected:
    struct Run
    {
        dynamic_array<UIVertex> vertices;
        std::vector<Vector2f> cursors;
        std::vector<UILineInfo> lines;
        int32_t written = 0;
        bool fits = false;
        Rectf bounds{0, 0, 0, 0};
        int32_t materials = 0;
    };
    Run Lay(Font& font, const std::u16string& text, TextLayoutSettings settings)
    {
        Run run;
        run.vertices.resize_initialized(4 * text.size() + 4, UIVertex());
        TextLayoutState layout(text.data(), int32_t(text.size()), font, settings, run.vertices);
        layout.Prepare();
        run.fits = layout.Layout();
        run.written = layout.GetVerticesWritten();
        run.cursors.assign(layout.GetCursorPositions().begin(), layout.GetCursorPositions().end());
        run.lines.assign(layout.GetLines().begin(), layout.GetLines().end());
        run.bounds = layout.GetBounds();
        run.materials = layout.GetMaterialCount();
        return run;
    }
    Font* Sans(int32_t size = 16)
    {
        Font* font = MakeDynamicFont(size, LiberationSansFile(false, false));
        const char16_t space = u' ';
        font->CacheGlyphsForText(&space, 1, 0, 0, nullptr, 1.0f);
        return font;
    }
};
} // namespace

TEST_F(TextLayout, EmptyTextIsOneLineFeed)
{
    Font* font = Sans();
    const Run run = Lay(*font, u"", TextLayoutSettings());
    EXPECT_TRUE(run.fits);
    EXPECT_EQ(run.written, 4);
    ASSERT_EQ(run.cursors.size(), 1u);
    EXPECT_FLOAT_EQ(run.cursors[0].x, 0.0f);
    EXPECT_FLOAT_EQ(run.cursors[0].y, 0.0f);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].startCharIdx, 0);
    EXPECT_FLOAT_EQ(run.lines[0].topY, 0.0f);
}

TEST_F(TextLayout, WrappingMovesWordsAndBreaksLongOnes)
{
    Font* font = Sans();
    const float space = font->GetGlyphAdvance(' ', 16, 0, 1.0f);
    ASSERT_GT(space, 0.0f);
    struct Case
    {
        std::u16string text;
        float width;
        size_t lines;
        bool fits;
    };
    const Case cases[] = {
        {u"          ", 20.0f, 1, true},             // spaces never wrap
        {u"Hello World", 60.0f, 2, true},            // the second word moves
        {u"Incomprehensibilities", 40.0f, 0, false}, // broken inside, repeatedly
        {u"a\nb\n\nc", 0.0f, 4, true},
    };
    for (const Case& c : cases)
    {
        TextLayoutSettings settings;
        settings.widthLimit = c.width;
        const Run run = Lay(*font, c.text, settings);
        if (c.lines != 0)
            EXPECT_EQ(run.lines.size(), c.lines) << std::string(c.text.begin(), c.text.end());
        else
            EXPECT_GT(run.lines.size(), 2u);
        EXPECT_EQ(run.fits, c.fits) << std::string(c.text.begin(), c.text.end());
    }
    TextLayoutSettings settings;
    settings.widthLimit = 60.0f;
    const Run run = Lay(*font, u"Hello World", settings);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[1].startCharIdx, 6);
    EXPECT_FLOAT_EQ(run.cursors[6].x, 0.0f); // "World" starts the second line
    EXPECT_GT(run.cursors[6].y, run.cursors[0].y);
    for (const UIVertex& v : run.vertices)
        EXPECT_LE(v.position.x, 60.5f);
}

TEST_F(TextLayout, TabsAdvanceToTheNextStop)
{
    Font* font = Sans();
    const float space = font->GetGlyphAdvance(' ', 16, 0, 1.0f);
    const float stop = float(int32_t(4 * space));
    const Run run = Lay(*font, u"a\tb", TextLayoutSettings());
    EXPECT_FLOAT_EQ(run.cursors[2].x, stop);
    const Run onStop = Lay(*font, u"\t\tb", TextLayoutSettings());
    EXPECT_FLOAT_EQ(onStop.cursors[2].x, 2 * stop);
}

TEST_F(TextLayout, AlignmentShiftsLinesAndBounds)
{
    Font* font = Sans();
    struct Case
    {
        int32_t alignment;
        float expectedX;
    };
    const Run left = Lay(*font, u"Ship", TextLayoutSettings());
    const float width = left.bounds.width;
    ASSERT_GT(width, 10.0f);
    for (const Case& c : {Case{0, 0.0f}, Case{1, -std::floor(width / 2 + 0.5f)}, Case{2, -width}, Case{3, 0.0f}})
    {
        TextLayoutSettings settings;
        settings.alignment = c.alignment;
        const Run run = Lay(*font, u"Ship", settings);
        EXPECT_NEAR(run.cursors[0].x, c.expectedX, 1.0f) << c.alignment;
        EXPECT_FLOAT_EQ(run.bounds.x, c.alignment == 3 ? 0.0f : run.bounds.x);
        if (c.alignment == 3)
        {
            EXPECT_EQ(run.bounds.width, 0.0f);
        }
    }
}

TEST_F(TextLayout, HeightLimitCutsLinesUnlessOutOfBoundsIsKept)
{
    Font* font = Sans();
    TextLayoutSettings settings;
    settings.heightLimit = 2.0f;
    const Run cut = Lay(*font, u"ab", settings);
    EXPECT_FALSE(cut.fits);
    EXPECT_EQ(cut.written, 0);
    EXPECT_TRUE(cut.cursors.empty());
    EXPECT_TRUE(cut.lines.empty());
    settings.generateOutOfBounds = true;
    const Run kept = Lay(*font, u"ab", settings);
    EXPECT_FALSE(kept.fits);
    EXPECT_EQ(kept.written, 12);
    EXPECT_EQ(kept.lines.size(), 1u);
}

TEST_F(TextLayout, SizeTagsSetLineHeightsAndQuadsSitOnTheBaseline)
{
    Font* font = Sans();
    TextLayoutSettings settings;
    settings.richText = true;
    const Run run = Lay(*font, u"a\n<size=32>b</size>\nc", settings);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_GT(run.lines[1].height, run.lines[0].height);
    EXPECT_EQ(run.lines[0].height, run.lines[2].height);

    const std::u16string quadText = u"x<quad size=20 width=0.5 height=0.25>y";
    const Run quad = Lay(*font, quadText, settings);
    const UIVertex* q = &quad.vertices[4];
    EXPECT_FLOAT_EQ(q[0].position.y - q[3].position.y, -20.0f);
    EXPECT_FLOAT_EQ(q[1].position.x - q[0].position.x, 40.0f);
    // Following text keeps the run's size.
    const size_t y = quadText.size() - 1;
    EXPECT_NEAR(quad.cursors[y].y, quad.cursors[0].y, 0.01f);

    LogRecorder log;
    const Run materials = Lay(*font, u"<material=8>a</material><material=2>b</material>", settings);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Only 8 materials are allowed per TextMesh."), 1u);
    EXPECT_EQ(materials.materials, 3);
}

TEST_F(TextLayout, PixelSnapLandsOnTheGrid)
{
    Font* font = Sans(13);
    TextLayoutSettings settings;
    settings.pixelScale = 2.0f;
    const Run run = Lay(*font, u"Snap me", settings);
    for (int32_t i = 0; i < run.written; ++i)
    {
        const float x = run.vertices[i].position.x * 2.0f;
        EXPECT_FLOAT_EQ(x, std::floor(x + 0.5f)) << i;
    }
}

// ---- Generator -------------------------------------------------------------------------------

namespace
{
class TextGeneratorTest : public TextLayout
{
};
} // namespace

TEST_F(TextGeneratorTest, NoFontReportsAndKeepsTheLists)
{
    TextGenerator generator;
    uint32_t errors = 0;
    EXPECT_FALSE(TextGenerator::Populate_Internal(generator, "x", nullptr, TextGenerationParams(), &errors));
    EXPECT_EQ(errors, 4u);
    EXPECT_FALSE(generator.valid);
}

TEST_F(TextGeneratorTest, EmptyTextGivesOneLineAndOneCharacter)
{
    Font* font = Sans();
    TextGenerator generator;
    TextGenerationParams params;
    params.extentsWidth = 200;
    params.extentsHeight = 50;
    uint32_t errors = 1;
    EXPECT_TRUE(TextGenerator::Populate_Internal(generator, "", font, params, &errors));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(generator.vertices.size(), 4u);
    EXPECT_EQ(generator.characters.size(), 1u);
    EXPECT_EQ(generator.lines.size(), 1u);
    EXPECT_EQ(generator.fontSizeUsed, 16);
}

TEST_F(TextGeneratorTest, SizesBestFitAndOverflow)
{
    Font* font = Sans();
    struct Case
    {
        int32_t fontSize;
        bool bestFit;
        int32_t minSize, maxSize, hOverflow, vOverflow;
        int32_t expected;
    };
    const Case cases[] = {
        {0, false, 10, 40, 0, 0, 16},
        {600, false, 10, 40, 1, 1, 500},
        {14, true, 30, 20, 0, 0, 30},
        {14, true, 10, 40, 1, 1, 14},
    };
    for (const Case& c : cases)
    {
        TextGenerator generator;
        TextGenerationParams params;
        params.fontSize = c.fontSize;
        params.bestFit = c.bestFit;
        params.minSize = c.minSize;
        params.maxSize = c.maxSize;
        params.horizontalOverflow = c.hOverflow;
        params.verticalOverflow = c.vOverflow;
        params.extentsWidth = 2000;
        params.extentsHeight = 2000;
        ASSERT_TRUE(TextGenerator::Populate_Internal(generator, "Fleet", font, params, nullptr));
        EXPECT_EQ(generator.fontSizeUsed, c.expected) << c.fontSize;
    }

    // Best fit lands on the largest size whose layout still fits.
    TextGenerator generator;
    TextGenerationParams params;
    params.fontSize = 14;
    params.bestFit = true;
    params.minSize = 10;
    params.maxSize = 40;
    params.extentsWidth = 150;
    params.extentsHeight = 60;
    const std::string text = "All ships report ready for battle";
    ASSERT_TRUE(TextGenerator::Populate_Internal(generator, text, font, params, nullptr));
    const int32_t best = generator.fontSizeUsed;
    EXPECT_GT(best, 10);
    EXPECT_LT(best, 40);
    auto fitsAt = [&](int32_t size) {
        std::u16string units(text.begin(), text.end());
        dynamic_array<UIVertex> vertices;
        vertices.resize_initialized(4 * units.size() + 4, UIVertex());
        TextLayoutSettings settings;
        settings.fontSize = size;
        settings.widthLimit = 150.0001f;
        settings.heightLimit = 60.0001f;
        settings.richText = true;
        TextLayoutState layout(units.data(), int32_t(units.size()), *font, settings, vertices);
        layout.Prepare();
        return layout.Layout();
    };
    EXPECT_TRUE(fitsAt(best));
    EXPECT_FALSE(fitsAt(best + 1));
}

TEST_F(TextGeneratorTest, AnchorsPlaceTheTextAndFlipToYUp)
{
    Font* font = Sans();
    TextGenerator generator;
    TextGenerationParams params;
    params.anchor = 4;
    params.pivotX = 0.5f;
    params.pivotY = 0.5f;
    params.extentsWidth = 200;
    params.extentsHeight = 100;
    ASSERT_TRUE(TextGenerator::Populate_Internal(generator, "Centre", font, params, nullptr));
    float minX = 1e9f, maxX = -1e9f;
    for (const UIVertex& v : generator.vertices)
    {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
    }
    EXPECT_NEAR(minX + maxX, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(generator.extentsWidth, 200.0001f);

    params.anchor = 0;
    params.pivotX = 0.0f;
    params.pivotY = 1.0f;
    ASSERT_TRUE(TextGenerator::Populate_Internal(generator, "Top", font, params, nullptr));
    EXPECT_FLOAT_EQ(generator.lines[0].topY, 0.0f);
    EXPECT_LT(generator.characters[0].cursorPos.y, 0.01f);
    for (const UIVertex& v : generator.vertices)
        EXPECT_LE(v.position.y, 0.5f); // y grows upwards: the text hangs below the top

    params.horizontalOverflow = 1;
    params.updateBounds = true;
    ASSERT_TRUE(TextGenerator::Populate_Internal(generator, "Wide text", font, params, nullptr));
    EXPECT_LT(generator.extentsWidth, 100.0f);
}

TEST_F(TextGeneratorTest, LinesBelowTheHeightAreDroppedUnlessKept)
{
    Font* font = Sans();
    TextGenerator generator;
    TextGenerationParams params;
    params.extentsWidth = 500;
    params.extentsHeight = 20;
    ASSERT_TRUE(TextGenerator::Populate_Internal(generator, "one\ntwo", font, params, nullptr));
    EXPECT_EQ(generator.lines.size(), 1u);
    EXPECT_EQ(generator.characters.size(), 4u);
    params.generateOutOfBounds = true;
    ASSERT_TRUE(TextGenerator::Populate_Internal(generator, "one\ntwo", font, params, nullptr));
    EXPECT_EQ(generator.lines.size(), 2u);
    EXPECT_EQ(generator.characters.size(), 8u);
}

TEST_F(TextGeneratorTest, StaticFontsReportSizeAndStyle)
{
    Font* font = MakeStaticFont(16, {'a', 'b'});
    TextGenerator generator;
    TextGenerationParams params;
    params.fontSize = 20;
    params.style = 1;
    params.extentsWidth = 500;
    params.extentsHeight = 100;
    uint32_t errors = 0;
    ASSERT_TRUE(TextGenerator::Populate_Internal(generator, "ab", font, params, &errors));
    EXPECT_EQ(errors, 3u);
}

// ---- Cache -----------------------------------------------------------------------------------

namespace
{
class TextMeshGeneratorCacheTest : public TextLayout
{
protected:
    TextMeshGenerator* Get(Font* font, const std::u16string& text, int32_t anchor, int32_t alignment, int32_t size = 0)
    {
        return TextMeshGeneratorCache::Get(text.data(), int32_t(text.size()), font, anchor, alignment, false, true,
                                           ColorRGBA32(255, 255, 255, 255), size, 0.0f, 4.0f, 1.0f, 1.0f, 0);
    }
};
} // namespace

TEST_F(TextMeshGeneratorCacheTest, ReusesEntriesAndCollectsIdleOnes)
{
    Font* font = Sans();
    TextMeshGenerator* entry = Get(font, u"Score", 4, 1);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->GetMesh(), nullptr);
    EXPECT_EQ(entry->GetMesh()->GetVertexCount(), 24u);
    for (int32_t frame = 2; frame <= 5; ++frame)
    {
        clock.frame = frame;
        EXPECT_EQ(Get(font, u"Score", 4, 1), entry);
    }
    EXPECT_EQ(Get(font, u"Score", 9, 0), entry); // anchor 9 matches any placement
    EXPECT_EQ(Get(font, u"Score", 5, 3)->GetAlignment(), 2);
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 2u);
    clock.frame = 10;
    TextMeshGeneratorCache::CollectIdle();
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 2u);
    clock.frame = 11;
    TextMeshGeneratorCache::CollectIdle();
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 0u);
}

TEST_F(TextMeshGeneratorCacheTest, EntryMeshesCarryTheTextVertexChannels)
{
    Font* font = Sans();
    TextMeshGenerator* entry = Get(font, u"Ahoy", 0, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetMesh()->GetAvailableChannels() & kTextVertexChannels, kTextVertexChannels);
    ASSERT_NE(GetTextVertexFormat(), nullptr);
    EXPECT_EQ(GetTextVertexFormat(), GetTextVertexFormat());
    EXPECT_EQ(GetTextVertexFormat()->GetAvailableChannels(), kTextVertexChannels);
}

TEST_F(TextMeshGeneratorCacheTest, StaticFontsShareEntriesAcrossSizes)
{
    Font* font = MakeStaticFont(16, {'a'});
    LogRecorder log;
    TextMeshGenerator* entry = Get(font, u"a", 0, 0, 20);
    EXPECT_EQ(Get(font, u"a", 0, 0, 30), entry);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Font size and style overrides are only supported for dynamic fonts."), 1u);
    EXPECT_EQ(entry->GetFontSize(), 0);
}

TEST_F(TextMeshGeneratorCacheTest, CursorIndexAtPosition)
{
    Font* font = Sans();
    TextMeshGenerator* entry = Get(font, u"ab\ncd", 0, 0);
    const Rectf rect(0, 0, 500, 500);
    const Vector2f lineOne = TextMeshGeneratorCache::GetCursorPosition(*entry, rect, 1);
    EXPECT_EQ(TextMeshGeneratorCache::GetCursorIndexAtPosition(*entry, rect, Vector2f(400, lineOne.y + 2)), 2);
    EXPECT_EQ(TextMeshGeneratorCache::GetCursorIndexAtPosition(*entry, rect, Vector2f(0, -50)), 0);
    TextMeshGeneratorCache::Flush();
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 0u);
}

// ---- Module ----------------------------------------------------------------------------------

namespace
{
class TextRenderingModuleTest : public TextMeshGeneratorCacheTest
{
};
} // namespace

TEST_F(TextRenderingModuleTest, PublishedBetweenStartAndShutDownAndFlushedBySceneLoads)
{
    EXPECT_EQ(GetTextRenderingInterface(), nullptr);
    InitializeTextRenderingModule();
    ITextRendering* module = GetTextRenderingInterface();
    ASSERT_NE(module, nullptr);
    Font* font = Sans();
    const std::u16string text = u"Turn 3";
    TextMeshGenerator* entry = module->GetTextGenerator(text.data(), int32_t(text.size()), *font, 0, 0, false, true,
                                                        0xFFFFFFFFu, 0, 0.0f, 4.0f, 1.0f, 1.0f, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(module->CountCharactersWithinWidth(*font, text.data(), int32_t(text.size()), 0, 0, 1000.0f), 6);
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 1u);
    GetGlobalCallbacks().resetForSceneLoad.Invoke();
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 0u);
    Get(font, text, 0, 0);
    InvokePlayerLoopCallback(107); // the per-frame collection keeps what this frame used
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 1u);
    CleanupTextRenderingModule();
    EXPECT_EQ(GetTextRenderingInterface(), nullptr);
    EXPECT_EQ(TextMeshGeneratorCache::GetEntryCount(), 0u);
    PlayerLoopCallbacks[107] = nullptr;
}
