#pragma once
// Particle sprites the builder paints instead of reading image files: a Content/art .json without
// an image of its stem whose "paint" names a sprite becomes a Texture2D of that drawing (its other
// members are the texture settings of TextureArt.h).
//
//     {"paint": "puff", "size": 64, "seed": 3, "wrap": "Clamp"}
//
// Sprites: "puff" (a soft round cloud, its edge broken by noise), "spark" (a hot core with a fast
// falloff), "droplet" (a drop with a round bottom and a pointed top), "ring" (a soft circle line),
// "flames" and "smoke" (sheets of 4 x 4 frames, the flame's tongue rising and thinning frame by
// frame, the smoke puff growing and breaking up; frames run from the top-left cell along each
// row). White where the sprite is, its coverage in alpha; the smoke's colour is shaded by noise so
// that alpha-blended puffs show some relief. "size" is a cell's side, a power of two from 8 to
// 256 (64), "seed" a whole number (0). Anything else is refused naming the file and the member.
//
//     std::vector<uint8_t> pixels;
//     int32_t width = 0, height = 0;
//     std::string error = PaintParticleSprite(jsonText, "art/particles/puff.json", width, height, pixels);

#include <cstdint>
#include <string>
#include <vector>

// RGBA pixels, bottom row first; `recipe` is the whole source object ("paint", "size", "seed" and
// the texture settings, which are left for the caller).
std::string PaintParticleSprite(const std::string& recipe, const std::string& where, int32_t& width, int32_t& height,
                                std::vector<uint8_t>& pixels);

// The members a painted source holds besides the texture settings.
bool IsParticleSpriteMember(const std::string& member);
