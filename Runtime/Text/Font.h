#pragma once
// TextRendering::Font: the font asset. A static font is a bitmap font whose glyph rectangles were
// laid out offline in its texture; a dynamic font (m_ConvertCase -2) renders glyphs on demand
// through FreeType (FontFaces.h) and packs them into a single-channel texture it owns
// (FontGlyphTexture.cpp). Every text user asks the font for the glyphs of a text first, then looks
// each glyph up:
//
//     font->CacheGlyphsForText(units, count, size, style, &formatChanges, pixelScale);
//     Rectf vert, uv; bool flipped;
//     font->LookupGlyph(c, size, style, pixelScale, &vert, &uv, &flipped, &errorBits);
//     float advance = font->GetGlyphAdvance(c, size, style, pixelScale);
//
// Sizes are pixels (0 = the font's m_FontSize, capped at 500); styles are bit sets (bit 0 bold,
// bit 1 italic). When a dynamic font's texture is rebuilt every cached glyph goes and text users
// are told (RefreshTextMeshes, RaiseFontTextureRebuilt). Main thread only, no locks.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"

class Material;
class Texture;
class Texture2D;

namespace TextRendering
{
struct FormatChange;
class FontFaceCache;
class Font;

// One glyph: the element of the stored rectangles, of the packing order and of the glyph index.
struct CharacterInfo
{
    int32_t index = -1; // glyph code: character code minus m_AsciiStartOffset
    Rectf uv{0, 0, 0, 0};
    Rectf vert{0, 0, 0, 0}; // relative to the pen, pixels divided by scale
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false; // stored turned by 90 degrees in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A float of outside data (stored metrics, script settings) as an int32: truncated toward zero,
// clamped to the int range, 0 for NaN.
int32_t SaturatingInt(float value);

// Strict order on the glyph key (index as unsigned, size, style, scale).
bool GlyphKeyLess(const CharacterInfo& a, const CharacterInfo& b);
// Inserts `info` into a sorted array of glyphs unless an equal key is there (which `replace` then
// overwrites); true when inserted. The array grows by doubling and the tail moves in one block.
bool InsertGlyphSorted(dynamic_array<CharacterInfo>& glyphs, const CharacterInfo& info, bool replace = false);

typedef std::pair<uint16_t, uint16_t> KerningPairKey;
typedef std::map<KerningPairKey, float> KerningTable;

struct PackRect
{
    int32_t x, y, width, height;
};
struct PackPoint
{
    int32_t x, y;
};
struct PackPointLess
{
    bool operator()(const PackPoint& a, const PackPoint& b) const
    {
        const int32_t sa = a.x + a.y, sb = b.x + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    }
};

// Everything of a font but the four font-level fields; one per font, never shared.
struct FontContents
{
    explicit FontContents(MemLabelIdentifier label);
    ~FontContents();
    FontContents(const FontContents&) = delete;
    FontContents& operator=(const FontContents&) = delete;

    KerningTable m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> m_GlyphIndex; // sorted by GlyphKeyLess, unique
    Font* m_Owner = nullptr;
    dynamic_array<uint8_t> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;

    // Packer state (FontGlyphTexture.cpp).
    std::vector<PackRect> m_UsedRects;
    std::vector<PackPoint> m_FreeAnchors; // kept sorted by PackPointLess, unique
    size_t m_SearchPosition = 0;
    uint32_t m_TexWidth = 256;
    uint32_t m_TexHeight = 256;
    uint32_t m_BlockSize = 1;
    uint32_t m_BlockIndex = 0;

    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    FontFaceCache* m_FaceCache = nullptr;
    MemLabelIdentifier m_Label;
};

enum
{
    kFontConvertCaseDynamic = -2,
    kFontMaxSize = 500,
    // Flag-word bits a static font sets when it narrows a request.
    kFontSizeNotSupported = 1,
    kFontStyleNotSupported = 2,
};

class Font : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Font(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Font() override;

    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;

    // ---- Font-level fields --------------------------------------------------------------------
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    void SetMaterial(int32_t instanceID) { m_DefaultMaterial = PPtr<Material>(instanceID); }
    void SetTexture(int32_t instanceID) { m_Texture = PPtr<Texture>(instanceID); }
    FontContents& GetContents() { return *m_Contents; }
    const FontContents& GetContents() const { return *m_Contents; }
    bool IsDynamic() const { return m_Contents->m_ConvertCase == kFontConvertCaseDynamic; }

    // The instance identifier of the default material.
    int32_t GetMaterial() const;
    // m_Texture when live, else the default material's "_MainTex", else 0.
    int32_t GetGlyphTexture() const;
    Texture* GetGlyphTextureObject() const;

    // ---- Character lookup ---------------------------------------------------------------------
    int32_t CharacterToGlyphCode(int32_t character) const;
    bool HasCharacter(int32_t character, int32_t size, int32_t style);
    // Copies the cached glyph's rectangles (zeros and false when not cached); never touches it.
    bool LookupGlyph(int32_t character, int32_t size, int32_t style, float scale, Rectf* outVert, Rectf* outUV,
                     bool* outFlipped, int32_t* inOutFlags = nullptr) const;
    // True when cached; then stamps the glyph as used this frame.
    bool TouchCachedGlyph(int32_t character, int32_t size, int32_t style, float scale, int32_t* inOutFlags = nullptr);
    // Cached advance times m_Tracking; 0 when not cached.
    float GetGlyphAdvance(int32_t character, int32_t size, int32_t style, float scale,
                          int32_t* inOutFlags = nullptr) const;
    // Characters of the text that fit in `width` (see the definition for -1).
    int32_t CountCharactersWithinWidth(const char16_t* text, int32_t length, int32_t size, int32_t style, float width);

    // ---- Dynamic glyph texture (FontGlyphTexture.cpp) -----------------------------------------
    bool CacheGlyphsForText(const char16_t* text, int32_t count, int32_t size, int32_t style,
                            const std::vector<FormatChange>* formatChanges, float scale);
    bool PackGlyph(int32_t character, int32_t size, int32_t style, float scale);
    bool RebuildGlyphTexture();
    void EnlargeGlyphTexture(int32_t glyphSize);
    void ResetPacker();
    bool IsPackRectFree(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void StoreGlyph(const Rectf& uv, const Rectf& vert, int32_t character, bool flipped, int32_t size, int32_t style,
                    float advance, float scale);

    // ---- Faces (FontFaces.cpp) ----------------------------------------------------------------
    void OpenFaces();

    // The glyph-index entry of a key, or null.
    const CharacterInfo* FindGlyph(int32_t glyphCode, int32_t size, int32_t style, float scale) const;
    // Rebuilds the glyph index from m_CharacterRects (load step 2).
    void RebuildGlyphIndex();

private:
    // Builds the lookup key; applies size 0, the 500 cap and a static font's narrowing.
    void MakeKey(int32_t character, int32_t& size, int32_t& style, int32_t* inOutFlags) const;
    template<class TransferFunction>
    void TransferLegacyGrid(TransferFunction& transfer);

    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontContents* m_Contents = nullptr;
};

// ---- Notifications ---------------------------------------------------------------------------

// Empties the text-mesh generator cache, then asks the installed text-mesh refresher (none until
// text meshes exist) to rebuild every live text mesh.
void RefreshTextMeshes();
// Calls the script side's "InvokeTextureRebuilt_Internal" with the font, through the handler the
// bindings install (nothing when none is installed or no script object can be made).
void RaiseFontTextureRebuilt(Font& font);
// Rebuilds the glyph texture of every live font, then RefreshTextMeshes once.
void RebuildAllFontTextures();

typedef void FontTextureRebuiltHandler(Font& font);
void SetFontTextureRebuiltHandler(FontTextureRebuiltHandler* handler);
typedef void TextMeshRefresher();
void SetTextMeshRefresher(TextMeshRefresher* refresher);

// Nesting counter of the refresh that follows a rebuild inside CacheGlyphsForText.
int32_t GetFontRebuildNesting();

// The built-in "Arial.ttf" font, looked up through the installed resource lookup (null until one
// is installed, and when the row is missing).
Font* GetBuiltinFont();
typedef Font* BuiltinFontLookup();
void SetBuiltinFontLookup(BuiltinFontLookup* lookup);

// Whether glyph pixels go into the texture's CPU image (and are applied once per caching call)
// rather than straight to the device texture; answered by the installed query, false without one.
bool FontTextureUpdatesOnCPU();
typedef bool FontTextureCPUQuery();
void SetFontTextureCPUQuery(FontTextureCPUQuery* query);

void RegisterClass_Font();
} // namespace TextRendering

using TextRendering::RegisterClass_Font;

// ---- Transfer --------------------------------------------------------------------------------

template<class TransferFunction>
void TextRendering::CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    uint32_t storedIndex = static_cast<uint32_t>(index);
    transfer.Transfer(storedIndex, "index");
    index = static_cast<int32_t>(storedIndex);
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    if (!transfer.IsCurrentVersion())
        advance = vert.width;
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
}
