#include "Game/TerrainGenerator/Demo/TileMeshDemo.h"

#include <cmath>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TileMeshDemo, "Game.ScriptAssembly", SCRIPT_FIELD(meshMaterial),
               SCRIPT_FIELD(seed), SCRIPT_FIELD(tileWidth), SCRIPT_FIELD(heightRange), SCRIPT_FIELD(samples),
               SCRIPT_METHOD(Start));

namespace Game::ScriptAssembly
{
namespace
{
// A few long waves in world coordinates, so that tiles sharing an edge share its heights.
float Field(float x, float z, const float (&phase)[4])
{
    return 0.5f + 0.25f * std::sin(x * 0.013f + phase[0]) * std::cos(z * 0.011f + phase[1]) +
           0.12f * std::sin((x + z) * 0.021f + phase[2]) + 0.06f * std::cos(x * 0.035f - z * 0.029f + phase[3]);
}
} // namespace

void TileMeshDemo::Start()
{
    Ref<TerrainGenerator> g = get_gameObject()->AddComponent<TerrainGenerator>();
    Ref<TerrainTile> first = TerrainTile::New();
    g->terrainTiles->Add(first);
    first->size = Vector3(tileWidth, heightRange, tileWidth);
    first->heightmapResolution = float(samples);
    first->alphamapResolution = 16;
    first->baseMapResolution = 16;
    first->detailResolution = 16;
    g->CreateTerrainGrid(first, 2, 2);

    QuellinEngine::Random::set_seed(seed);
    float phase[4];
    for (float& p : phase)
        p = QuellinEngine::Random::Range(0.0f, 6.2831853f);
    const int32_t w = samples;
    const float step = tileWidth / float(w - 1);
    for (int32_t k = 0; k < g->terrainTiles->get_Count(); ++k)
    {
        Ref<Terrain> terrain = g->terrainTiles->get_Item(k)->terrain;
        const Vector3 p = terrain->get_transform()->get_position();
        Ref<scriptrt::Array2<float>> heights = scriptrt::Array2<float>::New(w, w);
        for (int32_t i = 0; i < w; ++i)
            for (int32_t j = 0; j < w; ++j)
                heights->at(i, j) = Field(p.x + step * float(j), p.z + step * float(i), phase);
        terrain->get_terrainData()->SetHeights(0, 0, heights);
    }

    g->settings->meshMaterial = meshMaterial;
    QuellinEngine::Debug::Log(g->ConvertTilesToMeshes());
    g->AssignTileNeighbourIndices();
    const Vector3 size(tileWidth, heightRange, tileWidth);
    for (int32_t k = 0; k < g->terrainTiles->get_Count(); ++k)
    {
        Ref<TerrainTile> tile = g->terrainTiles->get_Item(k);
        Ref<Array<Vector3>> normals = Array<Vector3>::New(w * w);
        for (int32_t row = 0; row < w; ++row)
            for (int32_t column = 0; column < w; ++column)
            {
                // Corners belong to the first-row and last-row variants.
                Ref<TerrainMeshData> n;
                if (row == 0)
                    n = TerrainGenerator::VertexNormalBottomEdge(tile, g->tileMeshRecords, column, w, step, size);
                else if (row == w - 1)
                    n = TerrainGenerator::VertexNormalTopEdge(tile, g->tileMeshRecords, column, w, step, size);
                else if (column == 0)
                    n = TerrainGenerator::VertexNormalLeftEdge(tile, g->tileMeshRecords, row, w, step, tileWidth);
                else if (column == w - 1)
                    n = TerrainGenerator::VertexNormalRightEdge(tile, g->tileMeshRecords, row, w, step, tileWidth);
                else
                    n = TerrainGenerator::VertexNormalInner(g->tileMeshRecords->get_Item(tile->index), row * w + column,
                                                            w, step);
                (*normals)[row * w + column] = n->normal;
            }
        g->tileMeshes->get_Item(tile->index)->set_normals(normals);
        tile->terrain->get_gameObject()->SetActive(false);
    }
}
} // namespace Game::ScriptAssembly
