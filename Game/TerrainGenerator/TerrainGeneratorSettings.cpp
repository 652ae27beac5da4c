// The display settings of the tiles' terrains: read into the records, copied from one record to a
// terrain, and one edited setting pushed to its tile or to every tile. A record keeps its settings
// either on the engine terrain or in the terrain object's settings component, which puts them on
// the terrain when it starts.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
// One setting of the family: the record field, the terrain property, the component field, and
// whether records without a live terrain still take the edited value.
template<class V>
struct Setting
{
    V TerrainTile::*field;
    void (Terrain::*setTerrain)(V);
    V TerrainSettings::*component;
    bool copyWithoutTerrain;
};

template<class V>
void Put(Ref<TerrainTile> target, bool onTerrain, V value, const Setting<V>& s)
{
    if (onTerrain)
        (*(target->terrain).*s.setTerrain)(value);
    else
        (*target->settingsComponent).*s.component = value;
}

template<class V>
void Propagate(Ref<List<Ref<TerrainTile>>> tiles, Ref<TerrainTile> tile, bool all, const Setting<V>& s)
{
    const V value = (*tile).*s.field;
    if (!all)
    {
        if (Live(tile->terrain))
            Put(tile, tile->settingsOnTerrain, value, s);
        return;
    }
    // The edited record's flag decides where the value goes on every tile.
    const bool onTerrain = tile->settingsOnTerrain;
    for (int32_t i = 0; i < tiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = tiles->get_Item(i);
        const bool live = Live(r->terrain);
        if (live || s.copyWithoutTerrain)
            (*r).*s.field = value;
        if (live)
            Put(r, onTerrain, value, s);
    }
}

template<class V>
void PropagateToData(Ref<List<Ref<TerrainTile>>> tiles, Ref<TerrainTile> tile, bool all, V TerrainTile::*field,
                     void (TerrainData::*set)(V))
{
    const V value = (*tile).*field;
    if (!all)
    {
        if (Live(tile->terrain))
            (*(tile->terrain->get_terrainData()).*set)(value);
        return;
    }
    for (int32_t i = 0; i < tiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = tiles->get_Item(i);
        if (!Live(r->terrain) || !Live(r->terrain->get_terrainData()))
            continue;
        (*(r->terrain->get_terrainData()).*set)(value);
        (*r).*field = value;
    }
}
} // namespace

void TerrainGenerator::GatherTerrainSettings(Ref<TerrainTile> source)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        r->settingsOnTerrain = source->settingsOnTerrain;
        r->settingsFlagB = source->settingsFlagB;
        if (!Live(r->terrain) || !Live(r->terrain->get_terrainData()))
            continue;
        Ref<Terrain> t = r->terrain;
        if (r->settingsOnTerrain)
        {
            r->heightmapPixelError = t->get_heightmapPixelError();
            r->heightmapMaximumLOD = t->get_heightmapMaximumLOD();
            r->basemapDistance = t->get_basemapDistance();
            r->castShadows = t->get_castShadows();
            r->drawTreesAndDetails = r->terrainDrawTreesAndDetails;
            r->treeDistance = t->get_treeDistance();
            r->detailObjectDistance = t->get_detailObjectDistance();
            r->detailObjectDensity = t->get_detailObjectDensity();
            r->treeBillboardDistance = t->get_treeBillboardDistance();
            r->treeCrossFadeLength = t->get_treeCrossFadeLength();
            r->treeMaximumFullLODCount = t->get_treeMaximumFullLODCount();
            continue;
        }
        Ref<TerrainSettings> c = t->get_gameObject()->GetComponent<TerrainSettings>();
        if (!Live(c))
            c = t->get_gameObject()->AddComponent<TerrainSettings>();
        r->settingsComponent = c;
        r->heightmapMaximumLOD = c->maximumLod;
        r->heightmapPixelError = c->pixelError;
        r->basemapDistance = c->basemapDistance;
        r->castShadows = c->castShadows;
        r->drawTreesAndDetails = c->drawTreesAndDetails;
        r->treeDistance = c->treeDistance;
        r->detailObjectDistance = c->detailDistance;
        r->detailObjectDensity = c->detailDensity;
        r->treeBillboardDistance = c->billboardDistance;
        r->treeCrossFadeLength = c->crossFadeLength;
        r->treeMaximumFullLODCount = c->fullLodCount;
    }
}

void TerrainGenerator::CopyTerrainSettings(Ref<TerrainTile> target, Ref<TerrainTile> source)
{
    Ref<Terrain> t = target->terrain;
    t->set_heightmapPixelError(source->heightmapPixelError);
    t->set_heightmapMaximumLOD(source->heightmapMaximumLOD);
    t->set_basemapDistance(source->basemapDistance);
    t->set_castShadows(source->castShadows);
    t->set_treeDistance(source->treeDistance);
    t->set_detailObjectDistance(source->detailObjectDistance);
    t->set_detailObjectDensity(source->detailObjectDensity);
    t->set_treeBillboardDistance(source->treeBillboardDistance);
    t->set_treeCrossFadeLength(source->treeCrossFadeLength);
    t->set_treeMaximumFullLODCount(source->treeMaximumFullLODCount);
}

void TerrainGenerator::SetPixelError(Ref<TerrainTile> tile, bool all)
{
    Propagate<float>(
        terrainTiles, tile, all,
        {&TerrainTile::heightmapPixelError, &Terrain::set_heightmapPixelError, &TerrainSettings::pixelError, false});
}

void TerrainGenerator::SetMaximumLod(Ref<TerrainTile> tile, bool all)
{
    Propagate<int32_t>(
        terrainTiles, tile, all,
        {&TerrainTile::heightmapMaximumLOD, &Terrain::set_heightmapMaximumLOD, &TerrainSettings::maximumLod, false});
}

void TerrainGenerator::SetBasemapDistance(Ref<TerrainTile> tile, bool all)
{
    Propagate<float>(
        terrainTiles, tile, all,
        {&TerrainTile::basemapDistance, &Terrain::set_basemapDistance, &TerrainSettings::basemapDistance, false});
}

void TerrainGenerator::SetDetailDistance(Ref<TerrainTile> tile, bool all)
{
    Propagate<float>(terrainTiles, tile, all,
                     {&TerrainTile::detailObjectDistance, &Terrain::set_detailObjectDistance,
                      &TerrainSettings::detailDistance, true});
}

void TerrainGenerator::SetDetailDensity(Ref<TerrainTile> tile, bool all)
{
    Propagate<float>(
        terrainTiles, tile, all,
        {&TerrainTile::detailObjectDensity, &Terrain::set_detailObjectDensity, &TerrainSettings::detailDensity, false});
}

void TerrainGenerator::SetTreeDistance(Ref<TerrainTile> tile, bool all)
{
    Propagate<float>(terrainTiles, tile, all,
                     {&TerrainTile::treeDistance, &Terrain::set_treeDistance, &TerrainSettings::treeDistance, true});
}

void TerrainGenerator::SetBillboardDistance(Ref<TerrainTile> tile, bool all)
{
    Propagate<float>(terrainTiles, tile, all,
                     {&TerrainTile::treeBillboardDistance, &Terrain::set_treeBillboardDistance,
                      &TerrainSettings::billboardDistance, true});
}

void TerrainGenerator::SetCrossFadeLength(Ref<TerrainTile> tile, bool all)
{
    Propagate<float>(terrainTiles, tile, all,
                     {&TerrainTile::treeCrossFadeLength, &Terrain::set_treeCrossFadeLength,
                      &TerrainSettings::crossFadeLength, false});
}

void TerrainGenerator::SetFullLodCount(Ref<TerrainTile> tile, bool all)
{
    Propagate<int32_t>(terrainTiles, tile, all,
                       {&TerrainTile::treeMaximumFullLODCount, &Terrain::set_treeMaximumFullLODCount,
                        &TerrainSettings::fullLodCount, true});
}

void TerrainGenerator::SetCastShadows(Ref<TerrainTile> tile, bool all)
{
    Propagate<bool>(terrainTiles, tile, all,
                    {&TerrainTile::castShadows, &Terrain::set_castShadows, &TerrainSettings::castShadows, true});
}

void TerrainGenerator::SetDrawTreesAndDetails(Ref<TerrainTile> tile, bool all, bool on)
{
    const bool onTerrain = tile->settingsOnTerrain;
    auto put = [&](Ref<TerrainTile> target) {
        if (!onTerrain)
        {
            target->settingsComponent->drawTreesAndDetails = on;
            return;
        }
        // A terrain has no drawing switch: zero distances hide trees and details, and the record
        // keeps the wanted distances to restore them.
        target->terrain->set_detailObjectDistance(on ? tile->detailObjectDistance : 0.0f);
        target->terrain->set_treeDistance(on ? tile->treeDistance : 0.0f);
        target->terrainDrawTreesAndDetails = on;
    };
    if (!all)
    {
        if (Live(tile->terrain))
            put(tile);
        return;
    }
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        if (Live(r->terrain))
            put(r);
    }
}

void TerrainGenerator::SetMaterialTemplate(Ref<TerrainTile> tile, bool all)
{
    if (!all)
        return;
    Ref<Material> material = tile->terrain->get_materialTemplate();
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> r = terrainTiles->get_Item(i);
        if (Live(r->terrain))
            r->terrain->set_materialTemplate(material);
    }
}

void TerrainGenerator::SetWavingGrassSpeed(Ref<TerrainTile> tile, bool all)
{
    PropagateToData<float>(terrainTiles, tile, all, &TerrainTile::wavingGrassSpeed, &TerrainData::set_wavingGrassSpeed);
}

void TerrainGenerator::SetWavingGrassAmount(Ref<TerrainTile> tile, bool all)
{
    PropagateToData<float>(terrainTiles, tile, all, &TerrainTile::wavingGrassAmount,
                           &TerrainData::set_wavingGrassAmount);
}

void TerrainGenerator::SetWavingGrassStrength(Ref<TerrainTile> tile, bool all)
{
    PropagateToData<float>(terrainTiles, tile, all, &TerrainTile::wavingGrassStrength,
                           &TerrainData::set_wavingGrassStrength);
}

void TerrainGenerator::SetWavingGrassTint(Ref<TerrainTile> tile, bool all)
{
    PropagateToData<Color>(terrainTiles, tile, all, &TerrainTile::wavingGrassTint, &TerrainData::set_wavingGrassTint);
}
} // namespace Game::ScriptAssembly
