#pragma once
// Textures painted from a few numbers instead of image files: every Content/textures/**/<name>.json
// becomes a Texture2D (RGBA32, its full mip chain, repeating, bilinear) named after its file,
// which materials name as "@asset:textures/<path without extension>".
//
//     {"pattern": "noise", "size": 64, "seed": 3, "scale": 8,
//      "colors": [[0.42, 0.45, 0.48], [0.50, 0.53, 0.56]]}
//
// Patterns: "noise" (value noise over `scale` cells across, blended between the two colours),
// "stripes" (`scale` bands across, alternating the colours, softened by a little noise) and
// "planks" (deck boards: `scale` rows of boards of staggered lengths, each its own shade between the
// colours, dark seams between them). "size" is a power of two from 4 to 1024 (64 by default),
// "seed" a whole number (0), "scale" a whole number from 1 to the size (4), "colors" two RGB
// colours of 0-1 channels. Anything else is refused naming the file and the member.
//
//     std::vector<uint8_t> pixels;
//     std::string error = PaintPatternTexture(jsonText, "textures/deck.json", size, pixels);

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentKind.h"

// The RGBA pixels (bottom row first) of one source's text; `size` receives the side.
std::string PaintPatternTexture(const std::string& text, const std::string& where, int32_t& size,
                                std::vector<uint8_t>& pixels);

// The builder's entry for Content/textures (ContentKinds.cpp).
ContentKind PatternTextureSourceKind();
