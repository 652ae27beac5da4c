#include "Game/ScriptAssembly/TerrainTileTemplate.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainTileTemplate, "Game.ScriptAssembly", SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(displayColor), SCRIPT_FIELD(area), SCRIPT_FIELD(splatTextures), SCRIPT_FIELD(colorMapEntry),
               SCRIPT_FIELD(treePrototypes), SCRIPT_FIELD(detailPrototypes), SCRIPT_FIELD(extraValues),
               SCRIPT_FIELD(heightmapResolutionChoice), SCRIPT_FIELD(alphamapResolutionChoice),
               SCRIPT_FIELD(baseMapResolutionChoice), SCRIPT_FIELD(size), SCRIPT_FIELD(flagB), SCRIPT_FIELD(gridCount),
               SCRIPT_FIELD(flagC), SCRIPT_FIELD(flagD), SCRIPT_FIELD(selection), SCRIPT_FIELD(filePath),
               SCRIPT_FIELD(heightmapResolution), SCRIPT_FIELD(alphamapResolution), SCRIPT_FIELD(detailResolution),
               SCRIPT_FIELD(detailResolutionPerPatch), SCRIPT_FIELD(baseMapResolution), SCRIPT_FIELD(sizeSynced),
               SCRIPT_FIELD(resolutionsSynced), SCRIPT_FIELD(splatsSynced), SCRIPT_FIELD(treesSynced),
               SCRIPT_FIELD(detailsSynced), SCRIPT_FIELD(heightmapPixelError), SCRIPT_FIELD(heightmapMaximumLOD),
               SCRIPT_FIELD(castShadows), SCRIPT_FIELD(basemapDistance), SCRIPT_FIELD(treeDistance),
               SCRIPT_FIELD(detailObjectDistance), SCRIPT_FIELD(detailObjectDensity),
               SCRIPT_FIELD(treeMaximumFullLODCount), SCRIPT_FIELD(treeBillboardDistance),
               SCRIPT_FIELD(treeCrossFadeLength), SCRIPT_FIELD(drawTreesAndDetails),
               SCRIPT_FIELD(terrainDrawTreesAndDetails), SCRIPT_FIELD(settingsOnTerrain),
               SCRIPT_FIELD(wavingGrassSpeed), SCRIPT_FIELD(wavingGrassAmount), SCRIPT_FIELD(wavingGrassStrength),
               SCRIPT_FIELD(wavingGrassTint), SCRIPT_FIELD(neighbourIndices), SCRIPT_METHOD(InsertSplatTexture),
               SCRIPT_METHOD(RemoveSplatTexture), SCRIPT_METHOD(ClearSplatTextures), SCRIPT_METHOD(InsertTreePrototype),
               SCRIPT_METHOD(RemoveTreePrototype), SCRIPT_METHOD(ClearTreePrototypes),
               SCRIPT_METHOD(InsertDetailPrototype), SCRIPT_METHOD(RemoveDetailPrototype),
               SCRIPT_METHOD(ClearDetailPrototypes), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TerrainTileTemplate::ctor()
{
    area = TerrainArea::New();
    splatTextures = List<Ref<SplatTextureEntry>>::New();
    colorMapEntry = SplatTextureEntry::New();
    treePrototypes = List<Ref<TreePrototypeSettings>>::New();
    detailPrototypes = List<Ref<DetailPrototypeSettings>>::New();
    extraValues = List<Vector4>::New();
    filePath = FilePathRecord::New();
    neighbourIndices = TileNeighborIndices::New();
}

void TerrainTileTemplate::InsertSplatTexture(int32_t i)
{
    splatTextures->Insert(i, SplatTextureEntry::New());
}

void TerrainTileTemplate::RemoveSplatTexture(int32_t i)
{
    if (splatTextures->get_Count() > 0)
        splatTextures->RemoveAt(i);
}

void TerrainTileTemplate::ClearSplatTextures()
{
    splatTextures->Clear();
}

void TerrainTileTemplate::InsertTreePrototype(int32_t i)
{
    treePrototypes->Insert(i, TreePrototypeSettings::New());
}

void TerrainTileTemplate::RemoveTreePrototype(int32_t i)
{
    if (treePrototypes->get_Count() > 0)
        treePrototypes->RemoveAt(i);
}

void TerrainTileTemplate::ClearTreePrototypes()
{
    treePrototypes->Clear();
}

void TerrainTileTemplate::InsertDetailPrototype(int32_t i)
{
    detailPrototypes->Insert(i, DetailPrototypeSettings::New());
}

void TerrainTileTemplate::RemoveDetailPrototype(int32_t i)
{
    if (detailPrototypes->get_Count() > 0)
        detailPrototypes->RemoveAt(i);
}

void TerrainTileTemplate::ClearDetailPrototypes()
{
    detailPrototypes->Clear();
}
} // namespace Game::ScriptAssembly
