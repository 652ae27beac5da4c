#pragma once
// LayerGroup: a group of the generator's layers with the folders that order them, its output-kind
// switches, scan position and output area. A new group of n layers starts with a splat layer and
// n - 1 colour-map layers, all in folder 0.
//
//     Ref<LayerGroup> group = LayerGroup::New(3, 0);   // kinds 2, 1, 1; folder 0 lists 0, 1, 2
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class LayerGroup : public System::Object
{
    SCRIPT_CLASS(LayerGroup, System::Object);

public:
    bool showLayers = true;
    bool showFolders = true;
    Ref<FoldoutState> foldout;
    bool flagA = false;
    bool flagB = true;
    bool allSecondFlag = true;
    bool allActive = true;
    int32_t number;
    int32_t depth = 0;
    Ref<List<Ref<GeneratorLayer>>> layers;
    Ref<LayerFolderSet> folders;
    Text caption;
    bool heightsEnabled = true;
    bool colorMapEnabled = true;
    bool splatEnabled = true;
    bool treesEnabled = true;
    bool grassEnabled = true;
    bool objectsEnabled = true;
    float scanX = 0.0f;
    float startRow = 0.0f;
    float row = 0.0f;
    int32_t tileCounter = 0;
    float resumeOffset = 0.0f;
    Ref<TerrainArea> area;
    Ref<List<Ref<PlacementBox>>> boxes;
    bool usedMark;
    bool reachedMark;
    bool foundMark = false;

    void ctor(int32_t layerCount, int32_t number_);
    void UpdateCaption();
    void ResetLayer(int32_t i);
    // Every layer of folder `folder` whose kind is selected: `active` toggled, or the folder's
    // visible flag.
    void SetFolderLayersActive(int32_t folder, bool toggle, bool heights, bool colorMap, bool splat, bool trees,
                               bool grass, bool objects);
    // As above for the layer's second flag (`seeded`), taking the folder's active flag.
    void SetFolderLayersSecondFlag(int32_t folder, bool toggle, bool heights, bool colorMap, bool splat, bool trees,
                                   bool grass, bool objects);
    void SetAllLayersActive(bool toggle);
    void SetAllLayersSecondFlag(bool toggle);
    // Exchanges two layers and highlights both (a colour already marked new is left alone).
    void SwapLayers(int32_t a, int32_t b);
};
} // namespace Game::ScriptAssembly
