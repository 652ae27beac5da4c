#pragma once
// GeneratorSettings: the generator's settings: measured ranges, panel colours and options, check
// counters, grass and steepness factors, file-name patterns, output limits, the generator's own
// splat textures and the tree and grass import layers.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GeneratorSettings : public System::Object
{
    SCRIPT_CLASS(GeneratorSettings, System::Object);

public:
    bool optionA = true;
    bool optionB = true;
    bool optionC = true;
    bool optionD = true;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    float minSteepness = 0.0f;
    float maxSteepness = 0.0f;
    Rect defaultArea = Rect(-256, -256, 512, 512);
    Ref<GuiColors> guiColors;
    bool optionE = true;
    bool optionF = true;
    bool optionG = true;
    bool optionH = true;
    bool parentToTile = false;
    int32_t groupRefCount = -1;
    int32_t filterUseCount = -1;
    int32_t maskUseCount = -1;
    Ref<Array<Text>> labels;
    bool copyMaterialTemplate = false;
    float grassDensityScale = 32.0f;
    int32_t steepnessRadius = 1;
    int32_t steepnessPrecision = 0;
    bool optionI = true;
    int32_t previewResolution = 128;
    bool optionJ = true;
    float heightScale = 1.0f;
    float heightOffset = 0.0f;
    float steepnessScale = 1.0f;
    float steepnessOffset = 0.0f;
    Ref<TileFileName> heightFileName;
    Ref<TileFileName> splatFileName;
    bool colorMapInFirstSplat = false;
    bool previewFollowA = false;
    bool optionK = true;
    bool previewFollowB = false;
    bool optionL = true;
    bool optionM = true;
    bool optionN = true;
    bool optionO = true;
    bool useTerrainTiles = true;
    bool imageOverAllTiles = false;
    bool optionP = true;
    Ref<Array<int32_t>> groupAWidth;
    Ref<Array<int32_t>> groupBWidth;
    int32_t groupCount = 5;
    bool optionQ = true;
    Ref<Array<Ref<SplatTextureEntry>>> splatTextures;
    bool optionR = true;
    bool optionS = true;
    Text captionA;
    Text captionB;
    Text captionC;
    Ref<List<Ref<TreeSourceLayer>>> treeSources;
    Ref<List<Ref<GrassSourceLayer>>> grassSources;
    bool colorMapOwnTexture = false;
    Text notes;
    bool optionT = true;
    bool optionU = true;
    bool optionV = true;
    bool optionW = true;
    bool optionX = true;
    bool optionY = true;
    bool optionZ = true;
    Ref<Material> meshMaterial;

    void ctor();
    static Ref<Array<Text>> Labels();
    // The five output limits: 1000000, 2000, 50000, 400, 1000.
    static Ref<Array<int32_t>> Limits();
};
} // namespace Game::ScriptAssembly
