#include "Runtime/Text/FontFaces.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Runtime/Text/Font.h"

namespace TextRendering
{
namespace
{
// ---- The process-wide library ----------------------------------------------------------------

struct FontLibrary
{
    FT_Library library = nullptr;
    FT_Memory memory = nullptr;
    bool ready = false;
    FT_Bitmap scratch;
    bool scratchReady = false;
    std::map<FontFaceKey, SystemFontFile>* systemFonts = nullptr;
    std::set<std::string>* scannedFiles = nullptr;
    std::vector<std::string>* fallbackNames = nullptr;
    bool fallbackNamesBuilt = false;
    SystemFontQuery* query = &FindSystemFont;
    int32_t queryCount = 0;
};
FontLibrary s_Library;

// FreeType's blocks still held, for the check that closing faces and libraries returns them all.
std::atomic<int64_t> s_FreeTypeBlocks{0};

void* FreeTypeAllocate(FT_Memory, long size)
{
    void* block = LabeledMalloc(static_cast<size_t>(size), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
    if (block != nullptr)
        ++s_FreeTypeBlocks;
    return block;
}
void FreeTypeFree(FT_Memory, void* block)
{
    if (block != nullptr)
        --s_FreeTypeBlocks;
    LabeledFree(block, kMemFont);
}
void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    void* moved =
        LabeledRealloc(block, static_cast<size_t>(newSize), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
    if (block == nullptr && moved != nullptr)
        ++s_FreeTypeBlocks;
    return moved;
}

template<class T>
T* NewLabeled()
{
    return new (LabeledNew(sizeof(T), kMemFont, alignof(T), __FILE__, __LINE__)) T();
}
template<class T>
void DeleteLabeled(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabeledDelete(object, kMemFont);
    object = nullptr;
}

void EnsureSystemFontMap()
{
    if (s_Library.systemFonts == nullptr)
        s_Library.systemFonts = NewLabeled<std::map<FontFaceKey, SystemFontFile>>();
    if (s_Library.scannedFiles == nullptr)
        s_Library.scannedFiles = NewLabeled<std::set<std::string>>();
}

int32_t FaceStyleBits(FT_Face face)
{
    int32_t style = 0;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= 2;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= 1;
    return style;
}

void RecordMissing(const FontFaceKey& key)
{
    s_Library.systemFonts->emplace(key, SystemFontFile());
}
} // namespace

// ---- Start-up and clean-up -------------------------------------------------------------------

namespace
{
// FreeType on the label-34 callbacks; the memory record is the caller's to free after the library.
int CreateFreeTypeLibrary(FT_Library* outLibrary, FT_Memory* outMemory)
{
    FT_Memory memory = static_cast<FT_Memory>(
        LabeledMalloc(32, 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        LogErrorMessage("FT_Init_FreeType: cannot allocate memory manager");
        return 7;
    }
    static_assert(sizeof(FT_MemoryRec_) <= 32, "the memory record fits its 32-byte block");
    memory->user = nullptr;
    memory->alloc = &FreeTypeAllocate;
    memory->free = &FreeTypeFree;
    memory->realloc = &FreeTypeReallocate;
    const FT_Error error = FT_New_Library(memory, outLibrary);
    if (error != 0)
    {
        LabeledFree(memory, kMemFont);
        return error;
    }
    FT_Add_Default_Modules(*outLibrary);
    *outMemory = memory;
    return 0;
}
} // namespace

int InitFreeTypeLibrary(FT_LibraryRec_** outLibrary)
{
    return CreateFreeTypeLibrary(outLibrary, &s_Library.memory);
}

void InitializeFontLibrary()
{
    s_Library.fallbackNames = NewLabeled<std::vector<std::string>>();
    s_Library.fallbackNamesBuilt = false;
    if (InitFreeTypeLibrary(&s_Library.library) != 0)
    {
        LogErrorMessage("Could not initialize FreeType");
        s_Library.library = nullptr;
    }
    s_Library.ready = true;
    RegisterAllowNameConversion("CharacterInfo", "width", "advance");
}

void CleanupFontLibrary()
{
    if (s_Library.scratchReady && s_Library.library != nullptr)
        FT_Bitmap_Done(s_Library.library, &s_Library.scratch);
    s_Library.scratchReady = false;
    if (s_Library.ready && s_Library.library != nullptr)
    {
        FT_Done_Library(s_Library.library);
        LabeledFree(s_Library.memory, kMemFont);
        s_Library.memory = nullptr;
    }
    s_Library.library = nullptr;
    s_Library.ready = false;
    DeleteLabeled(s_Library.systemFonts);
    DeleteLabeled(s_Library.scannedFiles);
    DeleteLabeled(s_Library.fallbackNames);
    s_Library.fallbackNamesBuilt = false;
}

int64_t GetFreeTypeBlockCount()
{
    return s_FreeTypeBlocks.load();
}

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return s_Library.library;
}

const char* const* GetPlatformFallbackFontNames()
{
    // The shell orders the first four by the preferred language; the rest are fixed.
    static const std::array<const char*, 16> s_Names = [] {
        const char* const* ordered = ShellGetFallbackFontNames();
        return std::array<const char*, 16>{ordered[0],
                                           ordered[1],
                                           ordered[2],
                                           ordered[3],
                                           ".Sukhumvit Set UI",
                                           "AppleGothic",
                                           "Noto Sans Yi",
                                           "Helvetica",
                                           "Helvetica Neue",
                                           "Arial Hebrew",
                                           "Kohinoor Devanagari",
                                           "Kohinoor Bangla",
                                           "Kohinoor Telugu",
                                           "Lao Sangam MN",
                                           ".LastResort",
                                           nullptr};
    }();
    return s_Names.data();
}

const std::vector<std::string>& GetFallbackFontNames()
{
    static const std::vector<std::string> s_None;
    if (s_Library.fallbackNames == nullptr)
        return s_None;
    if (!s_Library.fallbackNamesBuilt)
    {
        static const char* const kFixed[] = {
            "Arial",         "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
            "Malgun Gothic", "MS Gothic",        "Nirmala UI"};
        std::vector<std::string>& names = *s_Library.fallbackNames;
        names.assign(std::begin(kFixed), std::end(kFixed));
        for (const char* const* platform = GetPlatformFallbackFontNames(); *platform != nullptr; ++platform)
            names.push_back(*platform);
        // None of the families above is a desktop's: the desktop's own come after them, so that
        // text in a script the primary font lacks still finds a face here.
        for (const char* const* desktop = ShellGetDesktopFallbackFontNames(); *desktop != nullptr; ++desktop)
            names.push_back(*desktop);
        names.push_back("LastResort");
        s_Library.fallbackNamesBuilt = true;
    }
    return *s_Library.fallbackNames;
}

void SetSystemFontQuery(SystemFontQuery* query)
{
    s_Library.query = query != nullptr ? query : &FindSystemFont;
    s_Library.queryCount = 0;
}

int32_t GetSystemFontQueryCount()
{
    return s_Library.queryCount;
}

void ResetSystemFontMap()
{
    DeleteLabeled(s_Library.systemFonts);
    DeleteLabeled(s_Library.scannedFiles);
}

const SystemFontFile* FindSystemFontFile(const FontFaceKey& key)
{
    if (s_Library.systemFonts == nullptr)
        return nullptr;
    auto found = s_Library.systemFonts->find(key);
    return found != s_Library.systemFonts->end() ? &found->second : nullptr;
}

// ---- Face cache ------------------------------------------------------------------------------

FontFaceCache::~FontFaceCache()
{
    for (auto& entry : m_Faces)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
}

FT_FaceRec_* FontFaceCache::Find(const FontFaceKey& key, bool* outPresent) const
{
    auto found = m_Faces.find(key);
    *outPresent = found != m_Faces.end();
    return *outPresent ? found->second : nullptr;
}

void FontFaceCache::Store(const FontFaceKey& key, FT_FaceRec_* face)
{
    auto inserted = m_Faces.emplace(key, face);
    if (!inserted.second && face != nullptr && face != inserted.first->second)
        FT_Done_Face(face); // never replace a face a glyph may still be using
}

// ---- System fonts ----------------------------------------------------------------------------

void ScanFontFile(const std::string& path)
{
    if (s_Library.library == nullptr)
        return;
    EnsureSystemFontMap();
    FT_Long faceCount = 1;
    for (FT_Long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(s_Library.library, path.c_str(), i, &face) != 0 || face == nullptr)
            continue;
        faceCount = face->num_faces;
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            SystemFontFile file;
            file.path = path;
            file.faceIndex = static_cast<int32_t>(i);
            s_Library.systemFonts->emplace(FontFaceKey(face->family_name, FaceStyleBits(face)), file);
        }
        FT_Done_Face(face);
    }
}

FT_FaceRec_* OpenSystemFace(FontFaceCache& cache, const FontFaceKey& key)
{
    EnsureSystemFontMap();
    std::map<FontFaceKey, SystemFontFile>& map = *s_Library.systemFonts;
    SystemFontFile file;
    auto known = map.find(key);
    if (known != map.end())
        file = known->second;
    else
    {
        ++s_Library.queryCount;
        const SystemFontInfo info = s_Library.query(key.first.c_str(), (key.second & 1) != 0, (key.second & 2) != 0);
        auto alias = [&]() {
            const FontFaceKey answer(info.family, (info.bold ? 1 : 0) + (info.italic ? 2 : 0));
            auto entry = map.find(answer);
            if (entry != map.end())
            {
                file = entry->second;
                map.emplace(key, file);
            }
            else
            {
                RecordMissing(answer);
                RecordMissing(key);
            }
        };
        if (info.path.empty())
            RecordMissing(key);
        else if (s_Library.scannedFiles->count(info.path) == 0)
        {
            ScanFontFile(info.path);
            s_Library.scannedFiles->insert(info.path);
            if (key.first == info.family)
            {
                auto entry = map.find(key);
                if (entry != map.end())
                    file = entry->second;
                else
                    RecordMissing(key);
            }
            else
                alias();
        }
        else if (key.first == info.family)
            RecordMissing(key);
        else
            alias();
    }
    if (file.path.empty() || s_Library.library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(s_Library.library, file.path.c_str(), file.faceIndex, &face) != 0)
        face = nullptr;
    cache.Store(key, face);
    bool present = false;
    return cache.Find(key, &present);
}

// ---- Face searches ---------------------------------------------------------------------------

FT_FaceRec_* FindFaceByKey(FontFaceCache& cache, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbacks)
{
    bool present = false;
    FT_FaceRec_* face = cache.Find(key, &present);
    if (present)
        return face;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        Font* font = fallback.Resolve();
        if (font == nullptr)
            continue;
        face = font->GetContents().m_FaceCache->Find(key, &present);
        if (present)
            return face;
    }
    return OpenSystemFace(cache, key);
}

FT_FaceRec_* FindFaceWithGlyph(FontFaceCache& cache, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbacks,
                               int32_t character)
{
    FT_Face face = FindFaceByKey(cache, key, fallbacks);
    if (face != nullptr && FT_Get_Char_Index(face, static_cast<FT_ULong>(character)) != 0)
        return face;
    if (key.second != 0)
        return FindFaceWithGlyph(cache, FontFaceKey(key.first, 0), fallbacks, character);
    return nullptr;
}

FT_FaceRec_* FindFaceForCharacter(FontFaceCache& cache, const std::vector<std::string>& names,
                                  const std::vector<PPtr<Font>>& fallbacks, int32_t style, int32_t character)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithGlyph(cache, FontFaceKey(name, style), fallbacks, character))
            return face;
        std::string derived = name;
        int32_t derivedStyle = style;
        size_t at = derived.find(" Bold");
        if (at != std::string::npos)
        {
            derived.erase(at, 5);
            derivedStyle |= 1;
        }
        at = derived.find(" Italic");
        if (at != std::string::npos)
        {
            derived.erase(at, 7);
            derivedStyle |= 2;
        }
        if (FT_Face face = FindFaceWithGlyph(cache, FontFaceKey(derived, derivedStyle), fallbacks, character))
            return face;
    }
    for (const std::string& name : GetFallbackFontNames())
        if (FT_Face face = FindFaceWithGlyph(cache, FontFaceKey(name, style), fallbacks, character))
            return face;
    return nullptr;
}

// ---- Opening a font's own faces --------------------------------------------------------------

void Font::OpenFaces()
{
    FontContents& c = GetContents();
    FontFaceCache& cache = *c.m_FaceCache;
    if (!c.m_FontData.empty() && cache.Empty() && s_Library.library != nullptr)
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(s_Library.library, c.m_FontData.data(), static_cast<FT_Long>(c.m_FontData.size()), 0,
                               &face) != 0 ||
            face == nullptr)
            LogErrorMessage("Failed to load font from memory");
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            if (c.m_FontNames.empty() || c.m_FontNames.front() != family)
                c.m_FontNames.insert(c.m_FontNames.begin(), family);
            const int32_t style = FaceStyleBits(face);
            cache.Store(FontFaceKey(family, style), face);
            if (style != 0)
            {
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(s_Library.library, c.m_FontData.data(),
                                       static_cast<FT_Long>(c.m_FontData.size()), 0, &regular) == 0)
                    cache.Store(FontFaceKey(family, 0), regular);
            }
        }
    }
    if (c.m_Ascent != 0.0f)
        return;
    auto measure = [&](FT_Face face) {
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(std::max(m_FontSize, 0)), 0);
        const float ppem = face->size != nullptr ? float(face->size->metrics.y_ppem) : 0.0f;
        const float units = face->units_per_EM != 0 ? float(face->units_per_EM) : 1.0f;
        c.m_Ascent = float(face->ascender) * ppem / units;
        m_LineSpacing = float(face->height) * ppem / units;
    };
    for (const std::string& name : c.m_FontNames)
        if (FT_Face face = FindFaceByKey(cache, FontFaceKey(name, 0), c.m_FallbackFonts))
            return measure(face);
    for (const std::string& name : GetFallbackFontNames())
        if (FT_Face face = FindFaceByKey(cache, FontFaceKey(name, 0), c.m_FallbackFonts))
            return measure(face);
    Font* builtin = GetBuiltinFont();
    if (builtin != nullptr && builtin != this)
    {
        c.m_Ascent = builtin->GetContents().m_Ascent;
        m_LineSpacing = builtin->GetLineSpacing();
    }
}

// ---- Rasterisation ---------------------------------------------------------------------------

bool MeasureFontFile(const uint8_t* bytes, size_t count, int32_t size, float& ascent, float& descent,
                     float& lineSpacing)
{
    FT_Library library = nullptr;
    FT_Memory memory = nullptr;
    if (CreateFreeTypeLibrary(&library, &memory) != 0)
        return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Memory_Face(library, bytes, FT_Long(count), 0, &face) == 0 && face->units_per_EM != 0;
    if (ok)
    {
        const float scale = float(size) / float(face->units_per_EM);
        ascent = float(face->ascender) * scale;
        descent = float(face->descender) * scale;
        lineSpacing = float(face->height) * scale;
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_Library(library);
    LabeledFree(memory, kMemFont);
    return ok;
}

int32_t FontRenderingModeToLoadFlags(int32_t mode)
{
    switch (mode)
    {
        case 0:
        case 3: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        default: LogErrorMessage("Unknown font rendering mode."); return FT_LOAD_NO_HINTING;
    }
}

bool RasterizeGlyph(Font& font, int32_t character, int32_t size, int32_t style, float scale, RasterizedGlyph& out)
{
    FontContents& c = font.GetContents();
    if (size == 0)
        size = font.GetFontSize();
    // The scale comes from callers' settings: only a finite positive one sizes a glyph.
    if (!(scale > 0.0f) || !std::isfinite(scale) || size <= 0 || float(size) * scale > 65535.0f)
        return false;
    FT_Face face = FindFaceForCharacter(*c.m_FaceCache, c.m_FontNames, c.m_FallbackFonts, style, character);
    if (face == nullptr)
    {
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != &font)
        {
            FontContents& b = builtin->GetContents();
            face = FindFaceForCharacter(*b.m_FaceCache, b.m_FontNames, b.m_FallbackFonts, style, character);
        }
    }
    if (face == nullptr)
        return false;

    FT_Matrix matrix;
    matrix.xx = ((style & 1) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0) ? 0x14000 : 0x10000;
    matrix.xy = ((style & 2) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(float(size) * scale * 64.0f), 72, 72);

    const FT_UInt glyphIndex = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
    if (glyphIndex == 0)
        return false;
    const int32_t flags = FontRenderingModeToLoadFlags(c.m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_Library.scratchReady)
        {
            FT_Bitmap_Init(&s_Library.scratch);
            s_Library.scratchReady = true;
        }
        if (FT_Bitmap_Convert(s_Library.library, bitmap, &s_Library.scratch, 4) != 0)
            return false;
        FT_Bitmap& converted = s_Library.scratch;
        if (converted.num_grays != 256 && converted.num_grays > 1)
        {
            const uint32_t levels = converted.num_grays - 1;
            const size_t bytes = size_t(converted.rows) * size_t(std::abs(converted.pitch));
            for (size_t i = 0; i < bytes; ++i)
                converted.buffer[i] = static_cast<uint8_t>(uint32_t(converted.buffer[i]) * 255u / levels);
        }
        bitmap = &converted;
    }
    const float k = 1.0f / scale;
    out.width = static_cast<int32_t>(bitmap->width);
    out.rows = static_cast<int32_t>(bitmap->rows);
    out.pitch = bitmap->pitch;
    out.vert =
        Rectf(k * float(slot->bitmap_left), k * float(slot->bitmap_top), k * float(out.width), -k * float(out.rows));
    out.advance = std::floor(k * float(slot->advance.x) / 64.0f + 0.5f);
    out.bitmap = (out.rows * out.width != 0) ? bitmap->buffer : nullptr;
    return out.bitmap != nullptr;
}
} // namespace TextRendering
