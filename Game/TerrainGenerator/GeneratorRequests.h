#pragma once
// The keywords of the generator's request texts: an operation runs a section when the request
// contains its keyword (a substring search), so the keywords are bracketed and none contains another.
//
//     g->CheckLayers(Text(GeneratorRequests::Join({kCount, kClearMarks})), 0, false);
#include <initializer_list>
#include <string>

namespace Game::ScriptAssembly::GeneratorRequests
{
// Tile refresh and apply.
inline constexpr const char* kSize = "[size]";
inline constexpr const char* kResolution = "[resolution]";
inline constexpr const char* kSpacing = "[spacing]";
inline constexpr const char* kAll = "[all]";
inline constexpr const char* kAreaReset = "[area-reset]";
inline constexpr const char* kSplat = "[splat]";
inline constexpr const char* kTrees = "[trees]";
inline constexpr const char* kDetails = "[details]";

// Layer checks.
inline constexpr const char* kResizeSplatOutputs = "[resize-splat-outputs]";
inline constexpr const char* kClearCaptions = "[clear-captions]";
inline constexpr const char* kBindImages = "[bind-images]";
inline constexpr const char* kPrune = "[prune]";
inline constexpr const char* kRecordProfiles = "[record-profiles]";
inline constexpr const char* kUnloadTextures = "[unload-textures]";
inline constexpr const char* kCollectChildren = "[collect-children]";
inline constexpr const char* kSetUpAreas = "[set-up-areas]";
inline constexpr const char* kClearObjects = "[clear-objects]";
inline constexpr const char* kCount = "[count]";
inline constexpr const char* kRepair = "[repair]";
inline constexpr const char* kKeepHeights = "[keep-heights]";
inline constexpr const char* kClearMarks = "[clear-marks]";
inline constexpr const char* kFindFilter = "[find-filter]";
inline constexpr const char* kFindMask = "[find-mask]";
inline constexpr const char* kStoreCurves = "[store-curves]";
inline constexpr const char* kNoteNormals = "[note-normals]";
// The run-mark kind: present, it marks the layers of the first kind keyword found (heights when
// none); the mode keyword switches the marks off.
inline constexpr const char* kKind = "[kind]";
inline constexpr const char* kKindHeights = "<heights>";
inline constexpr const char* kKindColorMap = "<color-map>";
inline constexpr const char* kKindSplatMap = "<splat-map>";
inline constexpr const char* kKindTrees = "<trees>";
inline constexpr const char* kKindGrass = "<grass>";
inline constexpr const char* kKindObjects = "<objects>";
inline constexpr const char* kKindMode = "<mode>";

// The fixed requests of the run starts, of clearing every output and of applying a tile's splats.
inline constexpr const char* kRunStart = "[keep-heights][clear-marks][set-up-areas][bind-images][collect-children]"
                                         "[clear-objects][note-normals][record-profiles][store-curves]";
inline constexpr const char* kClearAllOutputs = "[clear-objects][clear-marks]";
inline constexpr const char* kApplyTileSplats = "[resize-splat-outputs]";
// A terrain the generator has just made: everything read back and the work area reset, but not the
// prototype lists, which the record hands to the terrain afterwards.
inline constexpr const char* kCreatedTerrain = "[all][area-reset]";
// A terrain found in the scene: everything read back, its prototype lists included.
inline constexpr const char* kFoundTerrain = "[all][area-reset][splat][trees][details]";

inline std::string Join(std::initializer_list<const char*> keywords)
{
    std::string text;
    for (const char* k : keywords)
        text += k;
    return text;
}
} // namespace Game::ScriptAssembly::GeneratorRequests
