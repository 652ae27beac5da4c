#pragma once
// The builder's art step: every image (.png, .jpg) below a folder, with its optional settings
// beside it (<name>.json, see TextureArt.h), becomes a Texture2D made by the art maker; a .json
// without an image of its stem that lists six "faces" (image files beside it, +X, -X, +Y, -Y, +Z,
// -Z; its other members the settings) becomes a Cubemap, and its faces no textures of their own;
// one whose "paint" names a particle sprite becomes the texture the builder paints (ParticleSpriteArt.h). A
// streamed texture keeps its sizes and moves its image into the companion file of the file it
// is stored in ("<file>.resS"), which its "m_StreamData" names.
//
//     std::vector<ArtAsset> art;
//     std::string error = CollectArt("Content/art", "art/", "sharedassets0.assets", art, streams);
//
// Every error names the file it is about; textures made before an error stay in `out` for the
// caller to destroy.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Sprite;
class Texture2D;

struct ArtAsset
{
    std::string name;  // the reference name: `prefix` + path in the folder without extension ("art/flags/red")
    std::string where; // the image file, as messages name it
    Texture2D* texture = nullptr;
    int64_t localID = 0;
    // The sprites the settings list, by reference name ("art/flags/red#left"), stored beside it.
    std::vector<std::pair<std::string, Sprite*>> sprites;
};

// Whether `file` is an image the art step reads.
bool IsArtImage(const std::filesystem::path& file);
// Whether `file` is the settings of an image beside it (a .json with a .png or .jpg of its stem)
// or a cubemap or painted-sprite source.
bool IsArtSettings(const std::filesystem::path& file);

// `storedIn`: the serialized file the textures go into; `streams` receives the companion files'
// bytes by file name ("sharedassets0.assets.resS"), appended in the order of the sorted paths.
std::string CollectArt(const std::filesystem::path& folder, const std::string& prefix, const std::string& storedIn,
                       std::vector<ArtAsset>& out, std::map<std::string, std::vector<uint8_t>>& streams);

// The line --dump shows for a stored texture: "    texture <name>: <format> <w>x<h>, <n> mips,
// image <hash>" (the hash of its image bytes, read from the companion file in `folder` when
// streamed). Empty when the class is no Texture2D or Cubemap, or the bytes are no texture.
std::string DescribeStoredTexture(int32_t classID, const std::vector<uint8_t>& bytes,
                                  const std::filesystem::path& folder);

// The source kind "art": the images of Content/art into the shared assets, those of
// Content/resources into the resources.
struct ContentKind;
ContentKind ArtSourceKind();
