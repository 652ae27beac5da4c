// libFuzzer target: the content builder's art settings, as its art step reads them from
// Content/art: the text is the settings of an image beside it (format, filtering, wrap,
// anisotropy, mip maps, readable, streamed, and the sprites cut from it: rectangles, pivots,
// borders, pixels per unit, mesh types, extrusion), and the source of a cubemap over six face
// images. The textures and sprites are made through the engine's own calls (ASTC encoding and
// tight outlines included); a source must be built or refused with a message naming its file.
//
// Input: the settings text. The images are small RGBA pictures with a transparent border, made
// once per process.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ContentBuilder/ArtSource.h"
#include "Tools/Fuzz/FuzzFiles.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace fs = std::filesystem;

namespace
{
void AppendBytes(void* output, const void* bytes, size_t size)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(output);
    out.insert(out.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
}

// A side x side RGBA picture, opaque inside a one-pixel transparent border.
std::vector<uint8_t> Picture(int32_t side)
{
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * size_t(side) + size_t(x)) * 4];
            p[0] = uint8_t(x * 16);
            p[1] = uint8_t(y * 16);
            p[2] = uint8_t((x ^ y) * 8);
            p[3] = x == 0 || y == 0 || x == side - 1 || y == side - 1 ? 0 : 255;
        }
    std::vector<uint8_t> file;
    if (!WritePNG(pixels.data(), side, side, side * 4, kTexFormatRGBA32, &file, &AppendBytes))
        std::abort();
    return file;
}

struct Folders
{
    fs::path image; // hull.png, with the settings as hull.json
    fs::path cube;  // px.png ... nz.png, with the settings as sky.json
};

const Folders& ArtFolders()
{
    static const Folders folders = [] {
        Folders made;
        made.image = fs::path(FuzzScratchFolder()) / "art-image";
        made.cube = fs::path(FuzzScratchFolder()) / "art-cube";
        fs::create_directories(made.image);
        fs::create_directories(made.cube);
        const std::vector<uint8_t> image = Picture(16);
        WriteFuzzFile((made.image / "hull.png").string(), image.data(), image.size());
        const std::vector<uint8_t> face = Picture(8);
        for (const char* name : {"px", "nx", "py", "ny", "pz", "nz"})
            WriteFuzzFile((made.cube / (std::string(name) + ".png")).string(), face.data(), face.size());
        return made;
    }();
    return folders;
}

void Collect(const fs::path& folder)
{
    std::vector<ArtAsset> art;
    std::map<std::string, std::vector<uint8_t>> streams;
    const std::string error = CollectArt(folder, "art/", "sharedassets0.assets", art, streams);
    // Messages name the file they are about: the settings, or an image of the folder.
    if (!error.empty() && error.find(folder.string()) == std::string::npos)
        std::abort();
    for (ArtAsset& asset : art)
    {
        for (auto& sprite : asset.sprites)
            if (sprite.second != nullptr)
                Object::Destroy(sprite.second);
        if (asset.texture != nullptr)
            Object::Destroy(asset.texture);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const Folders& folders = ArtFolders();
    WriteFuzzFile((folders.image / "hull.json").string(), data, size);
    Collect(folders.image);
    WriteFuzzFile((folders.cube / "sky.json").string(), data, size);
    Collect(folders.cube);
    return 0;
}
