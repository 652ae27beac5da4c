// The terrain generator's steps over one 513 x 513 tile (alphamap and detail 512) with three layers
// (heights from a constant with a 4-octave noise stage; a splat layer by height over two textures
// with a steepness mask; a grass layer with a steepness mask), one phase per output, framesPerSecond
// 1, against a plain loop over the same samples that calls the engine's native Perlin noise, curve
// evaluation and height reads directly, with the same masks, writing heights into a float array,
// weights into the alphamap texture through the native pixel write and densities into int arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/DetailPrototype.h"
#include "ScriptAPI/Terrain.h"

namespace
{
namespace Q = QuellinEngine;
using Game::ScriptAssembly::GeneratorLayer;
using Game::ScriptAssembly::LayerGroup;
using Game::ScriptAssembly::List;
using Game::ScriptAssembly::TerrainArea;
using Game::ScriptAssembly::TerrainCurve;
using Game::ScriptAssembly::TerrainFilter;
using Game::ScriptAssembly::TerrainGenerator;
using Game::ScriptAssembly::TerrainMask;
using Game::ScriptAssembly::TerrainTile;
using Game::ScriptAssembly::Text;
using scriptrt::Ref;

constexpr int32_t kHeights = 513;
constexpr int32_t kMaps = 512;
const Q::Vector3 kSize(512, 100, 512);

Text T(const char* text)
{
    return System::String::FromUTF8(text);
}

Ref<Q::AnimationCurve> Band(float a, float b, float c, float d)
{
    Ref<Q::AnimationCurve> curve = Q::AnimationCurve::Linear(0, 0, 1, 0);
    curve->AddKey(a, 0);
    curve->AddKey(b, 1);
    curve->AddKey(c, 1);
    curve->AddKey(d, 0);
    return curve;
}

// The native curve of a script curve, key for key.
::AnimationCurve Native(Ref<Q::AnimationCurve> curve)
{
    ::AnimationCurve out;
    Ref<scriptrt::Array<QuellinEngine::Keyframe>> keys = curve->get_keys();
    for (int32_t i = 0; i < keys->get_Length(); ++i)
    {
        const QuellinEngine::Keyframe& k = (*keys)[i];
        out.AddKey(::Keyframe{k.m_Time, k.m_Value, k.m_InTangent, k.m_OutTangent});
    }
    return out;
}

struct Setup
{
    Ref<TerrainGenerator> g;
    Ref<LayerGroup> group;
    Ref<TerrainArea> groupArea;
    Ref<List<Ref<GeneratorLayer>>> layers;
    Ref<TerrainTile> tile;
    Ref<QuellinEngine::TerrainData> data;
    Ref<Q::AnimationCurve> noiseCurve, maskCurve, sandCurve, grassCurve, meadowCurve;
};

Ref<GeneratorLayer> AddLayer(Setup& s, int32_t kind)
{
    const int32_t count = s.group->folders->folders->get_Item(0)->indices->get_Count();
    const int32_t index = s.g->FolderLayerPosition(count, 0, s.group);
    s.g->InsertLayer(s.group, index, kind, 0, count, false, true, false);
    Ref<GeneratorLayer> layer = s.group->layers->get_Item(index);
    s.g->AddFilter(0, layer->filterIndices);
    return layer;
}

Ref<TerrainFilter> FilterOf(Setup& s, Ref<GeneratorLayer> layer)
{
    Ref<TerrainFilter> f = s.g->filters->get_Item(layer->filterIndices->indices->get_Item(0));
    f->stages->Clear();
    return f;
}

void AddMask(Setup& s, Ref<TerrainFilter> f)
{
    s.g->AddMask(0, f->maskIndices);
    Ref<TerrainMask> m = s.g->masks->get_Item(f->maskIndices->indices->get_Item(0));
    m->stages->Clear();
    m->sourceKind = 1;
    m->blendMode = 0;
    m->stages->Add(TerrainCurve::WithCurve(s.maskCurve));
}

Setup& Generator()
{
    static Setup* s = nullptr;
    if (s != nullptr)
        return *s;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "GameScriptAssembly.dll"};
    options.engineModules = true;
    StartBenchEngine(options);
    s = new Setup();
    Ref<Q::GameObject> o = Q::GameObject::New(T("Generator"));
    s->g = o->AddComponent<TerrainGenerator>();
    s->g->AddLayerGroup(false);
    s->g->framesPerSecond = 1;
    s->data = QuellinEngine::TerrainData::New();
    s->data->set_heightmapResolution(kHeights);
    s->data->set_size(kSize);
    s->data->set_alphamapResolution(kMaps);
    s->data->SetDetailResolution(kMaps, 16);
    Ref<scriptrt::Array<Ref<QuellinEngine::SplatPrototype>>> splats =
        scriptrt::Array<Ref<QuellinEngine::SplatPrototype>>::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        (*splats)[i] = QuellinEngine::SplatPrototype::New();
        (*splats)[i]->set_texture(Q::Texture2D::New(4, 4));
    }
    s->data->set_splatPrototypes(splats);
    Ref<scriptrt::Array<Ref<QuellinEngine::DetailPrototype>>> details =
        scriptrt::Array<Ref<QuellinEngine::DetailPrototype>>::New(1);
    (*details)[0] = QuellinEngine::DetailPrototype::New();
    (*details)[0]->set_prototypeTexture(Q::Texture2D::New(2, 2));
    s->data->set_detailPrototypes(details);
    s->tile = TerrainTile::New();
    s->tile->terrain = Q::Terrain::CreateTerrainGameObject(s->data)->GetComponent<Q::Terrain>();
    s->g->terrainTiles->Clear();
    s->g->terrainTiles->Add(s->tile);
    s->g->RefreshTileFromTerrain(s->tile, T("[all][area-reset]"));
    s->group = s->g->layerGroups->get_Item(0);
    s->group->area->enabled = false;
    s->groupArea = s->group->area;
    s->noiseCurve = Q::AnimationCurve::Linear(0, 0.3f, 1, 0.3f);
    s->maskCurve = Q::AnimationCurve::Linear(0, 1, 0.4f, 0);
    s->sandCurve = Band(-1, 0, 0.25f, 0.35f);
    s->grassCurve = Band(0.25f, 0.35f, 1, 2);
    s->meadowCurve = Band(0.1f, 0.2f, 0.4f, 0.5f);

    Ref<TerrainFilter> heights = FilterOf(*s, AddLayer(*s, 0));
    heights->sourceKind = 6;
    heights->constant = 0.35f;
    Ref<TerrainCurve> noise = TerrainCurve::WithCurve(s->noiseCurve);
    noise->presetKind = 2;
    noise->viewSize = 120;
    noise->viewSteps = 4;
    noise->viewFactor = 2;
    heights->stages->Add(noise);

    Ref<GeneratorLayer> splat = AddLayer(*s, 2);
    Ref<TerrainFilter> byHeight = FilterOf(*s, splat);
    byHeight->sourceKind = 0;
    splat->splatOutput->ClearEntries();
    splat->splatOutput->InsertEntry(0, 0, 2);
    splat->splatOutput->InsertEntry(1, 1, 2);
    splat->splatOutput->choice->selectionCurve = Q::AnimationCurve::Linear(0, 0, 1, 1);
    splat->splatOutput->entryCurves->get_Item(0)->curve = s->sandCurve;
    splat->splatOutput->entryCurves->get_Item(1)->curve = s->grassCurve;
    AddMask(*s, byHeight);

    Ref<GeneratorLayer> grass = AddLayer(*s, 4);
    grass->strength = 0.1f;
    Ref<TerrainFilter> meadow = FilterOf(*s, grass);
    meadow->sourceKind = 0;
    grass->grassOutput->ClearEntries();
    grass->grassOutput->InsertEntry(0);
    grass->grassOutput->choice->selectionCurve = Q::AnimationCurve::Linear(0, 0, 1, 1);
    grass->grassOutput->curves->get_Item(0)->curve = s->meadowCurve;
    AddMask(*s, meadow);
    s->layers = s->group->layers;
    return *s;
}

// One phase of the run: the group holds only the layers of `kind`; stepped until it ends.
int64_t RunPhase(Setup& s, int32_t kind)
{
    Ref<TerrainGenerator> g = s.g;
    g->generateHeights = kind == 0;
    g->generateColorMap = false;
    g->generateSplatMap = kind == 2;
    g->generateTrees = false;
    g->generateGrass = kind == 4;
    g->generateObjects = false;
    s.group->area = s.groupArea;
    Ref<List<Ref<GeneratorLayer>>> phase = List<Ref<GeneratorLayer>>::New();
    for (int32_t l = 0; l < s.layers->get_Count(); ++l)
        if (s.layers->get_Item(l)->kind == kind)
            phase->Add(s.layers->get_Item(l));
    s.group->layers = phase;
    g->RefreshTileFromTerrain(s.tile, T("[all][area-reset]"));
    s.tile->area->resolutionChoice = 0;
    g->heightsOnly = false;
    g->pendingGroups->Clear();
    if (g->StartRun() != 1)
        return 0;
    g->generating = true;
    int64_t steps = 0;
    while (g->generating)
    {
        g->GenerateStep(g->activeGroup);
        ++steps;
    }
    return steps;
}

void BM_GeneratorSteps(benchmark::State& state)
{
    Setup& s = Generator();
    int64_t steps = 0;
    for (auto _ : state)
        for (int32_t kind : {0, 2, 4})
            steps += RunPhase(s, kind);
    state.counters["steps"] = double(steps) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * int64_t(kHeights) * kHeights * 3);
}
BENCHMARK(BM_GeneratorSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain run: the same samples, noise, curves, masks and writes without the script layer.
void BM_PlainGeneration(benchmark::State& state)
{
    Setup& s = Generator();
    ::TerrainData* native =
        dynamic_cast<::TerrainData*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(s.data.get())));
    Heightmap& map = native->GetHeightmap();
    ::Texture2D* alphamap = native->GetSplatDatabase().m_AlphaTextures[0];
    const ::AnimationCurve noiseCurve = Native(s.noiseCurve), maskCurve = Native(s.maskCurve),
                           sandCurve = Native(s.sandCurve), grassCurve = Native(s.grassCurve),
                           meadowCurve = Native(s.meadowCurve);
    std::vector<float> heights(size_t(kHeights) * kHeights);
    std::vector<int32_t> densities(size_t(kMaps) * kMaps);
    const float step = kSize.x / float(kHeights - 1);
    const float scale = 120;
    for (auto _ : state)
    {
        // Heights: the constant and four octaves of noise around it.
        for (int32_t z = 0; z < kHeights; ++z)
            for (int32_t x = 0; x < kHeights; ++x)
            {
                const float px = scale * 50.0f + float(x) * step, pz = scale * 50.0f + float(z) * step;
                float n = PerlinNoiseScriptValue(px / scale, pz / scale);
                float t = 2;
                for (int32_t o = 1; o < 4; ++o, t *= 2)
                    n += (PerlinNoiseScriptValue(px / (scale / t), pz / (scale / t)) - 0.5f) / t;
                const float c = noiseCurve.Evaluate(0.35f);
                heights[size_t(z) * kHeights + size_t(x)] = 0.35f + 2 * n * c - c;
            }
        benchmark::DoNotOptimize(heights.data());
        // Splat and grass: height and steepness read from the heightmap, masked, written out.
        for (int32_t pass = 0; pass < 2; ++pass)
            for (int32_t z = 0; z <= kMaps; ++z)
                for (int32_t x = 0; x <= kMaps; ++x)
                {
                    // The height at the sample, and the steepness of the generator's masks: the
                    // spread of the four corners one sample around it, in 1/101 steps.
                    const int32_t hx = x < kHeights ? x : kHeights - 1, hz = z < kHeights ? z : kHeights - 1;
                    const float h = map.GetHeight(hx, hz) / kSize.y;
                    const int32_t x0 = hx > 0 ? hx - 1 : 0, x1 = hx < kHeights - 1 ? hx + 1 : hx;
                    const int32_t z0 = hz > 0 ? hz - 1 : 0, z1 = hz < kHeights - 1 ? hz + 1 : hz;
                    const float corners[4] = {map.GetHeight(x0, z1), map.GetHeight(x1, z1), map.GetHeight(x0, z0),
                                              map.GetHeight(x1, z0)};
                    float lo = corners[0], hi = corners[0];
                    for (float c : corners)
                    {
                        lo = std::fmin(lo, c);
                        hi = std::fmax(hi, c);
                    }
                    const float spread = std::nearbyint((hi - lo) * 101.0f) / 101.0f;
                    const float steepness = std::atan(spread / (3.0f * step)) * 57.29578f;
                    const float mask = maskCurve.Evaluate(steepness / 90.0f);
                    const int32_t mx = x < kMaps ? x : kMaps - 1, mz = z < kMaps ? z : kMaps - 1;
                    if (pass == 0)
                    {
                        const float a = sandCurve.Evaluate(h) * mask, b = grassCurve.Evaluate(h) * mask;
                        const float sum = a + b;
                        if (sum != 0)
                            alphamap->SetPixel(0, mx, mz, ColorRGBAf(a / sum, b / sum, 0, 0));
                    }
                    else
                    {
                        int32_t& d = densities[size_t(mz) * kMaps + size_t(mx)];
                        d = int32_t(float(d) + meadowCurve.Evaluate(h) * mask * 0.1f * 32.0f);
                        d = d < 0 ? 0 : d > 16 ? 16 : d;
                    }
                }
        benchmark::DoNotOptimize(densities.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kHeights) * kHeights * 3);
}
BENCHMARK(BM_PlainGeneration)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
