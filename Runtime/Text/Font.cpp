#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
namespace
{
FontTextureRebuiltHandler* s_RebuiltHandler = nullptr;
TextMeshRefresher* s_TextMeshRefresher = nullptr;
BuiltinFontLookup* s_BuiltinFontLookup = nullptr;
FontTextureCPUQuery* s_CPUQuery = nullptr;

// A stored size outside int range (or not a number) reads as 0, never as an undefined cast.
int32_t StoredFontSizeToInt(float stored)
{
    if (!std::isfinite(stored) || stored >= 2147483648.0f || stored < -2147483648.0f)
        return 0;
    return static_cast<int32_t>(stored);
}

// A character's glyph code: its code less the stored ASCII start offset. The offset comes from the
// stored font, so the difference wraps (two's complement) instead of overflowing: an offset far
// from every character gives codes no glyph has, and the character is simply missing.
int32_t GlyphCodeOf(int32_t character, int32_t asciiStartOffset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(character) - static_cast<uint32_t>(asciiStartOffset));
}
} // namespace

int32_t SaturatingInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

IMPLEMENT_OBJECT_CLASS_FULL(Font, 128, "TextRendering", false, &InitializeFontLibrary, nullptr, &CleanupFontLibrary)

bool GlyphKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return static_cast<uint32_t>(a.index) < static_cast<uint32_t>(b.index);
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style < b.style;
    return a.scale < b.scale;
}

bool InsertGlyphSorted(dynamic_array<CharacterInfo>& glyphs, const CharacterInfo& info, bool replace)
{
    CharacterInfo* at = std::lower_bound(glyphs.begin(), glyphs.end(), info, &GlyphKeyLess);
    if (at != glyphs.end() && !GlyphKeyLess(info, *at))
    {
        if (replace)
            *at = info;
        return false;
    }
    const size_t index = size_t(at - glyphs.begin());
    glyphs.push_back(info);
    CharacterInfo* data = glyphs.data();
    std::memmove(data + index + 1, data + index, (glyphs.size() - 1 - index) * sizeof(CharacterInfo));
    data[index] = info;
    return true;
}

// ---- Contents --------------------------------------------------------------------------------

FontContents::FontContents(MemLabelIdentifier label)
    : m_CharacterRects(label), m_GlyphIndex(label), m_FontData(label), m_Label(label)
{
    m_FreeAnchors.push_back({0, 0});
    m_FaceCache =
        new (LabeledNew(sizeof(FontFaceCache), kMemFont, alignof(FontFaceCache), __FILE__, __LINE__)) FontFaceCache();
}

FontContents::~FontContents()
{
    m_FaceCache->~FontFaceCache();
    LabeledDelete(m_FaceCache, kMemFont);
}

// ---- Object ----------------------------------------------------------------------------------

Font::Font(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Contents =
        new (LabeledNew(sizeof(FontContents), label, alignof(FontContents), __FILE__, __LINE__)) FontContents(label);
    m_Contents->m_Owner = this;
}

Font::~Font()
{
    const MemLabelIdentifier label = m_Contents->m_Label;
    m_Contents->~FontContents();
    LabeledDelete(m_Contents, label);
}

void Font::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Contents->m_Tracking = 1.0f;
    m_Contents->m_AsciiStartOffset = 0;
    m_Contents->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

template<class TransferFunction>
void Font::TransferLegacyGrid(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t columns = 0, rows = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    transfer.Transfer(columns, "m_FontCountX");
    transfer.Transfer(rows, "m_FontCountY");
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    // Stored counts are outside data: a grid that divides by zero or would make millions of
    // cells is refused as a whole.
    if (columns <= 0 || rows <= 0 || int64_t(columns) * int64_t(rows) > 65536)
    {
        LogErrorMessage(FormatString("Font '%s' has an invalid character grid (%d x %d); it has no characters.",
                                     GetName(), columns, rows));
        return;
    }
    FontContents& c = *m_Contents;
    c.m_PixelScale = -static_cast<float>(columns);
    const int32_t cells = columns * rows;
    c.m_CharacterRects.clear();
    for (int32_t i = 0; i < cells; ++i)
    {
        CharacterInfo info;
        info.index = i;
        const int16_t column = static_cast<int16_t>(i % columns);
        const int16_t row = static_cast<int16_t>(i / columns);
        info.uv.x = float(column) / float(columns);
        info.uv.y = 1.0f - float(row) / float(rows) - 1.0f / float(rows);
        info.uv.width = 1.0f / float(columns);
        info.uv.height = 1.0f / float(rows);
        info.vert = Rectf(0, 0, 1, -1);
        info.advance = 1.0f;
        for (const std::pair<int32_t, float>& kerning : perCharacterKerning)
            if (GlyphCodeOf(kerning.first, c.m_AsciiStartOffset) == i)
                info.advance = kerning.second;
        c.m_CharacterRects.push_back(info);
    }
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    FontContents& c = *m_Contents;
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    float storedSize = static_cast<float>(m_FontSize);
    transfer.Transfer(storedSize, "m_FontSize");
    if constexpr (TransferFunction::IsReading())
        m_FontSize = StoredFontSizeToInt(storedSize);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Align();
    transfer.Transfer(c.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(c.m_Tracking, "m_Tracking");
    transfer.Transfer(c.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(c.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(c.m_ConvertCase, "m_ConvertCase");
    if (c.m_ConvertCase == kFontConvertCaseDynamic)
    {
        // The glyphs of a dynamic font are made at run time: nothing is stored, nothing kept.
        dynamic_array<CharacterInfo> none(kMemTempAlloc);
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(c.m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(c.m_KerningValues, "m_KerningValues");
    transfer.Transfer(c.m_PixelScale, "m_PixelScale");
    transfer.Align();
    transfer.Transfer(c.m_FontData, "m_FontData");
    transfer.Align();
    transfer.Transfer(c.m_Ascent, "m_Ascent");
    transfer.Transfer(c.m_Descent, "m_Descent");
    transfer.Transfer(c.m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(c.m_FontNames, "m_FontNames");
    transfer.Transfer(c.m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Transfer(c.m_FontRenderingMode, "m_FontRenderingMode");

    if (transfer.IsVersionSmallerOrEqual(3))
        TransferLegacyGrid(transfer);
    if (transfer.IsVersionSmallerOrEqual(4))
        c.m_Descent = c.m_Ascent - m_LineSpacing;
    if (transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;
}

IMPLEMENT_OBJECT_SERIALIZE(Font)

// ---- Material and texture --------------------------------------------------------------------

int32_t Font::GetMaterial() const
{
    return m_DefaultMaterial.GetInstanceID();
}

Texture* Font::GetGlyphTextureObject() const
{
    if (Texture* texture = m_Texture.Resolve())
        return texture;
    Material* material = m_DefaultMaterial.Resolve();
    if (material == nullptr)
        return nullptr;
    Object* main = material->GetTexture(FastPropertyName("_MainTex"));
    return main != nullptr && main->IsDerivedFrom<Texture>() ? static_cast<Texture*>(main) : nullptr;
}

int32_t Font::GetGlyphTexture() const
{
    Texture* texture = GetGlyphTextureObject();
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

// ---- Lookup ----------------------------------------------------------------------------------

int32_t Font::CharacterToGlyphCode(int32_t character) const
{
    const FontContents& c = *m_Contents;
    int32_t code = character;
    if (c.m_ConvertCase == 1)
    {
        uint8_t low = static_cast<uint8_t>(character & 0xFF);
        if (low >= 'a' && low <= 'z')
            low = static_cast<uint8_t>(low - 32);
        code = static_cast<int8_t>(low);
    }
    else if (c.m_ConvertCase == 2)
    {
        uint8_t low = static_cast<uint8_t>(character & 0xFF);
        if (low >= 'A' && low <= 'Z')
            low = static_cast<uint8_t>(low + 32);
        code = static_cast<int8_t>(low);
    }
    return GlyphCodeOf(code, c.m_AsciiStartOffset);
}

void Font::MakeKey(int32_t, int32_t& size, int32_t& style, int32_t* inOutFlags) const
{
    if (size == 0)
        size = m_FontSize;
    if (size > kFontMaxSize)
        size = kFontMaxSize;
    if (!IsDynamic())
    {
        if (size != m_FontSize)
        {
            size = m_FontSize;
            if (inOutFlags != nullptr)
                *inOutFlags |= kFontSizeNotSupported;
        }
        if (style != 0)
        {
            style = 0;
            if (inOutFlags != nullptr)
                *inOutFlags |= kFontStyleNotSupported;
        }
    }
}

const CharacterInfo* Font::FindGlyph(int32_t glyphCode, int32_t size, int32_t style, float scale) const
{
    CharacterInfo key;
    key.index = glyphCode;
    key.size = size;
    key.style = style;
    key.scale = scale;
    const dynamic_array<CharacterInfo>& index = m_Contents->m_GlyphIndex;
    const CharacterInfo* found = std::lower_bound(index.begin(), index.end(), key, &GlyphKeyLess);
    if (found == index.end() || GlyphKeyLess(key, *found))
        return nullptr;
    return found;
}

bool Font::HasCharacter(int32_t character, int32_t size, int32_t style)
{
    if (IsDynamic())
        return character > 31;
    return TouchCachedGlyph(character, size, style, 1.0f);
}

bool Font::LookupGlyph(int32_t character, int32_t size, int32_t style, float scale, Rectf* outVert, Rectf* outUV,
                       bool* outFlipped, int32_t* inOutFlags) const
{
    MakeKey(character, size, style, inOutFlags);
    const CharacterInfo* glyph = FindGlyph(CharacterToGlyphCode(character), size, style, scale);
    *outVert = glyph != nullptr ? glyph->vert : Rectf(0, 0, 0, 0);
    *outUV = glyph != nullptr ? glyph->uv : Rectf(0, 0, 0, 0);
    *outFlipped = glyph != nullptr && glyph->flipped;
    return glyph != nullptr;
}

bool Font::TouchCachedGlyph(int32_t character, int32_t size, int32_t style, float scale, int32_t* inOutFlags)
{
    MakeKey(character, size, style, inOutFlags);
    CharacterInfo* glyph = const_cast<CharacterInfo*>(FindGlyph(CharacterToGlyphCode(character), size, style, scale));
    if (glyph == nullptr)
        return false;
    glyph->lastUsedFrame = GetGameClock().GetFrameCount();
    return true;
}

float Font::GetGlyphAdvance(int32_t character, int32_t size, int32_t style, float scale, int32_t* inOutFlags) const
{
    MakeKey(character, size, style, inOutFlags);
    const CharacterInfo* glyph = FindGlyph(CharacterToGlyphCode(character), size, style, scale);
    return glyph != nullptr ? glyph->advance * m_Contents->m_Tracking : 0.0f;
}

int32_t Font::CountCharactersWithinWidth(const char16_t* text, int32_t length, int32_t size, int32_t style, float width)
{
    CacheGlyphsForText(text, length, size, style, nullptr, 1.0f);
    float sum = 0.0f;
    for (int32_t i = 0; i < length; ++i)
    {
        const float advance = GetGlyphAdvance(text[i], size, style, 1.0f);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return length;
}

void Font::RebuildGlyphIndex()
{
    FontContents& c = *m_Contents;
    c.m_GlyphIndex.clear();
    for (size_t i = 0; i < c.m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = c.m_CharacterRects[i];
        if (record.index == -1)
            record.index = static_cast<int32_t>(i);
        if (record.size == 0)
            record.size = m_FontSize;
        InsertGlyphSorted(c.m_GlyphIndex, record); // an equal key keeps the first record
    }
}

// ---- Load ------------------------------------------------------------------------------------

void Font::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    FontContents& c = *m_Contents;
    if (c.m_PixelScale < 0.0f)
    {
        Texture* texture = GetGlyphTextureObject();
        const int32_t dataWidth = texture != nullptr ? texture->GetDataWidth() : 0;
        float scale = (texture != nullptr && dataWidth != 0) ? -c.m_PixelScale / float(dataWidth) : 1.0f;
        if (scale == 0.0f || !std::isfinite(scale))
            scale = 1.0f;
        c.m_PixelScale = scale;
        for (CharacterInfo& record : c.m_CharacterRects)
        {
            record.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
            record.advance /= scale;
        }
        m_LineSpacing /= scale;
    }
    RebuildGlyphIndex();
    if (IsDynamic())
    {
        if (c.m_FontNames.empty())
        {
            LogErrorMessage("Font does not contain font names!");
            c.m_FontNames.push_back("Arial");
        }
        OpenFaces();
        RebuildGlyphTexture();
        if (mode == 0 || (mode & 1) != 0)
            RaiseFontTextureRebuilt(*this);
    }
    if ((mode & 1) == 0)
        RefreshTextMeshes();
}

// ---- Notifications ---------------------------------------------------------------------------

void RefreshTextMeshes()
{
    TextMeshGeneratorCache::Flush();
    if (s_TextMeshRefresher != nullptr)
        s_TextMeshRefresher();
}

void RaiseFontTextureRebuilt(Font& font)
{
    if (s_RebuiltHandler != nullptr)
        s_RebuiltHandler(font);
}

void RebuildAllFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Font>(), fonts, false);
    for (Object* object : fonts)
        static_cast<Font*>(object)->RebuildGlyphTexture();
    RefreshTextMeshes();
}

void SetFontTextureRebuiltHandler(FontTextureRebuiltHandler* handler)
{
    s_RebuiltHandler = handler;
}

void SetTextMeshRefresher(TextMeshRefresher* refresher)
{
    s_TextMeshRefresher = refresher;
}

Font* GetBuiltinFont()
{
    if (s_BuiltinFontLookup != nullptr)
        return s_BuiltinFontLookup();
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    if (resources == nullptr || !resources->IsReady())
        return nullptr;
    Object* font = resources->GetResource(TypeOf<Font>(), "Arial.ttf");
    return font != nullptr && font->IsDerivedFrom<Font>() ? static_cast<Font*>(font) : nullptr;
}

void SetBuiltinFontLookup(BuiltinFontLookup* lookup)
{
    s_BuiltinFontLookup = lookup;
}

bool FontTextureUpdatesOnCPU()
{
    return s_CPUQuery != nullptr && s_CPUQuery();
}

void SetFontTextureCPUQuery(FontTextureCPUQuery* query)
{
    s_CPUQuery = query;
}
} // namespace TextRendering
