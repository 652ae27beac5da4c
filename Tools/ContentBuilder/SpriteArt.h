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
