#pragma once
// Textures from art files: a PNG or JPEG image with optional settings (a JSON object) becomes a
// Texture2D made through the engine's own calls (InitTexture, the mip chain, the settings); six
// equal faces make a Cubemap. ASTC formats are encoded with the ASTC library at medium quality on
// one thread, so rebuilding gives the same bytes.
//
//     TextureArtSettings settings;
//     std::string error = ParseTextureArtSettings(jsonText, "art/hull.json", settings);
//     Texture2D* texture = nullptr;
//     if (error.empty())
//         error = MakeArtTexture(pngBytes, "art/hull.png", settings, texture);
//
// Every error names the file it is about.

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/SpriteArt.h"

class Cubemap;
class Texture2D;

struct TextureArtSettings
{
    int32_t format = 4; // RGBA32
    bool mipMaps = true;
    int32_t filter = 1; // bilinear
    int32_t wrap = 0;   // repeat
    int32_t aniso = 1;
    bool readable = false;
    bool streamed = false;
    // Sprites cut from the texture (see SpriteArt.h).
    std::vector<SpriteArtEntry> sprites;
};

// Keys: "format" ("RGBA32", "RGB24", "Alpha8", "ASTC_RGB_4x4" ... "ASTC_RGBA_12x12"), "mipMaps",
// "filter" ("Point", "Bilinear", "Trilinear"), "wrap" ("Repeat", "Clamp"), "anisotropy" (0-16),
// "readable", "streamed", "sprites" (SpriteArt.h). Anything else is an error naming `where`.
std::string ParseTextureArtSettings(const std::string& json, const std::string& where, TextureArtSettings& out);

// A new texture (instance identifier assigned, not uploaded) from PNG or JPEG bytes.
std::string MakeArtTexture(const std::vector<uint8_t>& bytes, const std::string& where,
                           const TextureArtSettings& settings, Texture2D*& out);
// The same from RGBA32 pixels (bottom row first) painted by the builder, as if read from a PNG
// of them: what the builder paints itself gets the settings and mip chain of an image file.
std::string MakeArtTextureFromPixels(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                                     const std::string& where, const TextureArtSettings& settings, Texture2D*& out);
// A cubemap from six face images of one square power-of-two size.
std::string MakeArtCubemap(const std::vector<std::vector<uint8_t>>& faces, const std::vector<std::string>& where,
                           const TextureArtSettings& settings, Cubemap*& out);
