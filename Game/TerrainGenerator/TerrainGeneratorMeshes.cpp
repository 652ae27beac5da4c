// Active terrain tiles turned into plain mesh objects (one per tile, under one new parent), and
// the vertex normals of such grid meshes: a smoothed normal from the eight surrounding vertices,
// taking the vertices across a tile edge from the neighbouring tile's mesh so that the normals of
// the shared edge match on both sides.
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/MeshRenderer.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TileMeshRecord, "Game.ScriptAssembly", SCRIPT_FIELD(vertices));

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::Mesh;
using QuellinEngine::TerrainData;

namespace
{
// Where the ring of a vertex at (row, column) of a tile's grid comes from: the tile's own vertices,
// or, beyond an edge, the neighbouring tile's, moved into this tile's frame. Tiles share their edge
// rows and columns, so the vertex one step past an edge is the neighbour's second one in.
struct Ring
{
    Ref<Array<Vector3>> own;
    Ref<TerrainTile> tile;
    Ref<List<Ref<TileMeshRecord>>> records;
    int32_t width = 0;
    float sizeX = 0;
    float sizeZ = 0;

    bool At(int32_t row, int32_t column, Vector3& out) const
    {
        const int32_t tx = column < 0 ? -1 : column > width - 1 ? 1 : 0;
        const int32_t tz = row < 0 ? -1 : row > width - 1 ? 1 : 0;
        if (tx == 0 && tz == 0)
        {
            out = (*own)[row * width + column];
            return true;
        }
        Ref<TileNeighborIndices> n = tile->neighbourIndices;
        int32_t k = -1;
        if (tz == 0)
            k = tx < 0 ? n->left : n->right;
        else if (tx == 0)
            k = tz < 0 ? n->bottom : n->top;
        else
        {
            // A diagonal tile counts only when the tile across the x edge is there too.
            const int32_t across = tx < 0 ? n->left : n->right;
            if (across < 0)
                return false;
            k = tz < 0 ? (tx < 0 ? n->bottomLeft : n->bottomRight) : (tx < 0 ? n->topLeft : n->topRight);
        }
        if (k < 0)
            return false;
        const int32_t c = tx < 0 ? width - 2 : tx > 0 ? 1 : column;
        const int32_t r = tz < 0 ? width - 2 : tz > 0 ? 1 : row;
        out = (*records->get_Item(k)->vertices)[r * width + c] + Vector3(float(tx) * sizeX, 0, float(tz) * sizeZ);
        return true;
    }
};

template<class RingOf>
Ref<TerrainMeshData> NormalAt(const RingOf& ring, Vector3 center, float step)
{
    // The products in their fixed order, as (dr, dc) pairs of their two ring vertices.
    static const int32_t kProducts[8][4] = {{-1, -1, -1, 0}, {-1, 0, -1, 1}, {0, -1, -1, -1}, {-1, 1, 0, 1},
                                            {1, -1, 0, -1},  {0, 1, 1, 1},   {1, 0, 1, -1},   {1, 1, 1, 0}};
    Vector3 sum(0, 0, 0);
    int32_t count = 0;
    for (const auto& p : kProducts)
    {
        Vector3 a, b;
        if (!ring(p[0], p[1], a) || !ring(p[2], p[3], b))
            continue;
        sum = sum + Vector3::Cross(a - center, b - center);
        ++count;
    }
    Ref<TerrainMeshData> result = TerrainMeshData::New();
    Vector3 normal = Vector3::Normalize(count > 0 ? sum / float(count) : sum);
    normal.y = -normal.y;
    result->normal = normal;
    Vector3 right = center, left = center;
    ring(0, 1, right);
    ring(0, -1, left);
    const Vector4 t = Vector4::Normalize(Vector4(-step, right.y - left.y, 0, -step));
    result->tangent = Vector3(t.x, t.y, t.z);
    return result;
}

Ref<TerrainMeshData> EdgeNormal(Ref<TerrainTile> tile, Ref<List<Ref<TileMeshRecord>>> records, int32_t row,
                                int32_t column, int32_t width, float step, float sizeX, float sizeZ)
{
    Ring ring{records->get_Item(tile->index)->vertices, tile, records, width, sizeX, sizeZ};
    const Vector3 center = (*ring.own)[row * width + column];
    return NormalAt([&](int32_t dr, int32_t dc, Vector3& out) { return ring.At(row + dr, column + dc, out); }, center,
                    step);
}
} // namespace

Text TerrainGenerator::ConvertTilesToMeshes()
{
    int32_t active = 0;
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        if (!Live(tile->terrain))
            return Str(kMeshErrorNoTerrain);
        if (!Live(tile->terrain->get_terrainData()))
            return Str(kMeshErrorNoTerrainData);
        // 129 samples a side keep a tile's mesh below 65536 vertices.
        if (tile->terrain->get_terrainData()->get_heightmapResolution() >= 130)
            return Str(kMeshErrorResolution);
        if (tile->active)
            ++active;
    }
    if (active == 0)
        return Str(kMeshErrorNoActiveTile);
    Ref<GameObject> parent = GameObject::New(Str(kTileMeshParentName));
    tileMeshes = List<Ref<Mesh>>::New();
    tileMeshRecords = List<Ref<TileMeshRecord>>::New();
    int32_t converted = 0;
    for (int32_t k = 0; k < terrainTiles->get_Count(); ++k)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(k);
        if (!tile->active)
            continue;
        tile->index = k;
        Ref<Mesh> mesh = CreateTileMesh(tile, parent);
        tileMeshes->Add(mesh);
        Ref<TileMeshRecord> record = TileMeshRecord::New();
        tileMeshRecords->Add(record);
        record->vertices = mesh->get_vertices();
        ++converted;
    }
    return Str(std::string(kMeshStatusBefore) + std::to_string(converted) + kMeshStatusAfter);
}

Ref<Mesh> TerrainGenerator::CreateTileMesh(Ref<TerrainTile> tile, Ref<GameObject> parent)
{
    if (!Live(tile->terrain) || !Live(tile->terrain->get_terrainData()))
        return nullptr;
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    const int32_t R = data->get_heightmapResolution();
    const int32_t n = R - 1;
    const Vector3 size = data->get_size();
    Ref<Array<Vector3>> vertices = Array<Vector3>::New(R * R);
    Ref<Array<Vector2>> uv = Array<Vector2>::New(R * R);
    for (int32_t i = 0; i < R; ++i)
        for (int32_t j = 0; j < R; ++j)
        {
            const int32_t k = i * R + j;
            (*vertices)[k] = Vector3(size.x / float(n) * float(j), data->GetHeight(j, i), size.z / float(n) * float(i));
            // Divided by R, not R - 1: the far edge stays below 1.
            (*uv)[k] = Vector2(float(j) / float(R), float(i) / float(R));
        }
    // Room for R × R cells; the entries past the n × n real ones stay 0, degenerate triangles.
    Ref<Array<int32_t>> triangles = Array<int32_t>::New(6 * R * R);
    int32_t at = 0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t k = 0; k < n; ++k)
        {
            const int32_t h = j * R + k;
            for (int32_t v : {h + 1, h, h + R, h + 1, h + R, h + R + 1})
                (*triangles)[at++] = v;
        }
    Ref<GameObject> object = GameObject::New();
    object->get_transform()->set_position(tile->terrain->get_transform()->get_position());
    object->get_transform()->set_parent(parent->get_transform());
    object->set_name(tile->terrainName);
    Ref<Mesh> mesh = Mesh::New();
    Ref<QuellinEngine::MeshFilter> filter = object->AddComponent<QuellinEngine::MeshFilter>();
    Ref<QuellinEngine::MeshRenderer> renderer = object->AddComponent<QuellinEngine::MeshRenderer>();
    renderer->set_material(settings->meshMaterial);
    filter->set_mesh(mesh);
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->set_uv(uv);
    return mesh;
}

Ref<TerrainMeshData> TerrainGenerator::VertexNormalInner(Ref<TileMeshRecord> record, int32_t index, int32_t width,
                                                         float step)
{
    Ref<Array<Vector3>> v = record->vertices;
    return NormalAt(
        [&](int32_t dr, int32_t dc, Vector3& out) {
            out = (*v)[index + dr * width + dc];
            return true;
        },
        (*v)[index], step);
}

Ref<TerrainMeshData> TerrainGenerator::VertexNormalLeftEdge(Ref<TerrainTile> tile,
                                                            Ref<List<Ref<TileMeshRecord>>> records, int32_t row,
                                                            int32_t width, float step, float sizeX)
{
    return EdgeNormal(tile, records, row, 0, width, step, sizeX, 0);
}

Ref<TerrainMeshData> TerrainGenerator::VertexNormalRightEdge(Ref<TerrainTile> tile,
                                                             Ref<List<Ref<TileMeshRecord>>> records, int32_t row,
                                                             int32_t width, float step, float sizeX)
{
    return EdgeNormal(tile, records, row, width - 1, width, step, sizeX, 0);
}

Ref<TerrainMeshData> TerrainGenerator::VertexNormalBottomEdge(Ref<TerrainTile> tile,
                                                              Ref<List<Ref<TileMeshRecord>>> records, int32_t column,
                                                              int32_t width, float step, Vector3 size)
{
    return EdgeNormal(tile, records, 0, column, width, step, size.x, size.z);
}

Ref<TerrainMeshData> TerrainGenerator::VertexNormalTopEdge(Ref<TerrainTile> tile,
                                                           Ref<List<Ref<TileMeshRecord>>> records, int32_t column,
                                                           int32_t width, float step, Vector3 size)
{
    return EdgeNormal(tile, records, width - 1, column, width, step, size.x, size.z);
}
} // namespace Game::ScriptAssembly
