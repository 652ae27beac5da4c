#include "Tools/ContentBuilder/ArtSource.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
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
    std::vector<fs::path> images;
    if (fs::is_directory(folder, ec))
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && IsArtImage(it->path()))
                images.push_back(it->path());
    std::sort(images.begin(), images.end());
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
        out.push_back(asset);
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

std::string DescribeStoredTexture(const std::vector<uint8_t>& bytes, const fs::path& folder)
{
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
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
