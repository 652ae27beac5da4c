// The stored form of TextRendering::Font: the bytes of a small static font laid out by hand, their
// round trip, and reads through stored trees of older versions (the line-spacing, descent and grid
// conversions), with the grid counts of outside data bounded.
#include "Runtime/Text/Font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Text/Tests/TextTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

using namespace TextRendering;

namespace
{
class FontTransfer : public text_test::TextTest
{
protected:
    Font* SmallFont()
    {
        Font* font = MakeStaticFont(16, {'A', 'B'});
        font->SetName("Small");
        FontContents& c = font->GetContents();
        c.m_KerningValues[{uint16_t('A'), uint16_t('B')}] = -1.5f;
        c.m_FontNames = {"Small Face"};
        c.m_DefaultStyle = 2;
        return font;
    }

    static void AddNode(TypeTree& tree, const char* name, const char* type, int32_t size)
    {
        TypeTreeIterator node = tree.AddChildNode(tree.Root());
        tree.SetName(node, name);
        tree.SetTypeName(node, type);
        tree.GetNode(node).m_ByteSize = size;
    }
};

void Glyph(StoredBytes& g, int32_t index, float advance, float width)
{
    g.U32(uint32_t(index));
    g.F32(0.1f).F32(0.2f).F32(0.05f).F32(0.05f);    // uv
    g.F32(0).F32(16 * 0.8f).F32(width).F32(-16.0f); // vert
    g.F32(advance).Bool(false).Align();             // 44 bytes
}
} // namespace

TEST_F(FontTransfer, SmallStaticFontHasTheStoredLayoutAndRoundTrips)
{
    Font* font = SmallFont();
    StoredBytes g;
    g.Str("Small");
    g.F32(16.0f).Ref().F32(16.0f).Ref().Align(); // line spacing, material, size, texture
    g.I32(0).F32(1.0f).I32(0).I32(1).I32(0);     // offset, tracking, spacing, padding, case
    g.I32(2);
    Glyph(g, 'A', 6.5f, 6.5f);
    Glyph(g, 'B', 6.6f, 6.6f);
    g.I32(1).U8('A').U8(0).U8('B').U8(0).F32(-1.5f); // kerning
    g.F32(0.1f).Align();                             // pixel scale
    g.I32(0).Align();                                // no font data
    g.F32(16 * 0.8f).F32(-16 * 0.2f).U32(2);         // ascent, descent, default style
    g.I32(1).Str("Small Face");
    g.I32(0).Align(); // fallbacks
    g.I32(0);         // rendering mode
    const std::vector<uint8_t> written = WriteBytes(*font);
    EXPECT_EQ(FirstDifference(written, g.bytes), -1);

    Font* copy = MakeStaticFont(10, {});
    ASSERT_TRUE(ReadBytes(*copy, written, false));
    EXPECT_EQ(FirstDifference(WriteBytes(*copy), written), -1);
    copy->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_FLOAT_EQ(copy->GetGlyphAdvance('B', 0, 0, 1.0f), 6.6f);
}

TEST_F(FontTransfer, OlderVersionsConvertLineSpacingDescentAndGrid)
{
    Font* font = SmallFont();
    const std::vector<uint8_t> bytes = WriteBytes(*font);
    struct Case
    {
        int16_t version;
        float lineSpacing;
        float descent;
    };
    for (const Case& c : {Case{5, 16.0f, -3.2f}, Case{4, 16.0f, 12.8f - 16.0f}, Case{1, 17.0f, 12.8f - 16.0f}})
    {
        SCOPED_TRACE(c.version);
        TypeTree tree = TreeOf(*font);
        tree.GetNode(tree.Root()).m_Version = c.version;
        Font* copy = MakeStaticFont(10, {});
        ASSERT_TRUE(ReadThroughTree(*copy, tree, bytes));
        EXPECT_FLOAT_EQ(copy->GetLineSpacing(), c.lineSpacing);
        EXPECT_NEAR(copy->GetContents().m_Descent, c.descent, 1e-5f);
        EXPECT_EQ(copy->GetContents().m_CharacterRects.size(), 2u);
    }
}

TEST_F(FontTransfer, LegacyGridFontsBecomeCellsAndBadGridsNone)
{
    struct Case
    {
        int32_t columns, rows;
        size_t cells;
        bool error;
    };
    for (const Case& c : {Case{16, 16, 256, false}, Case{0, 16, 0, true}, Case{-3, 2, 0, true},
                          Case{70000, 70000, 0, true}, Case{4, 2, 8, false}})
    {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        Font* font = SmallFont();
        std::vector<uint8_t> bytes = WriteBytes(*font);
        TypeTree tree = TreeOf(*font);
        tree.GetNode(tree.Root()).m_Version = 3;
        AddNode(tree, "m_FontCountX", "int", 4);
        AddNode(tree, "m_FontCountY", "int", 4);
        AddNode(tree, "m_GridFont", "bool", 1);
        StoredBytes grid;
        grid.I32(c.columns).I32(c.rows).Bool(true);
        bytes.insert(bytes.end(), grid.bytes.begin(), grid.bytes.end());
        Font* copy = MakeStaticFont(10, {});
        LogRecorder log;
        ASSERT_TRUE(ReadThroughTree(*copy, tree, bytes));
        EXPECT_EQ(log.Count(kLogTypeError, "invalid character grid"), c.error ? 1u : 0u);
        if (c.error)
            continue;
        const FontContents& contents = copy->GetContents();
        ASSERT_EQ(contents.m_CharacterRects.size(), c.cells);
        EXPECT_FLOAT_EQ(contents.m_PixelScale, -float(c.columns));
        const CharacterInfo& last = contents.m_CharacterRects.back();
        EXPECT_EQ(last.index, int32_t(c.cells) - 1);
        EXPECT_FLOAT_EQ(last.uv.width, 1.0f / float(c.columns));
        EXPECT_FLOAT_EQ(last.uv.y, 1.0f - float(c.rows - 1) / float(c.rows) - 1.0f / float(c.rows));
    }
}

TEST_F(FontTransfer, StoredFontSizesOutsideIntRangeReadAsZero)
{
    Font* font = SmallFont();
    std::vector<uint8_t> bytes = WriteBytes(*font);
    // m_FontSize follows the name (4 + 5 bytes, aligned to 12), the line spacing and the material.
    const size_t at = 12 + 4 + 12;
    for (float stored : {3.0e9f, -3.0e9f, std::numeric_limits<float>::quiet_NaN(), 24.9f})
    {
        std::memcpy(&bytes[at], &stored, 4);
        Font* copy = MakeStaticFont(10, {});
        ASSERT_TRUE(ReadBytes(*copy, bytes, false));
        EXPECT_EQ(copy->GetFontSize(), stored == 24.9f ? 24 : 0) << stored;
    }
}
