#pragma once
// The font library: FreeType on the engine allocator (label 34), the map of system font files,
// the fallback face names, and per font the cache of opened faces. A dynamic font's glyph is
// rasterised from the first face that maps the character, searched in this order: the font's
// own names (its embedded data, its fallback fonts' caches, installed system fonts), the fixed
// fallback names, and last the built-in "Arial.ttf" font.
//
//     InitializeFontLibrary();                   // the Font class's static initialiser
//     RasterizedGlyph glyph;
//     if (RasterizeGlyph(font, 'A', 16, 0, 1.0f, glyph) && glyph.bitmap) ...
//     CleanupFontLibrary();
//
// System fonts come from the platform's font query (FindSystemFont over fontconfig); tests
// replace the query with SetSystemFontQuery. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Kits/SystemShell/UIKit/SystemFonts.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Rect.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace TextRendering
{
class Font;
struct FontContents;

typedef std::pair<std::string, int32_t> FontFaceKey; // (face name, style bits)

// FreeType faces opened for one font; a key may hold null (a face that failed to open).
class FontFaceCache
{
public:
    FontFaceCache() = default;
    ~FontFaceCache(); // closes every face
    FontFaceCache(const FontFaceCache&) = delete;
    FontFaceCache& operator=(const FontFaceCache&) = delete;

    // Null when absent; *outPresent tells an absent key from a stored null.
    FT_FaceRec_* Find(const FontFaceKey& key, bool* outPresent) const;
    void Store(const FontFaceKey& key, FT_FaceRec_* face);
    bool Empty() const { return m_Faces.empty(); }
    size_t Size() const { return m_Faces.size(); }

private:
    std::map<FontFaceKey, FT_FaceRec_*> m_Faces;
};

struct SystemFontFile
{
    std::string path; // empty: no system file holds the font
    int32_t faceIndex = 0;
};

void InitializeFontLibrary();
void CleanupFontLibrary();
// Blocks FreeType holds on the label-34 callbacks (faces, sizes, glyph slots, libraries).
int64_t GetFreeTypeBlockCount();
// The process's FreeType library, null when it could not start.
FT_LibraryRec_* GetFreeTypeLibrary();
// The engine's own start-up of FreeType over the label-34 callbacks (0 or FreeType's error;
// 7 when the memory record cannot be had).
int InitFreeTypeLibrary(FT_LibraryRec_** outLibrary);

// The platform's fallback face names, null-terminated: the shell's four families ordered by the
// preferred language, then the fixed ones to ".LastResort"; built once.
const char* const* GetPlatformFallbackFontNames();
// The fixed fallback list, then the platform's, then "LastResort"; built once.
const std::vector<std::string>& GetFallbackFontNames();

// The platform's font query; tests install one over a private configuration.
typedef SystemFontInfo SystemFontQuery(const char* family, bool bold, bool italic);
void SetSystemFontQuery(SystemFontQuery* query);
// Platform queries made so far (each missing name is asked once).
int32_t GetSystemFontQueryCount();
// Forgets the system font map and scanned files (tests, and a query replaced).
void ResetSystemFontMap();
// The map's entry for a key, or null.
const SystemFontFile* FindSystemFontFile(const FontFaceKey& key);

void ScanFontFile(const std::string& path);
FT_FaceRec_* OpenSystemFace(FontFaceCache& cache, const FontFaceKey& key);
FT_FaceRec_* FindFaceByKey(FontFaceCache& cache, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbacks);
FT_FaceRec_* FindFaceWithGlyph(FontFaceCache& cache, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbacks,
                               int32_t character);
FT_FaceRec_* FindFaceForCharacter(FontFaceCache& cache, const std::vector<std::string>& names,
                                  const std::vector<PPtr<Font>>& fallbacks, int32_t style, int32_t character);

// The first face of a font file's bytes measured at `size` pixels, as the layout reads a font:
// ascent, descent (negative below the baseline) and the distance between baselines. False when
// FreeType cannot open the bytes. Runs its own FreeType library (tools need no font library).
bool MeasureFontFile(const uint8_t* bytes, size_t count, int32_t size, float& ascent, float& descent,
                     float& lineSpacing);

// FreeType load flags of a rendering mode (0-3); other modes log "Unknown font rendering mode.".
int32_t FontRenderingModeToLoadFlags(int32_t mode);

struct RasterizedGlyph
{
    const uint8_t* bitmap = nullptr; // 8-bit coverage, null when none (valid until the next call)
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    Rectf vert{0, 0, 0, 0};
    float advance = 0.0f;
};
// One glyph of a dynamic font at a size (0 = the font's) and style; false when no face gives a
// bitmap (the out record keeps what it held).
bool RasterizeGlyph(Font& font, int32_t character, int32_t size, int32_t style, float scale, RasterizedGlyph& out);
} // namespace TextRendering
