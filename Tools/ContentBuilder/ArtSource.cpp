#include "Tools/ContentBuilder/ArtSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Textures/Cubemap.h"
#include "Tools/ContentBuilder/IconArt.h"
#include "Tools/ContentBuilder/ParticleSpriteArt.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/TextureArt.h"

namespace fs = std::filesystem;

namespace
{
bool ReadBytes(const fs::path& path, std::vector<uint8_t>& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// FNV-1a, 64 bits: a stable name for image bytes in listings.
uint64_t HashBytes(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Companion files hold each image at a 16-byte boundary, where block formats want it.
constexpr size_t kStreamAlignment = 16;

// A cubemap source: a .json with no image of its stem, naming its six faces in "faces" (files
// beside it, in the order +X, -X, +Y, -Y, +Z, -Z); its other members are the texture settings.
bool IsCubemapSource(const fs::path& file, rapidjson::Document* document = nullptr)
{
    if (file.extension() != ".json")
        return false;
    std::error_code ec;
    for (const char* extension : {".png", ".jpg"})
        if (fs::is_regular_file(fs::path(file).replace_extension(extension), ec))
            return false;
    std::vector<uint8_t> text;
    if (!ReadBytes(file, text))
        return false;
    rapidjson::Document parsed;
    parsed.Parse(reinterpret_cast<const char*>(text.data()), text.size());
    const bool cubemap = !parsed.HasParseError() && parsed.IsObject() && parsed.HasMember("faces");
    if (cubemap && document != nullptr)
        document->Swap(parsed);
    return cubemap;
}

// A painted sprite: a .json with no image of its stem whose "paint" names a particle sprite
// (ParticleSpriteArt.h); its other members are the texture settings.
bool IsPaintedSource(const fs::path& file, std::string* text = nullptr)
{
    if (file.extension() != ".json")
        return false;
    std::error_code ec;
    for (const char* extension : {".png", ".jpg"})
        if (fs::is_regular_file(fs::path(file).replace_extension(extension), ec))
            return false;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(file, bytes))
        return false;
    rapidjson::Document parsed;
    parsed.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool painted = !parsed.HasParseError() && parsed.IsObject() && parsed.HasMember("paint");
    if (painted && text != nullptr)
        text->assign(bytes.begin(), bytes.end());
    return painted;
}

// Paints the sprite of `source` into a texture.
std::string MakePaintedAsset(const fs::path& source, const std::string& text, ArtAsset& asset)
{
    const std::string where = source.string();
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    // An icon atlas is cut into its icons' sprites; a particle sprite is one texture.
    const bool atlas = document["paint"].IsString() && std::string(document["paint"].GetString()) == "icons";
    std::vector<SpriteArtEntry> icons;
    std::string error = atlas ? PaintIconAtlas(text, where, width, height, pixels, icons)
                              : PaintParticleSprite(text, where, width, height, pixels);
    if (!error.empty())
        return error;
    for (const char* member : {"paint", "size", "seed", "cell", "columns", "icons"})
        if (atlas ? IsIconAtlasMember(member) : IsParticleSpriteMember(member))
            document.RemoveMember(member);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    TextureArtSettings settings;
    error = ParseTextureArtSettings(buffer.GetString(), where, settings);
    if (!error.empty())
        return error;
    if (settings.streamed || !settings.sprites.empty())
        return where + ": painted sprites are neither streamed nor cut into sprites";
    error = MakeArtTextureFromPixels(pixels, width, height, where, settings, asset.texture);
    if (!error.empty() || !atlas)
        return error;
    return MakeArtSprites(*asset.texture, icons, where, asset.name, asset.sprites);
}

// Every regular file below `folder` that `keep` accepts, sorted.
template<class Keep>
std::vector<fs::path> FilesBelow(const fs::path& folder, Keep keep)
{
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(folder, ec))
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        {
            // "builtin" holds the engine's own textures, which the default resources carry.
            if (it.depth() == 0 && it->path().filename() == "builtin" && it->is_directory(ec))
            {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(ec) && it->path().filename().string()[0] != '.' && keep(it->path()))
                files.push_back(it->path());
        }
    std::sort(files.begin(), files.end());
    return files;
}

// A sprite sheet source: a .json with no image of its stem whose "sheet" names an image beside
// it; the sprites it lists are packed into an atlas, the texture of the source's name.
bool IsSpriteSheetSource(const fs::path& file, rapidjson::Document* document = nullptr)
{
    if (file.extension() != ".json")
        return false;
    std::error_code ec;
    for (const char* extension : {".png", ".jpg"})
        if (fs::is_regular_file(fs::path(file).replace_extension(extension), ec))
            return false;
    std::vector<uint8_t> text;
    if (!ReadBytes(file, text))
        return false;
    rapidjson::Document parsed;
    parsed.Parse(reinterpret_cast<const char*>(text.data()), text.size());
    const bool sheet = !parsed.HasParseError() && parsed.IsObject() && parsed.HasMember("sheet");
    if (sheet && document != nullptr)
        document->Swap(parsed);
    return sheet;
}

// Packs the sprites of the sheet `source` names into its atlas; the sheet goes into `sheetFiles`.
std::string MakeSpriteSheetAsset(const fs::path& source, rapidjson::Document& document, ArtAsset& asset,
                                 std::vector<fs::path>& sheetFiles)
{
    const std::string where = source.string();
    if (!document["sheet"].IsString())
        return where + ": \"sheet\" must name the sheet's image file";
    const fs::path sheetFile = source.parent_path() / document["sheet"].GetString();
    sheetFiles.push_back(sheetFile.lexically_normal());
    int32_t padding = 2;
    if (document.HasMember("padding"))
    {
        if (!document["padding"].IsInt() || document["padding"].GetInt() < 0 || document["padding"].GetInt() > 16)
            return where + ": \"padding\" must be a whole number of pixels from 0 to 16";
        padding = document["padding"].GetInt();
    }
    document.RemoveMember("sheet");
    document.RemoveMember("padding");
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    TextureArtSettings settings;
    std::string error = ParseTextureArtSettings(buffer.GetString(), where, settings);
    if (!error.empty())
        return error;
    if (settings.streamed)
        return where + ": sprite atlases are not streamed";
    std::vector<uint8_t> bytes;
    if (!ReadBytes(sheetFile, bytes))
        return sheetFile.string() + ": cannot be read (the sheet of " + where + ")";
    // The sheet as it reads: RGBA32 pixels, bottom row first.
    TextureArtSettings plain;
    plain.mipMaps = false;
    plain.readable = true;
    Texture2D* picture = nullptr;
    error = MakeArtTexture(bytes, sheetFile.string(), plain, picture);
    if (!error.empty())
        return error;
    const int32_t width = picture->GetDataWidth(), height = picture->GetDataHeight();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    const bool read =
        picture->GetPixels32(0, reinterpret_cast<ColorRGBA32*>(pixels.data()), int32_t(size_t(width) * height));
    Object::Destroy(picture);
    if (!read)
        return sheetFile.string() + ": the sheet's pixels cannot be read";
    std::vector<uint8_t> atlas;
    int32_t atlasWidth = 0, atlasHeight = 0;
    std::vector<PackedSpritePlace> places;
    error = PackSpriteSheet(pixels, width, height, settings.sprites, padding, where, atlas, atlasWidth, atlasHeight,
                            places);
    if (!error.empty())
        return error;
    error = MakeArtTextureFromPixels(atlas, atlasWidth, atlasHeight, where, settings, asset.texture);
    if (!error.empty())
        return error;
    return MakePackedArtSprites(*asset.texture, settings.sprites, places, where, asset.name, asset.sprites);
}

// Makes the cubemap of `source`; the faces it names go into `faceFiles`.
std::string MakeCubemapAsset(const fs::path& source, rapidjson::Document& document, ArtAsset& asset,
                             std::vector<fs::path>& faceFiles)
{
    const std::string where = source.string();
    const rapidjson::Value& faces = document["faces"];
    if (!faces.IsArray() || faces.Size() != 6)
        return where + ": \"faces\" must list six image files (+X, -X, +Y, -Y, +Z, -Z)";
    std::vector<std::vector<uint8_t>> images(6);
    std::vector<std::string> names;
    for (rapidjson::SizeType i = 0; i < 6; ++i)
    {
        if (!faces[i].IsString())
            return where + ": \"faces\" must list six image files (+X, -X, +Y, -Y, +Z, -Z)";
        const fs::path face = source.parent_path() / faces[i].GetString();
        names.push_back(face.string());
        faceFiles.push_back(face.lexically_normal());
        if (!ReadBytes(face, images[i]))
            return face.string() + ": cannot be read (a face of " + where + ")";
    }
    document.RemoveMember("faces");
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    TextureArtSettings settings;
    std::string error = ParseTextureArtSettings(buffer.GetString(), where, settings);
    if (!error.empty())
        return error;
    if (settings.streamed)
        return where + ": cubemaps are not streamed";
    Cubemap* cube = nullptr;
    error = MakeArtCubemap(images, names, settings, cube);
    if (!error.empty())
        return error;
    asset.texture = cube;
    return "";
}
} // namespace

bool IsArtImage(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return (extension == ".png" || extension == ".jpg") && file.filename().string()[0] != '.';
}

bool IsArtSettings(const fs::path& file)
{
    if (file.extension() != ".json")
        return false;
    if (IsCubemapSource(file) || IsPaintedSource(file) || IsSpriteSheetSource(file))
        return true;
    std::error_code ec;
    for (const char* extension : {".png", ".jpg"})
        if (fs::is_regular_file(fs::path(file).replace_extension(extension), ec))
            return true;
    return false;
}

std::string CollectArt(const fs::path& folder, const std::string& prefix, const std::string& storedIn,
                       std::vector<ArtAsset>& out, std::map<std::string, std::vector<uint8_t>>& streams)
{
    std::error_code ec;
    // The cubemaps first: the images they list as faces are no textures of their own.
    std::vector<fs::path> faceFiles;
    for (const fs::path& source : FilesBelow(folder, [](const fs::path& file) { return IsCubemapSource(file); }))
    {
        rapidjson::Document document;
        IsCubemapSource(source, &document);
        ArtAsset asset;
        asset.where = source.string();
        asset.name = prefix + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::string error = MakeCubemapAsset(source, document, asset, faceFiles);
        if (!error.empty())
            return error;
        asset.texture->SetName(source.stem().string().c_str());
        out.push_back(asset);
    }
    for (const fs::path& source : FilesBelow(folder, [](const fs::path& file) { return IsPaintedSource(file); }))
    {
        std::string text;
        IsPaintedSource(source, &text);
        ArtAsset asset;
        asset.where = source.string();
        asset.name = prefix + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::string error = MakePaintedAsset(source, text, asset);
        if (!error.empty())
            return error;
        asset.texture->SetName(source.stem().string().c_str());
        out.push_back(asset);
    }
    // The sprite sheets: their sheet images are no textures of their own either.
    for (const fs::path& source : FilesBelow(folder, [](const fs::path& file) { return IsSpriteSheetSource(file); }))
    {
        rapidjson::Document document;
        IsSpriteSheetSource(source, &document);
        ArtAsset asset;
        asset.where = source.string();
        asset.name = prefix + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::string error = MakeSpriteSheetAsset(source, document, asset, faceFiles);
        if (asset.texture != nullptr)
        {
            asset.texture->SetName(source.stem().string().c_str());
            out.push_back(asset);
        }
        if (!error.empty())
            return error;
    }
    std::vector<fs::path> images = FilesBelow(folder, [&faceFiles](const fs::path& file) {
        return IsArtImage(file) &&
               std::find(faceFiles.begin(), faceFiles.end(), file.lexically_normal()) == faceFiles.end();
    });
    for (const fs::path& image : images)
    {
        ArtAsset asset;
        asset.where = image.string();
        asset.name = prefix + fs::relative(image, folder, ec).replace_extension().generic_string();
        for (const ArtAsset& other : out)
            if (other.name == asset.name)
                return asset.where + ": the texture " + asset.name + " is also made from " + other.where;
        TextureArtSettings settings;
        const fs::path settingsFile = fs::path(image).replace_extension(".json");
        if (fs::is_regular_file(settingsFile, ec))
        {
            std::vector<uint8_t> text;
            if (!ReadBytes(settingsFile, text))
                return settingsFile.string() + ": cannot be read";
            std::string error =
                ParseTextureArtSettings(std::string(text.begin(), text.end()), settingsFile.string(), settings);
            if (!error.empty())
                return error;
        }
        std::vector<uint8_t> bytes;
        if (!ReadBytes(image, bytes))
            return asset.where + ": cannot be read";
        std::string error = MakeArtTexture(bytes, asset.where, settings, asset.texture);
        if (!error.empty())
            return error;
        asset.texture->SetName(image.stem().string().c_str());
        // Sprites are cut while the image bytes are still in memory.
        error = MakeArtSprites(*asset.texture, settings.sprites, settingsFile.string(), asset.name, asset.sprites);
        out.push_back(asset);
        if (!error.empty())
            return error;
        if (settings.streamed)
        {
            const SharedTextureData* data = asset.texture->GetTextureData();
            const std::string streamName = storedIn + ".resS";
            std::vector<uint8_t>& stream = streams[streamName];
            stream.resize((stream.size() + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment, 0);
            StreamingInfo info;
            info.offset = uint32_t(stream.size());
            info.size = uint32_t(uint64_t(data->GetImageSize()) * uint64_t(data->GetImageCount()));
            info.path = EngineString(streamName.c_str());
            stream.insert(stream.end(), data->GetData(), data->GetData() + info.size);
            asset.texture->SetStreamData(info);
            asset.texture->DropImageBytes();
        }
    }
    return "";
}

std::string DescribeStoredTexture(int32_t classID, const std::vector<uint8_t>& bytes, const fs::path& folder)
{
    const RTTI* type = classID == TypeOf<Cubemap>()->persistentTypeID     ? TypeOf<Cubemap>()
                       : classID == TypeOf<Texture2D>()->persistentTypeID ? TypeOf<Texture2D>()
                                                                          : nullptr;
    if (type == nullptr)
        return "";
    auto* texture = static_cast<Texture2D*>(Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    std::string line;
    if (ReadObjectFromMemory(*texture, stored, kReadWriteFromSerializedFile))
    {
        const SharedTextureData* data = texture->GetTextureData();
        const StreamingInfo& stream = texture->GetStreamData();
        std::vector<uint8_t> image;
        if (data != nullptr && data->HasData())
            image.assign(data->GetData(), data->GetData() + data->GetDataSize());
        else if (!stream.path.empty())
        {
            std::vector<uint8_t> file;
            if (ReadBytes(folder / stream.path.c_str(), file) && uint64_t(stream.offset) + stream.size <= file.size())
                image.assign(file.begin() + stream.offset, file.begin() + stream.offset + stream.size);
        }
        char text[256];
        std::snprintf(text, sizeof text, "    texture %s: format %d %dx%d, %d mips, image %016llx%s\n",
                      texture->GetName(), data != nullptr ? data->GetFormat() : -1, texture->GetDataWidth(),
                      texture->GetDataHeight(), data != nullptr ? data->GetMipCount() : 0,
                      static_cast<unsigned long long>(HashBytes(image.data(), image.size())),
                      stream.path.empty() ? "" : (std::string(", streamed from ") + stream.path.c_str()).c_str());
        line = text;
    }
    Object::Destroy(texture);
    return line;
}

namespace
{
std::string BuildArt(ContentBuild& build)
{
    std::vector<ArtAsset> sharedArt;
    std::vector<ArtAsset> resourceArt;
    std::string error = CollectArt(build.source / "art", "art/", kSharedAssetsFile, sharedArt, build.streams);
    if (error.empty())
        error = CollectArt(build.source / "resources", "", kResourcesFile, resourceArt, build.streams);
    std::vector<ResourceObject> resourceSprites;
    for (std::vector<ArtAsset>* art : {&sharedArt, &resourceArt})
        for (ArtAsset& asset : *art)
        {
            const bool inResources = art == &resourceArt;
            build.Own(asset.texture);
            asset.localID = build.AddAsset(asset.name, *asset.texture, inResources);
            // Sprites go beside their texture, named "<texture>#<sprite>".
            for (const auto& [name, sprite] : asset.sprites)
            {
                build.Own(sprite);
                const int64_t localID = build.AddAsset(name, *sprite, inResources);
                if (inResources)
                    resourceSprites.push_back(
                        ResourceObject{asset.name, asset.where, sprite, localID, {asset.texture->GetInstanceID()}});
            }
        }
    if (!error.empty())
    {
        // The message names its file first: the path and the reason are cut apart, so that a long
        // folder keeps the file's own name and the reason readable.
        const size_t colon = error.find(": ");
        if (colon == std::string::npos)
            return CutForMessage(error);
        return CutForMessage(std::string_view(error).substr(0, colon)) + ": " +
               CutForMessage(std::string_view(error).substr(colon + 2));
    }
    // A resource image's sprites are found under the image's own path, after the texture, so a load
    // asking for a sprite gets the first of them and a load of any object still gets the texture.
    for (const ArtAsset& asset : resourceArt)
    {
        build.resourceObjects.push_back(ResourceObject{asset.name, asset.where, asset.texture, asset.localID});
        for (const ResourceObject& sprite : resourceSprites)
            if (sprite.name == asset.name)
                build.resourceObjects.push_back(sprite);
    }
    return std::string();
}
} // namespace

ContentKind ArtSourceKind()
{
    return {"art",
            "art/**/*.png|jpg (+ settings .json, cubemap .json), resources/**/*.png|jpg",
            "Texture2D, Cubemap and Sprite in sharedassets0.assets as art/<path> (sprites <texture>#<sprite>); "
            "images under resources/ in resources.assets, indexed by their lower-case paths (their sprites "
            "under the same path, after the texture); streamed images "
            "in <file>.resS",
            "images decode; settings are known members of their kinds; sprites lie inside their texture",
            "a texture line per texture: format, size, mips and the hash of its image",
            {},
            &BuildArt};
}
