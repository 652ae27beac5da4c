#include "Tools/ContentBuilder/TextureArt.h"

#include <astcenc.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct Name
{
    const char* text;
    int32_t value;
};

const Name kFormats[] = {
    {"RGBA32", kTexFormatRGBA32}, {"RGB24", kTexFormatRGB24}, {"Alpha8", kTexFormatAlpha8}, {"ASTC_RGB_4x4", 48},
    {"ASTC_RGB_5x5", 49},         {"ASTC_RGB_6x6", 50},       {"ASTC_RGB_8x8", 51},         {"ASTC_RGB_10x10", 52},
    {"ASTC_RGB_12x12", 53},       {"ASTC_RGBA_4x4", 54},      {"ASTC_RGBA_5x5", 55},        {"ASTC_RGBA_6x6", 56},
    {"ASTC_RGBA_8x8", 57},        {"ASTC_RGBA_10x10", 58},    {"ASTC_RGBA_12x12", 59},
};
const Name kFilters[] = {{"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2}};
const Name kWraps[] = {{"Repeat", 0}, {"Clamp", 1}};

template<size_t N>
bool Lookup(const Name (&names)[N], const char* text, int32_t& out)
{
    for (const Name& name : names)
        if (std::strcmp(name.text, text) == 0)
        {
            out = name.value;
            return true;
        }
    return false;
}

// Decodes into a readable ARGB32 / RGB24 work texture through the engine's image loader.
std::string Decode(const std::vector<uint8_t>& bytes, const std::string& where, Texture2D*& out)
{
    out = CreateTexture2D(1, 1, kTexFormatRGBA32, false);
    if (out == nullptr || bytes.empty() || !out->LoadImage(bytes.data(), bytes.size(), false, false))
    {
        if (out != nullptr)
            Object::Destroy(out);
        out = nullptr;
        return where + ": not a readable PNG or JPEG image";
    }
    return "";
}

// Writes the levels of `source` (RGBA32, full chain) as ASTC blocks into `destination`.
bool EncodeAstc(const SharedTextureData& source, int32_t image, int32_t format, uint8_t* destination)
{
    const int32_t block = GetASTCBlockSize(format);
    astcenc_config config;
    if (astcenc_config_init(ASTCENC_PRF_LDR, block, block, 1, ASTCENC_PRE_MEDIUM, 0, &config) != ASTCENC_SUCCESS)
        return false;
    astcenc_context* context = nullptr;
    if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        return false;
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    bool ok = true;
    // The stored chain ends at 1x1 of the data size, even when the device size has more levels.
    const int32_t levels =
        std::min(source.GetMipCount(), CalculateMipMapCount(source.GetWidth(), source.GetHeight(), 1));
    for (int32_t level = 0; level < levels && ok; ++level)
    {
        const int32_t width = std::max(source.GetWidth() >> level, 1);
        const int32_t height = std::max(source.GetHeight() >> level, 1);
        void* slice = const_cast<uint8_t*>(source.GetLevelData(image, level));
        astcenc_image input = {uint32_t(width), uint32_t(height), 1, ASTCENC_TYPE_U8, &slice};
        uint8_t* out = destination + CalculateImageMipMapSize(source.GetWidth(), source.GetHeight(), format, level);
        ok = astcenc_compress_image(context, &input, &swizzle, out, CalculateImageSize(width, height, format), 0) ==
             ASTCENC_SUCCESS;
        astcenc_compress_reset(context);
    }
    astcenc_context_free(context);
    return ok;
}

// Fills level 0 of image `image` of `target` from the decoded picture, converting the format. False
// when the encoder fails.
bool CopyPicture(Texture2D& picture, Texture2D& target, int32_t image, int32_t format,
                 const TextureArtSettings& settings)
{
    SharedTextureData* data = target.GetTextureData();
    if (TextureFormatIsASTC(format))
    {
        // Work in RGBA32 with the whole chain, then encode level by level.
        const int32_t width = data->GetWidth();
        const int32_t height = data->GetHeight();
        const int32_t mips = std::min(data->GetMipCount(), CalculateMipMapCount(width, height, 1));
        SharedTextureData work(kMemTempAlloc, width, height, kTexFormatRGBA32,
                               int32_t(CalculateImageMipMapSize(width, height, kTexFormatRGBA32, mips)), 1, mips,
                               kTextureDataAllocateAndFill);
        ImageReference level0;
        work.GetImageReference(&level0, 0, 0);
        picture.ExtractImage(&level0, kImageBlitCopy, false, 0);
        // The work image holds only the levels the texture has: a chain built into a one-level
        // image would write past it.
        if (mips > 1)
            GenerateMipChain(work.GetData(), width, height, 1, kTexFormatRGBA32);
        return EncodeAstc(work, 0, format, data->GetData() + uint64_t(image) * data->GetImageSize());
    }
    ImageReference level0;
    if (target.GetWriteImageReference(&level0, image, 0))
        picture.ExtractImage(&level0, kImageBlitCopy, false, 0);
    (void)settings;
    return true;
}

void ApplySettings(Texture2D& texture, const TextureArtSettings& settings)
{
    texture.GetSettings().m_FilterMode = settings.filter;
    texture.GetSettings().m_WrapMode = settings.wrap;
    texture.GetSettings().m_Aniso = settings.aniso;
    texture.SetIsReadable(settings.readable);
}
} // namespace

std::string ParseTextureArtSettings(const std::string& json, const std::string& where, TextureArtSettings& out)
{
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return where + ": texture settings must be one JSON object";
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        const std::string key = member->name.GetString();
        const rapidjson::Value& value = member->value;
        bool ok = false;
        if (key == "format")
            ok = value.IsString() && Lookup(kFormats, value.GetString(), out.format);
        else if (key == "filter")
            ok = value.IsString() && Lookup(kFilters, value.GetString(), out.filter);
        else if (key == "wrap")
            ok = value.IsString() && Lookup(kWraps, value.GetString(), out.wrap);
        else if (key == "anisotropy")
        {
            ok = value.IsInt() && value.GetInt() >= 0 && value.GetInt() <= 16;
            if (ok)
                out.aniso = value.GetInt();
        }
        else if (key == "sprites")
        {
            std::string error = ParseSpriteArtList(value, where, out.sprites);
            if (!error.empty())
                return error;
            ok = true;
        }
        else if (key == "mipMaps" || key == "readable" || key == "streamed")
        {
            ok = value.IsBool();
            if (ok)
                (key == "mipMaps" ? out.mipMaps : key == "readable" ? out.readable : out.streamed) = value.GetBool();
        }
        else
            return where + ": unknown texture setting \"" + key + "\"";
        if (!ok)
            return where + ": bad value for texture setting \"" + key + "\"";
    }
    return "";
}

std::string MakeArtTextureFromPixels(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                                     const std::string& where, const TextureArtSettings& settings, Texture2D*& out)
{
    std::string png;
    WritePNG(pixels.data(), width, height, width * 4, kTexFormatRGBA32, &png,
             [](void* target, const void* bytes, size_t count) {
                 static_cast<std::string*>(target)->append(static_cast<const char*>(bytes), count);
             });
    return MakeArtTexture(std::vector<uint8_t>(png.begin(), png.end()), where, settings, out);
}

std::string MakeArtTexture(const std::vector<uint8_t>& bytes, const std::string& where,
                           const TextureArtSettings& settings, Texture2D*& out)
{
    out = nullptr;
    Texture2D* picture = nullptr;
    std::string error = Decode(bytes, where, picture);
    if (!error.empty())
        return error;
    Texture2D* texture = CreateTexture2D(1, 1, kTexFormatRGBA32, false);
    if (!texture->InitTexture(picture->GetDataWidth(), picture->GetDataHeight(), settings.format,
                              settings.mipMaps ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, 0))
    {
        Object::Destroy(picture);
        Object::Destroy(texture);
        return where + ": the image cannot be made into a texture of that format and size";
    }
    if (!CopyPicture(*picture, *texture, 0, settings.format, settings))
    {
        Object::Destroy(picture);
        Object::Destroy(texture);
        return where + ": the image cannot be encoded in that format";
    }
    if (!TextureFormatIsCompressed(settings.format))
        texture->RebuildMipMap();
    ApplySettings(*texture, settings);
    Object::Destroy(picture);
    out = texture;
    return "";
}

std::string MakeArtCubemap(const std::vector<std::vector<uint8_t>>& faces, const std::vector<std::string>& where,
                           const TextureArtSettings& settings, Cubemap*& out)
{
    out = nullptr;
    if (faces.size() != 6 || where.size() != 6)
        return (where.empty() ? std::string("cubemap") : where[0]) + ": a cubemap needs six faces";
    std::vector<Texture2D*> pictures;
    std::string error;
    for (size_t i = 0; i < 6 && error.empty(); ++i)
    {
        Texture2D* picture = nullptr;
        error = Decode(faces[i], where[i], picture);
        if (picture != nullptr)
            pictures.push_back(picture);
        if (error.empty() && (picture->GetDataWidth() != pictures[0]->GetDataWidth() ||
                              picture->GetDataHeight() != pictures[0]->GetDataHeight() ||
                              picture->GetDataWidth() != picture->GetDataHeight()))
            error = where[i] + ": cubemap faces must be square and all of one size";
    }
    Cubemap* cube = nullptr;
    if (error.empty())
    {
        void* memory = LabeledNew(sizeof(Cubemap), kMemBaseObject, 16, __FILE__, __LINE__);
        cube = new (memory) Cubemap(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(cube);
        cube->ResetToDefaults();
        const int32_t side = pictures[0]->GetDataWidth();
        if (!cube->InitTexture(side, side, settings.format, settings.mipMaps ? uint32_t(kTextureCreateMipMaps) : 0u, 6,
                               -1, 0))
            error = where[0] + ": cubemap faces must have a power-of-two size";
        else
        {
            for (int32_t face = 0; face < 6 && error.empty(); ++face)
                if (!CopyPicture(*pictures[size_t(face)], *cube, face, settings.format, settings))
                    error = where[size_t(face)] + ": the image cannot be encoded in that format";
            if (error.empty() && !TextureFormatIsCompressed(settings.format))
                cube->RebuildMipMap();
            if (error.empty())
                ApplySettings(*cube, settings);
        }
    }
    for (Texture2D* picture : pictures)
        Object::Destroy(picture);
    if (!error.empty())
    {
        if (cube != nullptr)
            Object::Destroy(cube);
        return error;
    }
    out = cube;
    return "";
}
