#pragma once
// A generator set up as the generation step leaves it at one sample: one group whose area is
// 64 x 64 world units in steps of 1, one layer of a chosen kind with one filter (its stages
// removed, so the filter hands on its source value), the first tile current with four-entry weight
// arrays, and a small height buffer.
#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Random.h"

namespace TerrainGeneratorTests
{
struct Sample
{
    Ref<Generator> g;
    Ref<LayerGroup> group;
    Ref<GeneratorLayer> layer;
    Ref<TerrainFilter> filter;
    Ref<TerrainTile> tile;
};

inline Ref<AnimationCurve> Line(float from, float to)
{
    return AnimationCurve::Linear(0, from, 1, to);
}

inline Ref<Array<float>> Floats(std::initializer_list<float> values)
{
    Ref<Array<float>> a = Array<float>::New(int32_t(values.size()));
    int32_t i = 0;
    for (float v : values)
        (*a)[i++] = v;
    return a;
}

// A one-colour texture of w x h.
inline Ref<Texture2D> Filled(int32_t w, int32_t h, Color c)
{
    Ref<Texture2D> t = Texture2D::New(w, h);
    for (int32_t z = 0; z < h; ++z)
        for (int32_t x = 0; x < w; ++x)
            t->SetPixel(x, z, c);
    t->Apply();
    return t;
}

inline Sample NewSample(GeneratorFixture& fixture, int32_t kind)
{
    Sample s;
    s.g = fixture.NewGenerator();
    s.group = s.g->layerGroups->get_Item(0);
    s.g->activeGroup = s.group;
    s.group->area->area = Rect(0, 0, 64, 64);
    s.group->area->gridStepX = 1;
    s.layer = GeneratorFixture::AddLayer(s.g, s.group, kind, 0, 1);
    s.filter = s.g->filters->get_Item(s.layer->filterIndices->indices->get_Item(0));
    s.filter->stages->Clear();
    s.tile = s.g->terrainTiles->get_Item(0);
    s.g->currentTile = s.tile;
    s.g->currentLayer = s.layer;
    s.tile->splatWeights = Floats({0, 0, 0, 0});
    s.tile->splatKeyWeights = Floats({0, 0, 0, 0});
    s.tile->splatTotals = Floats({0, 0, 0, 0});
    s.tile->colorWeights = Floats({0, 0, 0, 0});
    s.tile->colorTotals = Floats({0, 0, 0, 0});
    s.tile->grassWeights = Floats({0, 0, 0, 0});
    s.g->heightBuffer = scriptrt::Array2<float>::New(4, 4);
    s.g->sampleValue = 0;
    s.g->filterCarry = 0;
    return s;
}

// A game object with a mesh filter holding `mesh`, destroyed after the test.
inline Ref<GameObject> MeshObject(GeneratorFixture& fixture, Ref<QuellinEngine::Mesh> mesh)
{
    Ref<GameObject> o = GameObject::New(System::String::FromUTF8("Mesh"));
    fixture.objects.push_back(o);
    o->AddComponent<QuellinEngine::MeshFilter>()->set_sharedMesh(mesh);
    return o;
}

inline Ref<QuellinEngine::Mesh> BuildMesh(std::initializer_list<Vector3> vertices,
                                          std::initializer_list<int32_t> triangles)
{
    Ref<QuellinEngine::Mesh> mesh = QuellinEngine::Mesh::New();
    Ref<Array<Vector3>> v = Array<Vector3>::New(int32_t(vertices.size()));
    int32_t i = 0;
    for (Vector3 p : vertices)
        (*v)[i++] = p;
    Ref<Array<int32_t>> t = Array<int32_t>::New(int32_t(triangles.size()));
    i = 0;
    for (int32_t k : triangles)
        (*t)[i++] = k;
    mesh->set_vertices(v);
    mesh->set_triangles(t);
    mesh->RecalculateNormals();
    return mesh;
}

// A box of `size` centred on its origin: eight corners, two triangles a face.
inline Ref<QuellinEngine::Mesh> BoxMesh(Vector3 size)
{
    const float x = size.x / 2, y = size.y / 2, z = size.z / 2;
    return BuildMesh(
        {Vector3(-x, -y, -z), Vector3(x, -y, -z), Vector3(-x, y, -z), Vector3(x, y, -z), Vector3(-x, -y, z),
         Vector3(x, -y, z), Vector3(-x, y, z), Vector3(x, y, z)},
        {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6});
}

// A square of side `side` in the xz plane, facing up.
inline Ref<QuellinEngine::Mesh> SquareMesh(float side)
{
    const float h = side / 2;
    return BuildMesh({Vector3(-h, 0, -h), Vector3(h, 0, -h), Vector3(h, 0, h), Vector3(-h, 0, h)}, {0, 2, 1, 0, 3, 2});
}

// A mask of the generator's pool named by the filter, with its stages removed.
inline Ref<TerrainMask> AddMaskTo(const Sample& s, int32_t source, int32_t blend = 0, float strength = 1)
{
    s.g->AddMask(s.filter->maskIndices->indices->get_Count(), s.filter->maskIndices);
    Ref<TerrainMask> m =
        s.g->masks->get_Item(s.filter->maskIndices->indices->get_Item(s.filter->maskIndices->indices->get_Count() - 1));
    m->stages->Clear();
    m->sourceKind = source;
    m->blendMode = blend;
    m->strength = strength;
    return m;
}
} // namespace TerrainGeneratorTests
