#pragma once
// Icon atlases the builder paints instead of reading image files: a Content/art .json without an
// image of its stem whose "paint" is "icons" becomes one texture of square cells, each cell a
// sprite named "<texture>#<icon>" drawn from a list of filled shapes (its other members are the
// texture settings of TextureArt.h).
//
//     {"paint": "icons", "cell": 64, "columns": 8, "mipMaps": false, "wrap": "Clamp",
//      "icons": [{"name": "panel", "border": 12,
//                 "shapes": [{"roundRect": [0, 0, 1, 1], "radius": 0.2, "color": [0.1, 0.1, 0.2, 0.9]}]}]}
//
// Coordinates are in cell units, 0..1 from the cell's bottom left. Shapes, painted in order over
// each other (alpha blended), each with "color" ([r, g, b, a], 0..1; white by default):
//   "rect": [x0, y0, x1, y1]; "roundRect": [x0, y0, x1, y1] with "radius";
//   "circle": [cx, cy, r], with "inner" a ring; "polygon": [[x, y], ...] (even-odd filled);
//   "ticks": [cx, cy, r0, r1] with "count" spokes of "width", the first pointing up.
// Edges are smoothed by 4 x 4 samples a pixel. "cell" is a power of two from 8 to 256 (64),
// "columns" a whole number from 1 to 16 (8); the texture is columns cells wide and as many rows
// high as the icons need, rounded up to a power of two. "border" (pixels, 0 by default) makes the
// sprite nine-sliced. Anything else is refused naming the file, the icon and the member.
//
//     std::vector<uint8_t> pixels;
//     std::vector<SpriteArtEntry> sprites;
//     std::string error = PaintIconAtlas(jsonText, "art/hud/Hud.json", width, height, pixels, sprites);

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/SpriteArt.h"

// RGBA pixels, bottom row first, and one sprite entry per icon (a full-rect quad over its cell).
std::string PaintIconAtlas(const std::string& recipe, const std::string& where, int32_t& width, int32_t& height,
                           std::vector<uint8_t>& pixels, std::vector<SpriteArtEntry>& sprites);

// The members an icon atlas holds besides the texture settings.
bool IsIconAtlasMember(const std::string& member);
