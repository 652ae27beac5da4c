#include "Game/ScriptAssembly/TerrainTile.h"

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

SCRIPT_REFLECT(
    Game::ScriptAssembly::TerrainTile, "Game.ScriptAssembly", SCRIPT_FIELD(neighbours, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(active), SCRIPT_FIELD(expanded), SCRIPT_FIELD(index), SCRIPT_FIELD(sequenceNumber),
    SCRIPT_FIELD(current), SCRIPT_FIELD(displayColor), SCRIPT_FIELD(flagA), SCRIPT_FIELD(linkedObject),
    SCRIPT_FIELD(neighbourIndices), SCRIPT_FIELD(reflectedArray), SCRIPT_FIELD(colorMapTexture), SCRIPT_FIELD(terrain),
    SCRIPT_FIELD(parent), SCRIPT_FIELD(objectParent), SCRIPT_FIELD(terrainName), SCRIPT_FIELD(area),
    SCRIPT_FIELD(splatTextures), SCRIPT_FIELD(colorMapEntry), SCRIPT_FIELD(allSplatTexturesFlag),
    SCRIPT_FIELD(treePrototypes), SCRIPT_FIELD(allTreePrototypesFlag), SCRIPT_FIELD(detailPrototypes),
    SCRIPT_FIELD(allDetailPrototypesFlag), SCRIPT_FIELD(splatWeights), SCRIPT_FIELD(splatKeyWeights),
    SCRIPT_FIELD(splatTotals), SCRIPT_FIELD(splatCount), SCRIPT_FIELD(colorWeights), SCRIPT_FIELD(colorTotals),
    SCRIPT_FIELD(colorChannelCount), SCRIPT_FIELD(grassWeights), SCRIPT_FIELD(heightmapResolutionChoice),
    SCRIPT_FIELD(alphamapResolutionChoice), SCRIPT_FIELD(baseMapResolutionChoice), SCRIPT_FIELD(detailPerPatchChoice),
    SCRIPT_FIELD(size), SCRIPT_FIELD(flagB), SCRIPT_FIELD(gridX), SCRIPT_FIELD(gridY), SCRIPT_FIELD(gridCount),
    SCRIPT_FIELD(worldRect), SCRIPT_FIELD(flagC), SCRIPT_FIELD(heightmapScale), SCRIPT_FIELD(selection),
    SCRIPT_FIELD(filePath), SCRIPT_FIELD(heightmapResolution), SCRIPT_FIELD(alphamapResolution),
    SCRIPT_FIELD(detailResolution), SCRIPT_FIELD(detailResolutionPerPatch), SCRIPT_FIELD(baseMapResolution),
    SCRIPT_FIELD(sizeSynced), SCRIPT_FIELD(resolutionsSynced), SCRIPT_FIELD(splatsSynced), SCRIPT_FIELD(treesSynced),
    SCRIPT_FIELD(detailsSynced), SCRIPT_FIELD(alphamapSpacing), SCRIPT_FIELD(heightmapSpacing),
    SCRIPT_FIELD(detailSpacing), SCRIPT_FIELD(detailScale), SCRIPT_FIELD(flagD), SCRIPT_FIELD(flagE),
    SCRIPT_FIELD(flagF), SCRIPT_FIELD(flagG), SCRIPT_FIELD(heightmapPixelError), SCRIPT_FIELD(heightmapMaximumLOD),
    SCRIPT_FIELD(castShadows), SCRIPT_FIELD(basemapDistance), SCRIPT_FIELD(treeDistance),
    SCRIPT_FIELD(detailObjectDistance), SCRIPT_FIELD(detailObjectDensity), SCRIPT_FIELD(treeMaximumFullLODCount),
    SCRIPT_FIELD(treeBillboardDistance), SCRIPT_FIELD(treeCrossFadeLength), SCRIPT_FIELD(drawTreesAndDetails),
    SCRIPT_FIELD(terrainDrawTreesAndDetails), SCRIPT_FIELD(settingsComponent), SCRIPT_FIELD(settingsFlagB),
    SCRIPT_FIELD(settingsOnTerrain), SCRIPT_FIELD(wavingGrassSpeed), SCRIPT_FIELD(wavingGrassAmount),
    SCRIPT_FIELD(wavingGrassStrength), SCRIPT_FIELD(wavingGrassTint), SCRIPT_METHOD(InsertSplatTexture),
    SCRIPT_METHOD(RemoveSplatTexture), SCRIPT_METHOD(ClearSplatTextures), SCRIPT_METHOD(InsertTreePrototype),
    SCRIPT_METHOD(RemoveTreePrototype), SCRIPT_METHOD(ClearTreePrototypes), SCRIPT_METHOD(InsertDetailPrototype),
    SCRIPT_METHOD(RemoveDetailPrototype), SCRIPT_METHOD(ClearDetailPrototypes), SCRIPT_METHOD(RemoveEmptySplatTextures),
    SCRIPT_METHOD(RemoveEmptyTreePrototypes), SCRIPT_METHOD(RemoveEmptyDetailPrototypes),
    SCRIPT_METHOD(LinkAllNeighbours), SCRIPT_METHOD(LinkNeighbours), SCRIPT_METHOD(FindNeighbour), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TerrainTile::ctor()
{
    neighbours = Array<Ref<TerrainTile>>::New(4);
    neighbourIndices = TileNeighborIndices::New();
    area = TerrainArea::New();
    splatTextures = List<Ref<SplatTextureEntry>>::New();
    colorMapEntry = SplatTextureEntry::New();
    treePrototypes = List<Ref<TreePrototypeSettings>>::New();
    detailPrototypes = List<Ref<DetailPrototypeSettings>>::New();
    filePath = FilePathRecord::New();
}

void TerrainTile::InsertSplatTexture(int32_t i)
{
    splatTextures->Insert(i, SplatTextureEntry::New());
}

void TerrainTile::RemoveSplatTexture(int32_t i)
{
    if (splatTextures->get_Count() > 0)
        splatTextures->RemoveAt(i);
}

void TerrainTile::ClearSplatTextures()
{
    splatTextures->Clear();
}

void TerrainTile::InsertTreePrototype(int32_t i)
{
    treePrototypes->Insert(i, TreePrototypeSettings::New());
}

void TerrainTile::RemoveTreePrototype(int32_t i)
{
    if (treePrototypes->get_Count() > 0)
        treePrototypes->RemoveAt(i);
}

void TerrainTile::ClearTreePrototypes()
{
    treePrototypes->Clear();
}

void TerrainTile::InsertDetailPrototype(int32_t i)
{
    detailPrototypes->Insert(i, DetailPrototypeSettings::New());
}

void TerrainTile::RemoveDetailPrototype(int32_t i)
{
    if (detailPrototypes->get_Count() > 0)
        detailPrototypes->RemoveAt(i);
}

void TerrainTile::ClearDetailPrototypes()
{
    detailPrototypes->Clear();
}

void TerrainTile::RemoveEmptySplatTextures()
{
    for (int32_t i = 0; i < splatTextures->get_Count();)
        if (!splatTextures->get_Item(i)->texture)
            splatTextures->RemoveAt(i);
        else
            ++i;
}

void TerrainTile::RemoveEmptyTreePrototypes()
{
    for (int32_t i = 0; i < treePrototypes->get_Count();)
        if (!treePrototypes->get_Item(i)->prefab)
            treePrototypes->RemoveAt(i);
        else
            ++i;
}

void TerrainTile::RemoveEmptyDetailPrototypes()
{
    for (int32_t i = 0; i < detailPrototypes->get_Count();)
    {
        Ref<DetailPrototypeSettings> entry = detailPrototypes->get_Item(i);
        if (!entry->prototype && !entry->prototypeTexture)
            detailPrototypes->RemoveAt(i);
        else
            ++i;
    }
}

void TerrainTile::LinkAllNeighbours(Ref<List<Ref<TerrainTile>>> tiles)
{
    for (int32_t i = 0; i < tiles->get_Count(); ++i)
        tiles->get_Item(i)->LinkNeighbours(tiles);
}

void TerrainTile::LinkNeighbours(Ref<List<Ref<TerrainTile>>> tiles)
{
    Ref<Array<Ref<Terrain>>> terrains = Array<Ref<Terrain>>::New(4);
    for (int32_t d = 0; d < 4; ++d)
    {
        FindNeighbour(tiles, d);
        Ref<TerrainTile> neighbour = (*neighbours)[d];
        (*terrains)[d] = neighbour ? neighbour->terrain : nullptr;
    }
    if (terrain)
        terrain->SetNeighbors((*terrains)[3], (*terrains)[0], (*terrains)[1], (*terrains)[2]);
}

void TerrainTile::FindNeighbour(Ref<List<Ref<TerrainTile>>> tiles, int32_t direction)
{
    float dx = -1, dz = 0;
    if (direction == 0)
        dx = 0, dz = 1;
    else if (direction == 1)
        dx = 1, dz = 0;
    else if (direction == 2)
        dx = 0, dz = -1;
    (*neighbours)[direction] = nullptr;
    for (int32_t i = 0; i < tiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = tiles->get_Item(i);
        if (!tile->terrain)
            continue;
        const Vector3 own = terrain->get_transform()->get_position();
        const Vector3 size = terrain->get_terrainData()->get_size();
        const Vector3 other = tile->terrain->get_transform()->get_position();
        // A zero-size terrain would find itself at offset zero.
        if (tile.object() == this)
            continue;
        if (other.x == own.x + size.x * dx && other.z == own.z + size.z * dz)
        {
            (*neighbours)[direction] = tile;
            return;
        }
    }
}
} // namespace Game::ScriptAssembly
