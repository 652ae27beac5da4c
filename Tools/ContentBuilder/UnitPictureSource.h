#pragma once
// The pictures of the fleet screens' cards: each ship type and weapon kind drawn from its own
// prefab, as the battle shows it, in a three-quarter side view. Content/pictures/units.json lists
// them:
//
//     {"width": 260, "height": 60, "pictures": [
//         {"name": "ships/Destroyer", "prefab": "prefabs/ships/destroyer", "waterline": true,
//          "mounts": ["prefabs/weapons/weapon02", null]},
//         {"name": "weapons/HeavyGun", "prefab": "prefabs/weapons/weapon03", "yaw": 40}]}
//
// The prefab's objects are walked with their positions, turns and scales; every MeshFilter naming
// a model ("@asset:models/...") is drawn with its MeshRenderer's materials, each slot in its
// material's "_Color". "yaw" (65) turns the view about the vertical, "pitch" (14) looks down;
// "waterline" paints what lies below y = 0 as a hull's bottom; "mounts" fits a weapon prefab (or
// none) at each of the prefab's objects Mount0, Mount1 ... in turn. The picture is lit from above and
// behind the viewer, drawn four times finer and averaged (soft edges), with a thin dark outline,
// transparent around the unit. Each becomes a Texture2D in resources.assets under its name, which
// the cards load with Resources.Load.
//
// No list: no pictures; a unit whose prefab the content lacks gets none (its card stays empty and
// warns). A prefab that cannot be read, a model or material that is missing, a mount the prefab
// lacks, a prefab with nothing to draw, or a size outside 8-1024 fails the build naming the entry.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentKind.h"

// One triangle as the picture draws it: its corners and their normals in the prefab's space, and
// its colour.
struct PictureTriangle
{
    float corners[3][3];
    float normals[3][3];
    float colour[3];
};

struct UnitPictureView
{
    int32_t width = 260, height = 60;
    float yawDegrees = 65, pitchDegrees = 14;
    bool waterline = false;
};

// One listed picture, read: its resource name, its view and what it draws.
struct UnitPicture
{
    std::string name;
    UnitPictureView view;
    std::vector<PictureTriangle> triangles;
};

// The pictures Content/pictures/units.json lists, in its order (none without the list); the
// first fault, naming the entry, else "".
std::string ReadUnitPictures(const std::filesystem::path& content, std::vector<UnitPicture>& out);

// The RGBA pixels (bottom row first) of the triangles seen as `view` says, fitted to the picture
// with a margin; every pixel no triangle covers is transparent.
std::vector<uint8_t> PaintUnitPicture(const std::vector<PictureTriangle>& triangles, const UnitPictureView& view);

// The builder's entry (ContentKinds.cpp).
ContentKind UnitPictureSourceKind();
