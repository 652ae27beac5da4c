#pragma once
// The builder's terrain step: every Content/terrains/**/<name>.json becomes a TerrainData named
// "terrains/<path without extension>" in sharedassets0.assets, which Terrain and TerrainCollider
// components of scenes name as "@asset:terrains/<path>":
//
//     {"resolution": 257, "size": [1024, 120, 1024], "thickness": 1,
//      "heights": {"noise": {"seed": 3, "octaves": 5, "frequency": 0.004, "persistence": 0.5,
//                            "lacunarity": 2, "base": 0.3, "amplitude": 0.4,
//                            "origin": [0, 0], "falloff": {"edge": "minX", "width": 200}}}}
//     {"resolution": 513, "size": [2048, 300, 2048], "heights": {"raw16": "valley.r16"}}
//
// Noise heights are summed Mathf::PerlinNoise over world coordinates (the terrain's "origin" on
// X and Z, default 0), so tiles made with the same settings meet. A raw16 file, next to the
// source, holds resolution x resolution little-endian unsigned 16-bit values, one row of X
// samples per Z, each read as v / 65535. "resolution" is rounded as the heightmap rounds it
// (16 * 2^L + 1). Every fault names the file and the member.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Object;
class TerrainData;
class TreeWindAsset;
class Texture2D;
struct ContentKind;

struct TerrainAsset
{
    std::string name;  // "terrains/<path>"
    std::string where; // the source file
    TerrainData* data = nullptr;
};

// No folder: nothing, no error. Assets made before an error stay in `out` for the caller.
std::string CollectTerrains(const std::filesystem::path& folder, std::vector<TerrainAsset>& out);
// One source's text into an asset (the file's folder for raw16 files).
std::string FillTerrainFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                  const std::filesystem::path& folder);

ContentKind TerrainSourceKind();
// The splat step, after the textures: "splats" (each {"texture": "@asset:art/...", "normalMap",
// "tileSize": [x, z], "tileOffset", "specularMetallic": [r, g, b, metallic], "smoothness"}),
// "alphamapResolution", "baseMapResolution" and "alphamaps": one RGBA PNG per four layers next
// to the source, or {"rules": [{"height": [lo, hi], "slope": [lo, hi], "blend": w}, ...]} with
// one rule per layer (normalised height, slope in degrees, weights falling to 0 over the blend
// width outside the ranges, normalised to sum 1).
ContentKind TerrainSplatSourceKind();
// One source's splat members into an asset already filled from it; textures found by reference
// name ("art/..."); every texture made (alphamaps, decoded PNGs) is added to `made` for the caller
// to own, also when an error is returned.
std::string FillTerrainSplatsFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                        const std::filesystem::path& folder,
                                        const std::function<Object*(const std::string&)>& findTexture,
                                        std::vector<Texture2D*>& made);

// The detail step, after the prefabs: "details" {"resolution", "resolutionPerPatch" (8),
// "prototypes": [{"texture": "@asset:art/..."} or {"prefab": "@prefab:..."}, "minWidth",
// "maxWidth", "minHeight", "maxHeight", "noiseSpread", "healthyColor", "dryColor", "renderMode":
// "grassBillboard" | "vertexLit" | "grass"], "layers": one per prototype, {"png": grey PNG of the
// detail resolution, value / 16 rounded} or {"rules": {"count", "height": [lo, hi] normalised,
// "slope": [lo, hi] degrees}}, "wavingGrass": {"strength", "amount", "speed", "tint"}}.
// The same step reads "trees": {"prototypes": [{"prefab": "@prefab:...", "bendFactor"}],
// "instances": [{"position": [x, y, z] normalised (y below 0: on the ground), "prototype",
// "widthScale", "heightScale", "rotation", "color", "lightmapColor"}], "scatter": [{"seed",
// "count", "prototype", "height": [lo, hi] normalised, "slope": [lo, hi] degrees, "width": [lo,
// hi] width scales, "scale": [lo, hi] height over width}]}.
ContentKind TerrainDetailSourceKind();
std::string FillTerrainTreesFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                       const std::function<Object*(const std::string&)>& findPrefab);
std::string FillTerrainDetailsFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                         const std::filesystem::path& folder,
                                         const std::function<Object*(const std::string&)>& findTexture,
                                         const std::function<Object*(const std::string&)>& findPrefab,
                                         std::vector<Texture2D*>& made);

// The tree wind step: every Content/wind/**/<name>.json becomes a TreeWindAsset named
// "wind/<path>" ("@asset:wind/<path>"), its parameters by role, the rest at their defaults:
//
//     {"strengthResponse": 5, "directionResponse": 2.5, "globalCurve": [10 numbers],
//      "oscillators": [[10 numbers], ...], "branches": [{"bendCurve", "adherenceCurve", "whipCurve",
//      "turbulence", "twitch", "twitchScale"}, ...], "leaves": [{"rippleCurve", "tumbleCurve",
//      "twistCurve", "liftCurve", "twitchCurve", "twitchFactor", "tumbleDirection", "tumbleLift",
//      "leewardScalar", "twitchSharpness", "rippleTile"}, ...], "frondRippleCurve",
//      "gusts": {"frequency", "strengthMin", "strengthMax", "durationMin", "durationMax",
//      "riseScale", "fallScale"}, "anchor": {"position": [x, y, z], "scale"}, "options": [bytes]}
ContentKind TreeWindSourceKind();
std::string FillTreeWindFromSource(TreeWindAsset& asset, const std::string& text, const std::string& where);

class BillboardAsset;
// Billboards, after the materials: billboards/<name>.json {"width", "height", "bottom", "images":
// [[x, y, width, height], ...], "polygon": [[x, y], ...] in 0 .. 1 with "indices" (three a
// triangle; without a polygon, the whole quad), "material": "@asset:materials/..."} becomes
// BillboardAsset "billboards/<name>".
ContentKind BillboardSourceKind();
std::string FillBillboardFromSource(BillboardAsset& asset, const std::string& text, const std::string& where,
                                    const std::function<Object*(const std::string&)>& findAsset);
