#pragma once
// Sprites cut from an art texture: its settings JSON may list them under "sprites", and each
// becomes a Sprite made through the engine's own creation (a quad, or a mesh traced from the
// alpha), stored beside its texture and named "art/<texture>#<sprite>".
//
//     "sprites": [{"name": "ship", "rect": [0, 0, 32, 32], "pivot": [0.5, 0], "border": [2, 2, 2, 2],
//                  "pixelsPerUnit": 32, "meshType": "Tight", "extrude": 1}]
//
// Every error names the settings file and the sprite.

#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Textures/Sprites/Sprite.h"

struct SpriteArtEntry
{
    std::string name;
    SpriteCreationSettings settings;
};

// Reads the "sprites" array: keys "name" and "rect" ([x, y, width, height] in pixels, from the
// bottom left) are required; "pivot" ([x, y] in 0..1, default the centre), "border" ([left,
// bottom, right, top]), "pixelsPerUnit" (default 100), "meshType" ("FullRect" or "Tight", the
// default) and "extrude" (0-32, default 1) are optional.
std::string ParseSpriteArtList(const rapidjson::Value& list, const std::string& where,
                               std::vector<SpriteArtEntry>& out);

// Makes the listed sprites of the texture; `prefix` is the texture's reference name ("art/atlas").
// A rectangle outside the texture or a scale that is not positive is an error. Sprites made before
// an error stay in `out` for the caller to destroy.
std::string MakeArtSprites(Texture2D& texture, const std::vector<SpriteArtEntry>& entries, const std::string& where,
                           const std::string& prefix, std::vector<std::pair<std::string, Sprite*>>& out);

// Where a packed sprite's pixels went: its texture rectangle in the atlas and that rectangle's
// corner inside the sprite's own rectangle (the transparent margins cut off on the left and
// bottom).
struct PackedSpritePlace
{
    Rectf textureRect;
    Vector2f offset;
};

// Packs the listed sprites of a sheet (RGBA32 pixels, bottom row first) into one atlas: each
// sprite's rectangle (whole pixels inside the sheet) is cut down to its pixels whose alpha is not
// 0, and the pieces are laid out unturned in rows, tallest first, `padding` transparent pixels
// apart and from the edges, in the power-of-two atlas of the least area (the narrower of equal
// ones) up to 4096 a side. A sprite without a visible pixel or pieces that do not fit are errors
// naming `where`.
std::string PackSpriteSheet(const std::vector<uint8_t>& sheet, int32_t width, int32_t height,
                            const std::vector<SpriteArtEntry>& entries, int32_t padding, const std::string& where,
                            std::vector<uint8_t>& atlas, int32_t& atlasWidth, int32_t& atlasHeight,
                            std::vector<PackedSpritePlace>& places);

// Makes the packed sprites of the atlas (CreatePackedSprite), one per entry and place, named
// `prefix` + "#" + the sprite's name. Sprites made before an error stay in `out`.
std::string MakePackedArtSprites(Texture2D& atlas, const std::vector<SpriteArtEntry>& entries,
                                 const std::vector<PackedSpritePlace>& places, const std::string& where,
                                 const std::string& prefix, std::vector<std::pair<std::string, Sprite*>>& out);
