#include "Game/ScriptAssembly/GeneratorSettings.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::GeneratorSettings, "Game.ScriptAssembly", SCRIPT_FIELD(optionA),
               SCRIPT_FIELD(optionB), SCRIPT_FIELD(optionC), SCRIPT_FIELD(optionD), SCRIPT_FIELD(minHeight),
               SCRIPT_FIELD(maxHeight), SCRIPT_FIELD(minSteepness), SCRIPT_FIELD(maxSteepness),
               SCRIPT_FIELD(defaultArea), SCRIPT_FIELD(guiColors), SCRIPT_FIELD(optionE), SCRIPT_FIELD(optionF),
               SCRIPT_FIELD(optionG), SCRIPT_FIELD(optionH), SCRIPT_FIELD(parentToTile), SCRIPT_FIELD(groupRefCount),
               SCRIPT_FIELD(filterUseCount), SCRIPT_FIELD(maskUseCount), SCRIPT_FIELD(labels),
               SCRIPT_FIELD(copyMaterialTemplate), SCRIPT_FIELD(grassDensityScale), SCRIPT_FIELD(steepnessRadius),
               SCRIPT_FIELD(steepnessPrecision), SCRIPT_FIELD(optionI), SCRIPT_FIELD(previewResolution),
               SCRIPT_FIELD(optionJ), SCRIPT_FIELD(heightScale), SCRIPT_FIELD(heightOffset),
               SCRIPT_FIELD(steepnessScale), SCRIPT_FIELD(steepnessOffset), SCRIPT_FIELD(heightFileName),
               SCRIPT_FIELD(splatFileName), SCRIPT_FIELD(colorMapInFirstSplat), SCRIPT_FIELD(previewFollowA),
               SCRIPT_FIELD(optionK), SCRIPT_FIELD(previewFollowB), SCRIPT_FIELD(optionL), SCRIPT_FIELD(optionM),
               SCRIPT_FIELD(optionN), SCRIPT_FIELD(optionO), SCRIPT_FIELD(useTerrainTiles),
               SCRIPT_FIELD(imageOverAllTiles), SCRIPT_FIELD(optionP), SCRIPT_FIELD(groupAWidth),
               SCRIPT_FIELD(groupBWidth), SCRIPT_FIELD(groupCount), SCRIPT_FIELD(optionQ), SCRIPT_FIELD(splatTextures),
               SCRIPT_FIELD(optionR), SCRIPT_FIELD(optionS), SCRIPT_FIELD(captionA), SCRIPT_FIELD(captionB),
               SCRIPT_FIELD(captionC), SCRIPT_FIELD(treeSources), SCRIPT_FIELD(grassSources),
               SCRIPT_FIELD(colorMapOwnTexture), SCRIPT_FIELD(notes), SCRIPT_FIELD(optionT), SCRIPT_FIELD(optionU),
               SCRIPT_FIELD(optionV), SCRIPT_FIELD(optionW), SCRIPT_FIELD(optionX), SCRIPT_FIELD(optionY),
               SCRIPT_FIELD(optionZ), SCRIPT_FIELD(meshMaterial), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GeneratorSettings::ctor()
{
    guiColors = GuiColors::New();
    labels = Labels();
    heightFileName = TileFileName::New();
    splatFileName = TileFileName::New();
    groupAWidth = Limits();
    groupBWidth = Limits();
    splatTextures = Array<Ref<SplatTextureEntry>>::New(3);
    captionA = "Heights"_s;
    captionB = "Splat map"_s;
    captionC = "Objects"_s;
    treeSources = List<Ref<TreeSourceLayer>>::New();
    grassSources = List<Ref<GrassSourceLayer>>::New();
    notes = System::String::Empty();
}

Ref<Array<Text>> GeneratorSettings::Labels()
{
    Ref<Array<Text>> labels = Array<Text>::New(5);
    const char* const texts[] = {"Heights", "Colour map", "Splat map", "Trees", "Grass"};
    for (int32_t i = 0; i < 5; ++i)
        (*labels)[i] = System::String::FromUTF8(texts[i]);
    return labels;
}

Ref<Array<int32_t>> GeneratorSettings::Limits()
{
    Ref<Array<int32_t>> limits = Array<int32_t>::New(5);
    const int32_t values[] = {1000000, 2000, 50000, 400, 1000};
    for (int32_t i = 0; i < 5; ++i)
        (*limits)[i] = values[i];
    return limits;
}
} // namespace Game::ScriptAssembly
