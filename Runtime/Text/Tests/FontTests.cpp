#include "Runtime/Text/Font.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Text/Tests/TextTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/LogRecorder.h"

using namespace TextRendering;
using text_test::LiberationSansFile;
using text_test::TextTest;

namespace
{
class FontLookup : public TextTest
{
};

int s_Rebuilt = 0;
void CountRebuilt(Font&)
{
    ++s_Rebuilt;
}
} // namespace

TEST_F(FontLookup, DynamicFontsHaveEveryPrintableCharacter)
{
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false));
    struct Case
    {
        int32_t character;
        bool has;
    };
    for (const Case& c :
         {Case{65, true}, Case{200, true}, Case{0x4E2D, true}, Case{32, true}, Case{9, false}, Case{10, false}})
        EXPECT_EQ(font->HasCharacter(c.character, 0, 0), c.has) << c.character;
}

TEST_F(FontLookup, StaticFontsFoldCaseAndNarrowSizeAndStyle)
{
    Font* upper = MakeStaticFont(16, {65, 66}, 1);
    Rectf vert, uv;
    bool flipped;
    EXPECT_TRUE(upper->LookupGlyph(97, 0, 0, 1.0f, &vert, &uv, &flipped));
    EXPECT_FLOAT_EQ(vert.width, 6.5f); // 'A''s glyph
    EXPECT_EQ(upper->CharacterToGlyphCode(0xE9), -23);
    upper->GetContents().m_AsciiStartOffset = 32;
    EXPECT_EQ(upper->CharacterToGlyphCode(0xE9), -23 - 32);

    Font* font = MakeStaticFont(16, {65});
    struct Case
    {
        int32_t size, style, flags;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{16, 0, 0}, Case{14, 0, 1}, Case{0, 1, 2}, Case{30, 3, 3}})
    {
        int32_t flags = 0;
        EXPECT_TRUE(font->LookupGlyph(65, c.size, c.style, 1.0f, &vert, &uv, &flipped, &flags));
        EXPECT_EQ(flags, c.flags) << c.size << " " << c.style;
        EXPECT_FLOAT_EQ(font->GetGlyphAdvance(65, c.size, c.style, 1.0f), 6.5f);
    }
    EXPECT_FALSE(font->LookupGlyph(66, 0, 0, 1.0f, &vert, &uv, &flipped));
    EXPECT_EQ(vert.width, 0.0f);
    EXPECT_EQ(font->GetGlyphAdvance(66, 0, 0, 1.0f), 0.0f);
}

// The ASCII start offset is stored data: one far from every character (near either end of the int
// range) must give codes no glyph has, never a signed overflow, while an in-range offset still
// maps characters onto their glyphs.
TEST_F(FontLookup, StoredStartOffsetsFarFromEveryCharacterLeaveTheGlyphMissing)
{
    Font* font = MakeStaticFont(16, {65});
    Rectf vert, uv;
    bool flipped;
    struct Case
    {
        int32_t offset, character;
        bool found;
    };
    for (const Case& c :
         {Case{std::numeric_limits<int32_t>::min(), 65, false},
          Case{std::numeric_limits<int32_t>::min() + 1, 0x10FFFF, false},
          Case{std::numeric_limits<int32_t>::max(), -2, false}, Case{std::numeric_limits<int32_t>::max(), 65, false},
          Case{32, 97, true}, Case{0, 65, true}, Case{-1, 64, true}})
    {
        font->GetContents().m_AsciiStartOffset = c.offset;
        const int32_t expected =
            static_cast<int32_t>(static_cast<uint32_t>(c.character) - static_cast<uint32_t>(c.offset));
        EXPECT_EQ(font->CharacterToGlyphCode(c.character), expected) << c.offset << " " << c.character;
        EXPECT_EQ(font->LookupGlyph(c.character, 0, 0, 1.0f, &vert, &uv, &flipped), c.found)
            << c.offset << " " << c.character;
    }
}

TEST_F(FontLookup, LoadIndexesRecordsByPositionAndFontSize)
{
    Font* font = MakeStaticFont(16, {65});
    FontContents& c = font->GetContents();
    c.m_CharacterRects.resize_initialized(8, CharacterInfo());
    c.m_CharacterRects[7].advance = 3.0f;
    font->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_FLOAT_EQ(font->GetGlyphAdvance(7, 0, 0, 1.0f), 3.0f);
    EXPECT_EQ(c.m_CharacterRects[7].size, 16);
}

TEST_F(FontLookup, LegacyGridScaleComesFromTheTextureWidth)
{
    Texture2D* texture = CreateTexture2DObject(kAwakeFromLoadDefault, kMemBaseObject);
    made.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(256, 256, 1, 0, 1, 1, 0));
    Font* font = MakeStaticFont(16, {});
    FontContents& c = font->GetContents();
    font->SetTexture(texture->GetInstanceID());
    font->SetLineSpacing(1.0f);
    c.m_PixelScale = -16.0f;
    CharacterInfo cell;
    cell.index = 0;
    cell.vert = Rectf(0, 0, 1, -1);
    cell.advance = 0.5f;
    c.m_CharacterRects.push_back(cell);
    font->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_FLOAT_EQ(c.m_PixelScale, 16.0f / 256.0f);
    EXPECT_FLOAT_EQ(c.m_CharacterRects[0].vert.width, 16.0f);
    EXPECT_FLOAT_EQ(c.m_CharacterRects[0].vert.height, -16.0f);
    EXPECT_FLOAT_EQ(c.m_CharacterRects[0].advance, 8.0f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 16.0f);
}

TEST_F(FontLookup, DynamicFontWithoutNamesLogsAndLooksForArial)
{
    LogRecorder log;
    Font* font = MakeDynamicFont(16, "");
    EXPECT_EQ(log.Count(kLogTypeError, "Font does not contain font names!"), 1u);
    ASSERT_EQ(font->GetContents().m_FontNames.size(), 1u);
    EXPECT_EQ(font->GetContents().m_FontNames[0], "Arial");
}

TEST_F(FontLookup, SizesAbove500UseTheCappedGlyph)
{
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false));
    const char16_t text[] = u"A";
    ASSERT_TRUE(font->CacheGlyphsForText(text, 1, 800, 0, nullptr, 1.0f));
    EXPECT_NE(font->FindGlyph('A', 500, 0, 1.0f), nullptr);
    EXPECT_GT(font->GetGlyphAdvance('A', 800, 0, 1.0f), 100.0f);
    EXPECT_EQ(font->GetGlyphAdvance('A', 800, 0, 1.0f), font->GetGlyphAdvance('A', 500, 0, 1.0f));
}

TEST_F(FontLookup, CountCharactersWithinWidth)
{
    Font* font = MakeStaticFont(16, {50, 10, 20});
    font->GetContents().m_CharacterRects[1].advance = 0.0f;
    font->AwakeAfterLoad(kAwakeFromLoadDefault);
    struct Case
    {
        std::u16string text;
        float width;
        int32_t expected;
    };
    const Case cases[] = {
        {u"\x32\x14", 0.0f, 0},     // first advance 5 crosses width 0
        {u"\x32\x0A\x14", 100, -1}, // a character with advance 0
        {u"\x32\x14\x14", 100, 3},  // everything fits
        {u"\x32\x14\x14", 8, 2},    // 5 + 2 + 2 crosses 8 at position 2
    };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(
            font->CountCharactersWithinWidth(cases[i].text.data(), int32_t(cases[i].text.size()), 0, 0, cases[i].width),
            cases[i].expected)
            << i;

    Font* dynamic = MakeDynamicFont(16, LiberationSansFile(false, false));
    const std::u16string lineFeed = u"ab\ncd";
    EXPECT_EQ(dynamic->CountCharactersWithinWidth(lineFeed.data(), int32_t(lineFeed.size()), 0, 0, 1000.0f), -1);
}

// ---- Glyph texture ---------------------------------------------------------------------------

class FontGlyphTexture : public TextTest
{
};

TEST_F(FontGlyphTexture, BlockSizeFollowsTheFontSize)
{
    struct Case
    {
        int32_t size;
        uint32_t block;
    };
    for (const Case& c : {Case{16, 128}, Case{40, 256}, Case{8, 64}})
    {
        Font* font = MakeDynamicFont(c.size, LiberationSansFile(false, false));
        EXPECT_EQ(font->GetContents().m_BlockSize, c.block) << c.size;
        EXPECT_EQ(font->GetContents().m_TexWidth, 256u);
    }
}

TEST_F(FontGlyphTexture, EnlargingAlternatesTheSides)
{
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false));
    FontContents& c = font->GetContents();
    const std::pair<uint32_t, uint32_t> expected[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}};
    for (const auto& size : expected)
    {
        font->EnlargeGlyphTexture(16);
        EXPECT_EQ(c.m_TexWidth, size.first);
        EXPECT_EQ(c.m_TexHeight, size.second);
    }
}

TEST_F(FontGlyphTexture, WideGlyphsAreStoredTurnedAndSpacesTakeTheirPadding)
{
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false));
    FontContents& c = font->GetContents();
    device.subUploads.clear();
    const std::u16string text = u"\u2014l \t\n";
    ASSERT_TRUE(font->CacheGlyphsForText(text.data(), int32_t(text.size()), 0, 0, nullptr, 1.0f));
    const CharacterInfo* dash = font->FindGlyph(0x2014, 16, 0, 1.0f);
    const CharacterInfo* ell = font->FindGlyph('l', 16, 0, 1.0f);
    const CharacterInfo* space = font->FindGlyph(' ', 16, 0, 1.0f);
    ASSERT_TRUE(dash && ell && space);
    EXPECT_TRUE(dash->flipped);
    EXPECT_FALSE(ell->flipped);
    EXPECT_EQ(font->FindGlyph('\t', 16, 0, 1.0f), nullptr);
    EXPECT_EQ(font->FindGlyph('\n', 16, 0, 1.0f), nullptr);
    EXPECT_EQ(c.m_CharacterRects.size(), 3u);
    // The turned dash is taller than wide in the texture; its uploaded image too.
    ASSERT_EQ(device.subUploads.size(), 2u); // the space has no pixels
    const auto& turned =
        device.subUploads[0].width > device.subUploads[0].height ? device.subUploads[1] : device.subUploads[0];
    EXPECT_LT(turned.width, turned.height);
    EXPECT_EQ(turned.format, 1);
    bool sawSpaceRect = false;
    for (const PackRect& r : c.m_UsedRects)
        sawSpaceRect |= r.width == 2 * c.m_CharacterPadding + c.m_CharacterSpacing && r.height == r.width;
    EXPECT_TRUE(sawSpaceRect);
    EXPECT_GT(space->advance, 0.0f);
}

TEST_F(FontGlyphTexture, SharedGlyphsPackOnceAndSurviveARebuildInTheSameFrame)
{
    Font* font = MakeDynamicFont(40, LiberationSansFile(false, false));
    FontContents& c = font->GetContents();
    s_Rebuilt = 0;
    SetFontTextureRebuiltHandler(&CountRebuilt);
    const std::u16string first = u"Hello";
    const std::u16string second = u"Help";
    ASSERT_TRUE(font->CacheGlyphsForText(first.data(), 5, 0, 0, nullptr, 1.0f));
    const size_t afterFirst = c.m_CharacterRects.size();
    ASSERT_TRUE(font->CacheGlyphsForText(second.data(), 4, 0, 0, nullptr, 1.0f));
    EXPECT_EQ(c.m_CharacterRects.size(), afterFirst + 1); // only 'p' is new
    EXPECT_EQ(s_Rebuilt, 0);

    // Many large glyphs force a rebuild; the first text's glyphs of this frame come back.
    std::u16string many;
    for (char16_t ch = u'A'; ch <= u'Z'; ++ch)
        many.push_back(ch);
    ASSERT_TRUE(font->CacheGlyphsForText(many.data(), int32_t(many.size()), 120, 0, nullptr, 1.0f));
    EXPECT_EQ(s_Rebuilt, 1);
    for (char16_t ch : first)
        EXPECT_NE(font->FindGlyph(ch, 40, 0, 1.0f), nullptr) << char(ch);
    EXPECT_GT(c.m_TexWidth * c.m_TexHeight, 256u * 256u);

    // Glyphs of an older frame are not carried over a rebuild.
    clock.frame = 2;
    std::u16string others;
    for (char16_t ch = u'a'; ch <= u'z'; ++ch)
        others.push_back(ch);
    ASSERT_TRUE(font->CacheGlyphsForText(others.data(), int32_t(others.size()), 200, 0, nullptr, 1.0f));
    EXPECT_EQ(font->FindGlyph('H', 40, 0, 1.0f), nullptr);
    EXPECT_EQ(s_Rebuilt, 2);
    SetFontTextureRebuiltHandler(nullptr);
}

TEST_F(FontGlyphTexture, AtTheSizeLimitEachFailingCallLogsOnce)
{
    const int32_t saved = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 256;
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false));
    std::u16string many;
    for (char16_t ch = u'A'; ch <= u'Z'; ++ch)
        many.push_back(ch);
    LogRecorder log;
    EXPECT_FALSE(font->CacheGlyphsForText(many.data(), int32_t(many.size()), 200, 0, nullptr, 1.0f));
    EXPECT_EQ(log.Count(kLogTypeError, "all the needed characters do not fit onto a single texture (max size 256)"),
              1u);
    EXPECT_FALSE(font->CacheGlyphsForText(many.data(), int32_t(many.size()), 200, 0, nullptr, 1.0f));
    EXPECT_EQ(log.Count(kLogTypeError, "do not fit"), 2u);
    EXPECT_LE(font->GetContents().m_TexWidth, 256u);
    GetGraphicsCaps().maxTextureSize = saved;
}

namespace
{
bool AnswerYes()
{
    return true;
}
} // namespace

TEST_F(FontGlyphTexture, CpuPathWritesIntoTheTextureImage)
{
    SetFontTextureCPUQuery(&AnswerYes);
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false));
    device.subUploads.clear();
    const std::u16string text = u"W";
    ASSERT_TRUE(font->CacheGlyphsForText(text.data(), 1, 0, 0, nullptr, 1.0f));
    EXPECT_TRUE(device.subUploads.empty());
    Texture2D* texture = static_cast<Texture2D*>(font->GetGlyphTextureObject());
    ImageReference image;
    ASSERT_TRUE(texture->GetWriteImageReference(&image, 0, 0));
    int32_t lit = 0;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            lit += image.GetRowPtr(y)[x] != 0;
    EXPECT_GT(lit, 20);
}

// ---- Faces -----------------------------------------------------------------------------------

class FontFaces : public TextTest
{
};

TEST_F(FontFaces, StyleWordsInNamesResolveToTheStyledSystemFace)
{
    Font* font = MakeDynamicFont(16, "", {"Liberation Sans"});
    FontContents& c = font->GetContents();
    struct Case
    {
        const char* name;
        int32_t style;
        bool bold, italic;
    };
    for (const Case& k : {Case{"Liberation Sans Bold", 0, true, false},
                          Case{"Liberation Sans Bold Italic", 0, true, true}, Case{"Liberation Sans", 2, false, true}})
    {
        FT_FaceRec_* face = FindFaceForCharacter(*c.m_FaceCache, {k.name}, {}, k.style, 'A');
        ASSERT_NE(face, nullptr) << k.name;
        const int32_t derived = (k.bold ? 1 : 0) | (k.italic ? 2 : 0);
        const SystemFontFile* file = FindSystemFontFile(FontFaceKey("Liberation Sans", derived));
        ASSERT_NE(file, nullptr) << k.name;
        EXPECT_EQ(file->path, LiberationSansFile(k.bold, k.italic)) << k.name;
    }
}

TEST_F(FontFaces, UnknownFamiliesAreAskedOnce)
{
    Font* font = MakeDynamicFont(16, "", {"No Such Family"});
    FontContents& c = font->GetContents();
    const int32_t before = GetSystemFontQueryCount();
    EXPECT_EQ(OpenSystemFace(*c.m_FaceCache, FontFaceKey("Quellin Missing", 0)), nullptr);
    EXPECT_EQ(OpenSystemFace(*c.m_FaceCache, FontFaceKey("Quellin Missing", 0)), nullptr);
    EXPECT_EQ(GetSystemFontQueryCount(), before + 1);
}

TEST_F(FontFaces, EmbeddedBoldFaceServesRegularAndBoldRequests)
{
    Font* font = MakeDynamicFont(16, LiberationSansFile(true, false));
    FontContents& c = font->GetContents();
    bool present = false;
    EXPECT_NE(c.m_FaceCache->Find(FontFaceKey("Liberation Sans", 1), &present), nullptr);
    EXPECT_NE(c.m_FaceCache->Find(FontFaceKey("Liberation Sans", 0), &present), nullptr);
    EXPECT_EQ(c.m_FontNames.front(), "Liberation Sans");
    EXPECT_GT(c.m_Ascent, 10.0f);
    EXPECT_GT(font->GetLineSpacing(), 16.0f);
}

namespace
{
SystemFontInfo NoSystemFonts(const char*, bool, bool)
{
    return SystemFontInfo();
}
} // namespace

TEST_F(FontFaces, SyntheticStylesOnlyWhereTheFaceLacksThem)
{
    // Only the embedded faces: no installed bold or italic face may answer.
    SetSystemFontQuery(&NoSystemFonts);
    Font* regular = MakeDynamicFont(40, LiberationSansFile(false, false));
    Font* bold = MakeDynamicFont(40, LiberationSansFile(true, false));
    RasterizedGlyph plain, stretched, boldPlain, boldAsked;
    ASSERT_TRUE(RasterizeGlyph(*regular, 'H', 0, 0, 1.0f, plain));
    const int32_t plainWidth = plain.width;
    ASSERT_TRUE(RasterizeGlyph(*regular, 'H', 0, 1, 1.0f, stretched));
    EXPECT_GT(stretched.width, plainWidth + plainWidth / 8);
    ASSERT_TRUE(RasterizeGlyph(*bold, 'H', 0, 0, 1.0f, boldPlain));
    const int32_t boldWidth = boldPlain.width;
    ASSERT_TRUE(RasterizeGlyph(*bold, 'H', 0, 1, 1.0f, boldAsked));
    EXPECT_EQ(boldAsked.width, boldWidth);
    RasterizedGlyph sheared;
    ASSERT_TRUE(RasterizeGlyph(*regular, 'H', 0, 2, 1.0f, sheared));
    EXPECT_GT(sheared.width, plainWidth);
}

TEST_F(FontFaces, MonochromeRenderingGivesOnlyFullCoverage)
{
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false), {}, 2);
    RasterizedGlyph glyph;
    ASSERT_TRUE(RasterizeGlyph(*font, 'g', 0, 0, 1.0f, glyph));
    for (int32_t y = 0; y < glyph.rows; ++y)
        for (int32_t x = 0; x < glyph.width; ++x)
        {
            const uint8_t v = glyph.bitmap[y * glyph.pitch + x];
            ASSERT_TRUE(v == 0 || v == 255) << int(v);
        }
}

TEST_F(FontFaces, CorruptedEmbeddedDataFallsBackToSystemFaces)
{
    const std::string junk = testing::TempDir() + "/quellin-not-a-font.ttf";
    {
        std::ofstream out(junk, std::ios::binary);
        out << std::string(64, 'Z');
    }
    LogRecorder log;
    Font* font = MakeDynamicFont(16, junk, {"Liberation Sans"});
    EXPECT_EQ(log.Count(kLogTypeError, "Failed to load font from memory"), 1u);
    const std::u16string text = u"Ab";
    EXPECT_TRUE(font->CacheGlyphsForText(text.data(), 2, 0, 0, nullptr, 1.0f));
    EXPECT_GT(font->GetGlyphAdvance('A', 0, 0, 1.0f), 5.0f);
}

TEST_F(FontFaces, UnknownRenderingModeLogsAndRendersUnhinted)
{
    LogRecorder log;
    EXPECT_EQ(FontRenderingModeToLoadFlags(7), FontRenderingModeToLoadFlags(0));
    EXPECT_EQ(log.Count(kLogTypeError, "Unknown font rendering mode."), 1u);
    EXPECT_EQ(FontRenderingModeToLoadFlags(2), 0x20000);
    EXPECT_EQ(FontRenderingModeToLoadFlags(1), 0);
}

TEST_F(FontFaces, FallbackNamesEndWithThePlatformsTheDesktopsAndLastResort)
{
    const std::vector<std::string>& names = GetFallbackFontNames();
    size_t desktop = 0;
    while (ShellGetDesktopFallbackFontNames()[desktop] != nullptr)
        ++desktop;
    ASSERT_GT(desktop, 0u);
    ASSERT_EQ(names.size(), 9u + 15u + desktop + 1u);
    EXPECT_EQ(names.front(), "Arial");
    EXPECT_EQ(names[8], "Nirmala UI");
    EXPECT_EQ(names[9], std::string(GetPlatformFallbackFontNames()[0]));
    EXPECT_EQ(names[9 + 14], ".LastResort");
    EXPECT_EQ(names[9 + 15], ShellGetDesktopFallbackFontNames()[0]);
    EXPECT_EQ(names[9 + 15 + desktop - 1], ShellGetDesktopFallbackFontNames()[desktop - 1]);
    EXPECT_EQ(names.back(), "LastResort");
    EXPECT_EQ(GetPlatformFallbackFontNames()[15], nullptr);
    EXPECT_EQ(&GetFallbackFontNames(), &names);
}

namespace
{
// The Noto faces that scripts/install-deps installs, in a private configuration beside Liberation.
std::string s_NotoConfiguration;
SystemFontInfo NotoFontQuery(const char* family, bool bold, bool italic)
{
    return FindSystemFontInConfiguration(s_NotoConfiguration.c_str(), family, bold, italic);
}
} // namespace

// A font that lacks a script's characters draws them from the desktop's fallback faces: each of
// six scripts finds a face that has the character (before, only Latin, Greek and Cyrillic did).
TEST_F(FontFaces, TextInScriptsThePrimaryFontLacksFindsADesktopFallbackFace)
{
    const char* const kFolders[] = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
    if (!std::ifstream(std::string(kFolders[0]) + "/NotoSansDevanagari-Regular.ttf") ||
        !std::ifstream(std::string(kFolders[1]) + "/NotoSansCJK-Regular.ttc"))
        GTEST_SKIP() << "the Noto faces are not installed (scripts/install-deps installs them)";
    s_NotoConfiguration = testing::TempDir() + "noto-fonts-" + std::to_string(::getpid()) + ".conf";
    {
        std::ofstream out(s_NotoConfiguration);
        out << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << text_test::LiberationFolder() << "</dir>";
        for (const char* folder : kFolders)
            out << "<dir>" << folder << "</dir>";
        out << "<cachedir>" << testing::TempDir() << "noto-fonts-cache</cachedir></fontconfig>\n";
    }
    SetSystemFontQuery(&NotoFontQuery);
    ResetSystemFontMap();
    Font* font = MakeDynamicFont(16, "", {"Liberation Sans"});
    FontContents& c = font->GetContents();
    struct Case
    {
        const char* script;
        char32_t character;
        const char* familyStart; // of the face that draws it
    };
    const Case cases[] = {
        {"Latin", U'A', "Liberation Sans"},      {"Cyrillic", U'\u0416', "Liberation Sans"},
        {"Greek", U'\u03A9', "Liberation Sans"}, {"CJK", U'\u6F22', "Noto Sans CJK"},
        {"Arabic", U'\u0639', "Noto "},          {"Devanagari", U'\u0915', "Noto Sans Devanagari"},
        {"Hangul", U'\uD55C', "Noto Sans CJK"},  {"Thai", U'\u0E01', "Noto Sans Thai"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.script);
        FT_FaceRec_* face = FindFaceForCharacter(*c.m_FaceCache, {"Liberation Sans"}, {}, 0, int32_t(k.character));
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->family_name, nullptr);
        EXPECT_EQ(std::string(face->family_name).rfind(k.familyStart, 0), 0u) << face->family_name;
        EXPECT_NE(FT_Get_Char_Index(face, FT_ULong(k.character)), 0u);
    }
    std::remove(s_NotoConfiguration.c_str());
}

TEST_F(FontFaces, GlyphMetricsAreFreeTypesOwn)
{
    const std::vector<uint8_t> file = text_test::ReadFile(LiberationSansFile(false, false));
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, file.data(), FT_Long(file.size()), 0, &face), 0);
    for (int32_t size : {12, 16, 40})
    {
        Font* font = MakeDynamicFont(size, LiberationSansFile(false, false));
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
        for (char16_t c : std::u16string(u"AgW.\u00e9"))
        {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(int(c)));
            RasterizedGlyph glyph;
            ASSERT_TRUE(RasterizeGlyph(*font, c, 0, 0, 1.0f, glyph));
            ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING), 0);
            ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
            EXPECT_FLOAT_EQ(glyph.advance, std::floor(float(face->glyph->advance.x) / 64.0f + 0.5f));
            EXPECT_FLOAT_EQ(glyph.vert.x, float(face->glyph->bitmap_left));
            EXPECT_FLOAT_EQ(glyph.vert.y, float(face->glyph->bitmap_top));
            EXPECT_EQ(glyph.width, int32_t(face->glyph->bitmap.width));
            EXPECT_EQ(glyph.rows, int32_t(face->glyph->bitmap.rows));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(FontFaces, FreeTypeMemoryReturnsToItsStartWhenFacesAndLibrariesClose)
{
    const std::vector<uint8_t> file = text_test::ReadFile(LiberationSansFile(false, false));
    const int64_t before = GetFreeTypeBlockCount();
    Font* font = MakeDynamicFont(16, LiberationSansFile(false, false));
    const std::u16string text = u"Fleet \u00e9";
    ASSERT_TRUE(font->CacheGlyphsForText(text.data(), int32_t(text.size()), 24, 3, nullptr, 1.0f));
    EXPECT_GT(GetFreeTypeBlockCount(), before); // the faces, their sizes and glyph slots
    Destroy(font);
    float ascent, descent, lineSpacing;
    ASSERT_TRUE(MeasureFontFile(file.data(), file.size(), 16, ascent, descent, lineSpacing));
    EXPECT_EQ(GetFreeTypeBlockCount(), before);
}

namespace
{
Font* s_Refreshed = nullptr;
int s_Refreshes = 0;
// A text mesh that asks for glyphs again while it is refreshed, rebuilding the texture once more.
void RefreshAsksForMore()
{
    ++s_Refreshes;
    if (s_Refreshed == nullptr || s_Refreshes > 1)
        return;
    std::u16string more;
    for (char16_t ch = u'a'; ch <= u'z'; ++ch)
        more.push_back(ch);
    s_Refreshed->CacheGlyphsForText(more.data(), int32_t(more.size()), 500, 0, nullptr, 1.0f);
}
} // namespace

TEST_F(FontGlyphTexture, TextureRebuiltIsRaisedOncePerOutermostRebuild)
{
    Font* font = MakeDynamicFont(40, LiberationSansFile(false, false));
    s_Rebuilt = 0;
    s_Refreshes = 0;
    s_Refreshed = font;
    SetFontTextureRebuiltHandler(&CountRebuilt);
    SetTextMeshRefresher(&RefreshAsksForMore);
    std::u16string many;
    for (char16_t ch = u'A'; ch <= u'Z'; ++ch)
        many.push_back(ch);
    EXPECT_TRUE(font->CacheGlyphsForText(many.data(), int32_t(many.size()), 200, 0, nullptr, 1.0f));
    EXPECT_EQ(s_Refreshes, 2); // the outer rebuild's refresh, and the nested one's
    EXPECT_EQ(s_Rebuilt, 1);
    EXPECT_EQ(GetFontRebuildNesting(), 0);
    SetTextMeshRefresher(nullptr);
    SetFontTextureRebuiltHandler(nullptr);
    s_Refreshed = nullptr;
}
