#pragma once
// Meshes modelled from parameters: every Content/models/**/<name>.json describes a shape by its
// kind and sizes rather than by vertex lists, and becomes a Mesh named after its file, stored like
// every other mesh (MeshSource.h). Prefabs and scenes name one as
// "@asset:models/<path without extension>".
//
//     {"kind": "group", "children": [
//         {"kind": "hull", "length": 110, "beam": 11, "draft": 3.5, "freeboard": 4, "sheer": 1.5,
//          "bow": {"length": 0.3, "fullness": 0.6}, "stern": {"length": 0.1, "transom": 0.55}},
//         {"kind": "box", "size": [6, 4, 14], "position": [0, 6, 8], "material": 1},
//         {"kind": "cylinder", "radius": 1.6, "height": 7, "segments": 12, "position": [0, 8, -4],
//          "rotation": [-8, 0, 0], "material": 2}]}
//
// Kinds (y up, z forward, sizes in world units, every shape centred on its origin unless said):
//   "box"       "size" [x, y, z]
//   "wedge"     "size" [x, y, z]: full height at the back (-z), down to nothing at the front
//   "cylinder"  "radius", "height", "segments" (16), "topRadius" (the radius: a frustum when less)
//   "cone"      "radius", "height", "segments" (16)
//   "sphere"    "radius", "rings" (8), "segments" (16)
//   "capsule"   "radius", "height" (end to end, at least twice the radius), "rings" (4 per end),
//               "segments" (16)
//   "lathe"     "profile" [[radius, y], ...] turned about the y axis, from the bottom up with the
//               outside on its right; "segments" (16); "smooth" (false: a crease at every point)
//   "extrude"   "outline" [[x, z], ...] (a simple polygon, either direction) given "height" along y
//   "hull"      "length", "beam", "draft" (below y = 0, the waterline), "freeboard" (deck above it
//               amidships), "sheer" (0: how much higher the deck rises at the bow), "bow"
//               {"length" (0.25 of the length tapering to the stem), "fullness" (0.6: lower is
//               fuller)}, "stern" {"length" (0.1), "transom" (0.6 of the beam kept at the stern)},
//               "keel" (0.35 of the beam flat at the bottom), "stations" (24), "levels" (6); the
//               stern at -length/2, the deck closed and in the next material slot
//   "heightfield-island"  "seed", "radius", "height", "resolution" (48 cells across), "beach"
//               (a twelfth of the height: the sand band above the water), "depth" (20: how far
//               below the water its rim lies), "rock" (0.6 of the height: rock above it); three
//               material slots: beach, grass, rock
//   "group"     "children": shapes of any kind merged into one mesh
// Every shape also takes "position", "rotation" (Euler degrees, applied z, x, y), "scale" and
// "material" (the sub-mesh, one per material slot, 0 by default; a group's adds to its children's).
// Closed kinds (all but the island, and a lathe whose profile ends off the axis) share every edge
// between two triangles. Unknown members, sizes that are not above 0, NaN, counts below their
// least and shapes of more vertices than a mesh holds are refused naming the file and the member.
//
//     std::vector<MeshAsset> models;
//     std::string error = CollectModels("Content/models", models);

#include <filesystem>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/MeshSource.h"

class Mesh;

// The arrays a model makes, before they become a Mesh: one index list per material slot, front
// faces wound counter-clockwise seen from outside, as the engine culls them.
struct ModelGeometry
{
    std::vector<float> positions; // x, y, z per vertex
    std::vector<float> normals;   // x, y, z per vertex
    std::vector<float> uv;        // u, v per vertex
    std::vector<std::vector<uint32_t>> slots;
};

// The geometry of one model source's text (the JSON above); `where` names it in messages.
std::string MakeModelGeometry(const std::string& text, const std::string& where, ModelGeometry& out);

// A new mesh from one model source's text, ready to store (normals, bounds, sub-meshes, ordered).
std::string MakeModelMeshFromJson(const std::string& text, const std::string& where, Mesh*& out);

// No folder: no models, no error. Sources are read in path order; meshes made before an error stay
// in `out` for the caller to destroy.
std::string CollectModels(const std::filesystem::path& folder, std::vector<MeshAsset>& out);

// The builder's entry for Content/models (ContentKinds.cpp).
ContentKind ModelSourceKind();
