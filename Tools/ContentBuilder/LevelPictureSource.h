#pragma once
// The level pictures the level set-up screen shows: for every row of kind 2 in
// Content/tables/maps.csv, a chart of its map seen from above, painted from the row's extent and
// wave height, its scene's islands (Content/scenes/<Scene>.json: the objects named Island...,
// placed and turned as the scene places them) and each island's recipe in
// Content/models/islands/ (its radius, scale and seed give the coast). It becomes a Texture2D in
// resources.assets, indexed as "levels/<label>", which the screen loads with Resources.Load.
//
//     OpenSea,open_sea,...,8000,8000,1.0,...,2   ->   Resources "levels/open_sea" (256 x 128)
//
// A build without the map table (a test folder) makes none; a kind-2 row whose scene is missing,
// or an island whose recipe is missing, fails the build naming it.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentKind.h"

// One island as the picture draws it: its centre and turn in the scene, its recipe's radius,
// horizontal scale and seed.
struct PictureIsland
{
    float x = 0, z = 0, turnDegrees = 0;
    float radius = 0, scaleX = 1, scaleZ = 1;
    uint32_t seed = 0;
};

constexpr int32_t kLevelPictureWidth = 256;
constexpr int32_t kLevelPictureHeight = 128;

// The RGBA pixels (bottom row first, +z up, +x right) of a map of `extentX` x `extentZ` units.
std::vector<uint8_t> PaintLevelPicture(float extentX, float extentZ, float waveHeight,
                                       const std::vector<PictureIsland>& islands);

// The builder's entry (ContentKinds.cpp).
ContentKind LevelPictureSourceKind();
