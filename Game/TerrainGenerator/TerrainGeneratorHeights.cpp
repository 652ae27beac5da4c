// Edits and measures of the tiles' heightmaps and splat maps: a three-tap smoothing filter along
// rows and columns (optionally weighted by height and steepness curves), the steepness in degrees
// over a window that may reach into neighbouring tiles, the height and steepness ranges of all tiles
// or mesh sources, the seams between tiles (heights ramped to a common middle across a band, edge
// rows and columns of splat weights copied over), and splat weights normalised to sum 1.
#include <cmath>
#include <cstdint>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Mathf.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
// A tile changed by a smoothing or seam pass: red below 1.5 gains (0.5, 0.5, 1, 0.5).
void MarkTile(Ref<TerrainTile> tile)
{
    if (tile->displayColor.r < 1.5f)
        tile->displayColor = tile->displayColor + Color(0.5f, 0.5f, 1, 0.5f);
}

Ref<TerrainTile> Neighbour(Ref<TerrainTile> tile, int32_t side)
{
    if (!tile || !tile->neighbours)
        return Ref<TerrainTile>();
    return (*tile->neighbours)[side];
}

bool HasLiveData(Ref<TerrainTile> tile)
{
    return Live(tile->terrain) && Live(tile->terrain->get_terrainData());
}

// One axis of the steepness window: the low and high sample and the tiles that hold them. A side
// past the edge is read from the neighbour across it, or, without one, the window is pushed inside.
struct WindowAxis
{
    int16_t low, high;
    Ref<TerrainTile> lowTile, highTile;
};

WindowAxis MakeAxis(Ref<TerrainTile> tile, float position, float spacing, int32_t r, float f, Ref<TerrainTile> lowSide,
                    Ref<TerrainTile> highSide)
{
    WindowAxis w;
    const int32_t g = int32_t(position / spacing);
    w.low = int16_t(g - r);
    w.high = int16_t(g + r);
    w.lowTile = tile;
    w.highTile = tile;
    if (w.low < 0)
    {
        if (!lowSide)
        {
            w.low = 0;
            w.high = int16_t(2 * r);
        }
        else
        {
            w.low = int16_t(int32_t(f + float(w.low)));
            w.lowTile = lowSide;
        }
    }
    else if (float(w.high) > f)
    {
        if (!highSide)
        {
            w.low = int16_t(int32_t(float(w.low) - (float(w.high) - f)));
            w.high = int16_t(int32_t(f));
        }
        else
        {
            w.high = int16_t(int32_t(float(w.high) - f));
            w.highTile = highSide;
        }
    }
    return w;
}
} // namespace

float TerrainGenerator::Steepness(Ref<TerrainTile> tile, int32_t radius, float x, float z)
{
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    const float resolution = float(data->get_heightmapResolution());
    const Vector3 size = data->get_size();
    const float f = resolution - 1;
    const float spacing = size.x / f;
    const WindowAxis columns = MakeAxis(tile, x, spacing, radius, f, Neighbour(tile, 3), Neighbour(tile, 1));
    WindowAxis rows = MakeAxis(tile, z, spacing, radius, f, Neighbour(tile, 2), Neighbour(tile, 0));
    // The tile holding a corner: this one, the neighbour across one edge, or the diagonal tile,
    // reached through the x-side neighbour's z-side neighbour.
    auto holder = [&](bool highColumn, bool highRow) -> Ref<TerrainTile> {
        Ref<TerrainTile> c = highColumn ? columns.highTile : columns.lowTile;
        Ref<TerrainTile> r = highRow ? rows.highTile : rows.lowTile;
        if (c == tile)
            return r;
        if (r == tile)
            return c;
        return Neighbour(c, highRow ? 0 : 2);
    };
    bool diagonalMissing = false;
    for (int32_t k = 0; k < 4; ++k)
        if (!holder(k & 1, k & 2))
            diagonalMissing = true;
    if (diagonalMissing)
        rows = MakeAxis(tile, z, spacing, radius, f, Ref<TerrainTile>(), Ref<TerrainTile>());
    auto height = [&](bool highColumn, bool highRow) {
        Ref<TerrainTile> t = holder(highColumn, highRow);
        return t->terrain->get_terrainData()->GetHeight(highColumn ? columns.high : columns.low,
                                                        highRow ? rows.high : rows.low);
    };
    const float h[4] = {height(false, true), height(true, true), height(false, false), height(true, false)};
    float lo = h[0], hi = h[0];
    for (float v : h)
    {
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    }
    const float steps = float(101 - settings->steepnessPrecision);
    const float d = QuellinEngine::Mathf::Round((hi - lo) * steps);
    return std::atan(d / steps / (float(2 * radius + 1) * size.x / resolution)) * rad2Deg;
}

void TerrainGenerator::SmoothTileHeights(Ref<TerrainTile> tile, float strength)
{
    if (!HasLiveData(tile))
        return;
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    const int32_t R = data->get_heightmapResolution();
    const Vector3 size = data->get_size();
    const float spacingX = size.x / float(R - 1), spacingZ = size.z / float(R - 1);
    heightBuffer = data->GetHeights(0, 0, R, R);
    Ref<scriptrt::Array2<float>> H = heightBuffer;
    auto update = [&](int32_t row, int32_t column, float a, float b) {
        float& m = H->at(row, column);
        float weight = 1;
        if (smoothUseCurves)
        {
            const float hc = smoothHeightCurve->curve->Evaluate(m);
            const float s = Steepness(tile, settings->steepnessRadius, float(column) * spacingX, float(row) * spacingZ);
            weight = hc * smoothSteepnessCurve->curve->Evaluate(s / 90.0f);
        }
        const float avg = (a + b) * 0.5f;
        m = (m - avg) * (1 - weight * strength) + avg;
    };
    for (int32_t pass = 0; pass < smoothIterations; ++pass)
    {
        for (int32_t c = 0; c < R; ++c)
            for (int32_t r = 0; r + 1 < R - 1; ++r)
                update(r + 1, c, H->at(r, c), H->at(r + 2, c));
        for (int32_t c = 1; c < R - 1; ++c)
            for (int32_t r = 0; r < R; ++r)
                update(r, c, H->at(r, c - 1), H->at(r, c + 1));
    }
    data->SetHeights(0, 0, heightBuffer);
    MarkTile(tile);
}

void TerrainGenerator::SmoothActiveTiles(float strength)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        if (terrainTiles->get_Item(i)->active)
            SmoothTileHeights(terrainTiles->get_Item(i), strength);
}

void TerrainGenerator::MeasureTileRanges()
{
    settings->minHeight = 100000000.0f;
    settings->maxHeight = 0;
    settings->minSteepness = 100;
    settings->maxSteepness = 0;
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        if (!HasLiveData(tile))
            continue;
        Ref<TerrainData> data = tile->terrain->get_terrainData();
        const int32_t R = data->get_heightmapResolution();
        const Vector3 size = data->get_size();
        for (int32_t j = 0; j < R; ++j)
            for (int32_t k = 0; k < R; ++k)
            {
                const float h = data->GetHeight(k, j);
                if (h < settings->minHeight)
                    settings->minHeight = h;
                if (h > settings->maxHeight)
                    settings->maxHeight = h;
                const float s = Steepness(tile, settings->steepnessRadius, float(k) / float(R) * size.x,
                                          float(j) / float(R) * size.z);
                if (s < settings->minSteepness)
                    settings->minSteepness = s;
                if (s > settings->maxSteepness)
                    settings->maxSteepness = s;
            }
    }
}

void TerrainGenerator::MeasureMeshRanges()
{
    settings->minHeight = 100000000.0f;
    settings->maxHeight = 0;
    settings->minSteepness = 0;
    settings->maxSteepness = 0;
    for (int32_t i = 0; i < meshSources->get_Count(); ++i)
    {
        Ref<QuellinEngine::Mesh> mesh = meshSources->get_Item(i)->mesh;
        if (!Live(mesh))
            continue;
        const QuellinEngine::Bounds b = mesh->get_bounds();
        if (b.get_min().y < settings->minHeight)
            settings->minHeight = b.get_min().y;
        if (b.get_max().y > settings->maxHeight)
            settings->maxHeight = b.get_max().y;
    }
    meshHeightRange = settings->maxHeight;
}

bool TerrainGenerator::BlendTileSeamHeights(float bandWidth)
{
    const Vector2 first = terrainTiles->get_Item(0)->heightmapSpacing;
    const int32_t nx = int32_t(QuellinEngine::Mathf::Round(bandWidth / first.x));
    const int32_t nz = int32_t(QuellinEngine::Mathf::Round(bandWidth / first.y));
    if (bandWidth < 1.5f * first.x)
        return false;
    const int32_t count = terrainTiles->get_Count();
    auto findOther = [&](int32_t self, Vector2 point) -> Ref<TerrainTile> {
        for (int32_t j = 0; j < count; ++j)
            if (j != self && terrainTiles->get_Item(j)->worldRect.Contains(point))
                return terrainTiles->get_Item(j);
        return Ref<TerrainTile>();
    };
    // Both bands meet at the mean of their outer rows and ramp linearly back to them.
    auto ramp = [](float a, float b, int32_t n, auto&& setA, auto&& setB) {
        const float mid = (a + b) * 0.5f;
        const float sa = (a - mid) / float(n - 1), sb = (b - mid) / float(n - 1);
        for (int32_t f = 0; f <= n - 2; ++f)
        {
            setA(f, mid + float(f) * sa);
            setB(f, mid + float(f) * sb);
        }
    };
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        const Rect r = tile->worldRect;
        Ref<TerrainTile> up = findOther(i, Vector2(r.get_center().x, r.get_yMax() + tile->heightmapSpacing.y));
        Ref<TerrainTile> left = findOther(i, Vector2(r.get_xMin() - tile->heightmapSpacing.x, r.get_center().y));
        if (up)
        {
            Ref<TerrainData> mine = tile->terrain->get_terrainData();
            Ref<TerrainData> theirs = up->terrain->get_terrainData();
            const int32_t R = mine->get_heightmapResolution();
            Ref<scriptrt::Array2<float>> A = mine->GetHeights(0, R - nz, R, nz);
            Ref<scriptrt::Array2<float>> B = theirs->GetHeights(0, 0, R, nz);
            for (int32_t k = 0; k < R; ++k)
                ramp(
                    A->at(0, k), B->at(nz - 1, k), nz, [&](int32_t f, float v) { A->at(nz - 1 - f, k) = v; },
                    [&](int32_t f, float v) { B->at(f, k) = v; });
            mine->SetHeights(0, R - nz, A);
            theirs->SetHeights(0, 0, B);
        }
        if (left)
        {
            Ref<TerrainData> mine = tile->terrain->get_terrainData();
            Ref<TerrainData> theirs = left->terrain->get_terrainData();
            const int32_t R = mine->get_heightmapResolution();
            Ref<scriptrt::Array2<float>> A = mine->GetHeights(0, 0, nx, R);
            Ref<scriptrt::Array2<float>> B = theirs->GetHeights(R - nx, 0, nx, R);
            for (int32_t k = 0; k < R; ++k)
                ramp(
                    A->at(k, nx - 1), B->at(k, 0), nx, [&](int32_t f, float v) { A->at(k, f) = v; },
                    [&](int32_t f, float v) { B->at(k, nx - 1 - f) = v; });
            mine->SetHeights(0, 0, A);
            theirs->SetHeights(R - nx, 0, B);
        }
        MarkTile(tile);
    }
    return true;
}

int32_t TerrainGenerator::FindTileAbove(Ref<TerrainTile> tile)
{
    if (!HasLiveData(tile))
        return -1;
    const Vector3 p = tile->terrain->get_transform()->get_position();
    const Vector3 size = tile->terrain->get_terrainData()->get_size();
    for (int32_t j = 0; j < terrainTiles->get_Count(); ++j)
    {
        Ref<TerrainTile> other = terrainTiles->get_Item(j);
        if (!HasLiveData(other))
            continue;
        const Vector3 q = other->terrain->get_transform()->get_position();
        if (q.x == p.x && q.z == p.z + size.z)
            return j;
    }
    return -1;
}

int32_t TerrainGenerator::FindTileLeft(Ref<TerrainTile> tile)
{
    if (!HasLiveData(tile))
        return -1;
    const Vector3 p = tile->terrain->get_transform()->get_position();
    const Vector3 size = tile->terrain->get_terrainData()->get_size();
    for (int32_t j = 0; j < terrainTiles->get_Count(); ++j)
    {
        Ref<TerrainTile> other = terrainTiles->get_Item(j);
        if (!HasLiveData(other))
            continue;
        const Vector3 q = other->terrain->get_transform()->get_position();
        if (q.z == p.z && q.x == p.x - size.x)
            return j;
    }
    return -1;
}

void TerrainGenerator::MatchTileSeamAlphamaps()
{
    if (terrainTiles->get_Count() < 2)
        return;
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        Ref<TerrainData> mine = tile->terrain->get_terrainData();
        const int32_t d = mine->get_alphamapResolution();
        auto matches = [&](Ref<TerrainData> other) {
            return other->get_alphamapResolution() == d && other->get_alphamapLayers() == mine->get_alphamapLayers();
        };
        const int32_t a = FindTileAbove(tile);
        if (a != -1)
        {
            Ref<TerrainData> up = terrainTiles->get_Item(a)->terrain->get_terrainData();
            if (matches(up))
                mine->SetAlphamaps(0, d - 1, up->GetAlphamaps(0, 0, d, 1));
        }
        const int32_t l = FindTileLeft(tile);
        if (l != -1)
        {
            Ref<TerrainData> left = terrainTiles->get_Item(l)->terrain->get_terrainData();
            if (matches(left))
                mine->SetAlphamaps(0, 0, left->GetAlphamaps(d - 1, 0, 1, d));
        }
    }
}

void TerrainGenerator::NormalizeTileAlphamaps(Ref<TerrainTile> tile)
{
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    const int32_t n = data->get_alphamapLayers();
    const int32_t d = data->get_alphamapResolution();
    Ref<scriptrt::Array3<float>> A = data->GetAlphamaps(0, 0, d, d);
    for (int32_t row = 0; row < d; ++row)
        for (int32_t column = 0; column < d; ++column)
        {
            float s = 0;
            for (int32_t k = 0; k < n; ++k)
                s += A->at(row, column, k);
            if (s == 0)
            {
                // Nothing to share out: the texel goes wholly to the first layer.
                A->at(row, column, 0) = 1;
                continue;
            }
            for (int32_t k = 0; k < n; ++k)
                A->at(row, column, k) /= s;
        }
    data->SetAlphamaps(0, 0, A);
}
} // namespace Game::ScriptAssembly
