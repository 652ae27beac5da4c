// The sight computation of FogOfWar: the height grid from physics probes, line of sight over it, the
// three ways a revealer marks cells, the blur and the explored accumulation. All but the height
// grid run inside Compute, on the worker; cell bytes are written with relaxed atomic stores because
// the main thread's queries read them at any time.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/RaycastHit.h"

namespace Game
{
using QuellinEngine::Color32;
using QuellinEngine::Vector3;

namespace
{
inline uint8_t LoadByte(const uint8_t& byte)
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(byte)).load(std::memory_order_relaxed);
}

inline void StoreByte(uint8_t& byte, uint8_t value)
{
    std::atomic_ref<uint8_t>(byte).store(value, std::memory_order_relaxed);
}

inline void SetWhite(Color32& cell)
{
    StoreByte(cell.r, 255);
    StoreByte(cell.g, 255);
    StoreByte(cell.b, 255);
    StoreByte(cell.a, 255);
}

// The engine's Clamp01, inlined for the inner loops.
inline float Clamp01(float v)
{
    if (v < 0.0f)
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// A radius from outside data: NaN counts as none.
inline float Radius(float r)
{
    return std::isnan(r) ? 0.0f : r;
}
} // namespace

int32_t FogOfWar::Nearest(float v)
{
    constexpr float kLimit = 1073741824.0f; // 2^30: sums and squares of cells stay in range
    if (std::isnan(v))
        return 0;
    if (v >= kLimit)
        return int32_t(kLimit);
    if (v <= -kLimit)
        return -int32_t(kLimit);
    return int32_t(std::nearbyint(v)); // the default rounding mode: halves to even
}

int32_t FogOfWar::CellOf(float d, float s, int32_t res)
{
    return std::clamp(Nearest(d * s), 0, res - 1);
}

int32_t FogOfWar::HeightToByte(float y) const
{
    return std::clamp(Nearest(y / volumeSize.y * 255.0f), 0, 255);
}

void FogOfWar::BuildHeightMap()
{
    const float span = volumeSize.y;
    const float top = origin.y + span;
    const float step = float(worldSize) / float(resolution);
    const Vector3 down{0, -1, 0};
    for (int32_t z = 0; z < resolution; ++z)
        for (int32_t x = 0; x < resolution; ++x)
        {
            const Vector3 from{step * x + origin.x, top, step * z + origin.z};
            QuellinEngine::RaycastHit hit;
            int32_t value = 0;
            if (probeRadius > 0)
            {
                if (QuellinEngine::Physics::SphereCast(from, probeRadius, down, hit, span, groundMask))
                    value = HeightToByte(top - hit.get_distance() - probeRadius);
            }
            else if (QuellinEngine::Physics::Raycast(from, down, hit, span, groundMask))
                value = HeightToByte(top - hit.get_distance());
            heights->at(x, z) = value;
        }
}

bool FogOfWar::HasLineOfSight(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t eye, int32_t tolerance,
                              float distance) const
{
    const int32_t res = resolution;
    const int32_t* grid = heights->data();
    const int32_t dx = std::abs(x1 - x0), dz = std::abs(z1 - z0);
    const int32_t stepX = x1 > x0 ? 1 : -1, stepZ = z1 > z0 ? 1 : -1;
    const float target = float(grid[int64_t(x1) * res + z1]);
    int32_t err = dx - dz;
    int32_t x = x0, z = z0;
    for (;;)
    {
        if (x == x1 && z == z1)
            return true;
        const float rem = std::sqrt(float((x1 - x) * (x1 - x) + (z1 - z) * (z1 - z)));
        const float line = target + (float(eye) - target) * Clamp01(rem / distance);
        if (float(grid[int64_t(x) * res + z]) > float(tolerance) + line)
            return false;
        const int32_t e2 = 2 * err;
        if (e2 > -dz)
        {
            err -= dz;
            x += stepX;
        }
        if (e2 < dx)
        {
            err += dx;
            z += stepZ;
        }
    }
}

FogOfWar::Sight FogOfWar::SightOf(const Revealer& revealer) const
{
    Sight sight;
    const int32_t res = resolution;
    sight.s = float(res) / float(worldSize);
    const float r = Radius(revealer.innerRadius), R = Radius(revealer.outerRadius);
    sight.inner = r;
    sight.innerSq = Nearest(r * r * sight.s * sight.s);
    sight.outerSq = Nearest(R * R * sight.s * sight.s);
    sight.tolerance = Nearest(QuellinEngine::Mathf::Clamp01(sightTolerance / (heightRange.y - heightRange.x)) * 255.0f);
    sight.eye = HeightToByte(revealer.position.y);
    sight.cx = CellOf(revealer.position.x - origin.x, sight.s, res);
    sight.cz = CellOf(revealer.position.z - origin.z, sight.s, res);
    return sight;
}

bool FogOfWar::Sees(const Sight& sight, int32_t x, int32_t z) const
{
    const int32_t ox = x - sight.cx, oz = z - sight.cz;
    const int32_t q = oz * oz + ox * ox;
    if (q < sight.innerSq || (ox == 0 && oz == 0))
        return true;
    if (q >= sight.outerSq)
        return false;
    // The engine's 2D normalise (zero at a length of 1e-5 or less) times r; its length is the
    // distance to the cell.
    const float length = std::sqrt(float(ox) * float(ox) + float(oz) * float(oz));
    const float ux = length > 1e-05f ? float(ox) / length * sight.inner : 0.0f;
    const float uz = length > 1e-05f ? float(oz) / length * sight.inner : 0.0f;
    const int32_t sx = sight.cx + Nearest(ux * sight.s), sz = sight.cz + Nearest(uz * sight.s);
    if (sx < 0 || sx > resolution - 1 || sz < 0 || sz > resolution - 1)
        return false;
    return HasLineOfSight(sx, sz, x, z, sight.eye, sight.tolerance, std::sqrt(float(q)));
}

void FogOfWar::Bounds(const Revealer& revealer, int32_t& x0, int32_t& x1, int32_t& z0, int32_t& z1) const
{
    const float s = float(resolution) / float(worldSize);
    const float R = Radius(revealer.outerRadius);
    const float dx = revealer.position.x - origin.x, dz = revealer.position.z - origin.z;
    x0 = Nearest((dx - R) * s);
    x1 = Nearest((dx + R) * s);
    z0 = Nearest((dz - R) * s);
    z1 = Nearest((dz + R) * s);
}

void FogOfWar::RevealCircle(Revealer& revealer)
{
    const int32_t res = resolution;
    int32_t x0, x1, z0, z1;
    Bounds(revealer, x0, x1, z0, z1);
    const Sight sight = SightOf(revealer);
    const float R = Radius(revealer.outerRadius);
    const int32_t rr = Nearest(R * R * sight.s * sight.s);
    Color32* cells = LoadCells(currentCells)->data();
    // Rows and columns outside the grid are skipped, so the walk covers only the part inside it.
    for (int32_t z = std::max(z0, 0); z < std::min(z1, res); ++z)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, res); ++x)
        {
            const int64_t oz = z - sight.cz, ox = x - sight.cx;
            if (oz * oz + ox * ox < rr)
                StoreByte(cells[int64_t(x) + int64_t(z) * res].r, 255);
        }
}

void FogOfWar::RevealLiveSight(Revealer& revealer)
{
    const int32_t res = resolution;
    int32_t x0, x1, z0, z1;
    Bounds(revealer, x0, x1, z0, z1);
    x0 = std::clamp(x0, 0, res - 1);
    x1 = std::clamp(x1, 0, res - 1);
    z0 = std::clamp(z0, 0, res - 1);
    z1 = std::clamp(z1, 0, res - 1);
    const Sight sight = SightOf(revealer);
    Color32* cells = LoadCells(currentCells)->data();
    for (int32_t z = z0; z < z1; ++z)
        for (int32_t x = x0; x < x1; ++x)
            if (Sees(sight, x, z))
                SetWhite(cells[int64_t(x) + int64_t(z) * res]);
}

void FogOfWar::BuildSightMask(Revealer& revealer)
{
    const int32_t res = resolution;
    int32_t x0, x1, z0, z1;
    Bounds(revealer, x0, x1, z0, z1);
    int64_t size = std::max<int64_t>(int64_t(x1) - x0, int64_t(z1) - z0);
    // A ring far wider than the grid (a huge radius from outside data) keeps only the part that
    // lies over the grid: the mask would otherwise need billions of entries for nothing.
    if (size > 2 * int64_t(res) + 2)
    {
        x0 = std::clamp(x0, 0, res);
        x1 = std::clamp(x1, 0, res);
        z0 = std::clamp(z0, 0, res);
        z1 = std::clamp(z1, 0, res);
        size = std::max(x1 - x0, z1 - z0);
    }
    size = std::max<int64_t>(size, 0);
    if (revealer.sightMask == nullptr || revealer.sightMask->get_Length() != size * size)
        revealer.sightMask = scriptrt::Array<bool>::New(size * size);
    bool* mask = revealer.sightMask->data();
    std::fill(mask, mask + size * size, false);
    const Sight sight = SightOf(revealer);
    for (int32_t z = std::max(z0, 0); z < std::min(z1, res); ++z)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, res); ++x)
            if (Sees(sight, x, z))
                mask[int64_t(z - z0) * size + (x - x0)] = true;
    revealer.maskSize = int32_t(size);
    revealer.maskX = x0;
    revealer.maskZ = z0;
    revealer.sightValid = true;
}

void FogOfWar::RevealCachedSight(Revealer& revealer)
{
    if (!revealer.sightValid)
        BuildSightMask(revealer);
    const int32_t res = resolution;
    const int32_t size = revealer.maskSize;
    if (size <= 0 || revealer.sightMask == nullptr || revealer.sightMask->get_Length() < int64_t(size) * size)
        return;
    const bool* mask = revealer.sightMask->data();
    Color32* cells = LoadCells(currentCells)->data();
    const int64_t zEnd = std::min<int64_t>(int64_t(revealer.maskZ) + size, res);
    const int64_t xEnd = std::min<int64_t>(int64_t(revealer.maskX) + size, res);
    for (int64_t z = std::max(revealer.maskZ, 0); z < zEnd; ++z)
        for (int64_t x = std::max(revealer.maskX, 0); x < xEnd; ++x)
            if (mask[size * (z - revealer.maskZ) + (x - revealer.maskX)])
                SetWhite(cells[x + z * res]);
}

void FogOfWar::Blur()
{
    const int32_t res = resolution;
    const Color32* from = LoadCells(currentCells)->data();
    Color32* to = LoadCells(scratchCells)->data();
    for (int32_t z = 0; z < res; ++z)
    {
        const int32_t zl = std::max(z - 1, 0), zh = z + 1 == res ? z : z + 1;
        for (int32_t x = 0; x < res; ++x)
        {
            const int32_t xl = std::max(x - 1, 0), xh = x + 1 == res ? x : x + 1;
            int32_t sum = 0;
            for (const int32_t row : {zl, z, zh})
            {
                const Color32* line = from + int64_t(row) * res;
                sum += LoadByte(line[xl].r) + LoadByte(line[x].r) + LoadByte(line[xh].r);
            }
            StoreByte(to[int64_t(x) + int64_t(z) * res].r, uint8_t(sum / 9));
        }
    }
    SwapCurrentAndScratch();
}

void FogOfWar::AccumulateExplored()
{
    Color32* cells = LoadCells(currentCells)->data();
    const int64_t count = int64_t(resolution) * resolution;
    for (int64_t i = 0; i < count; ++i)
    {
        const uint8_t red = LoadByte(cells[i].r);
        if (LoadByte(cells[i].g) < red)
            StoreByte(cells[i].g, red);
    }
}
} // namespace Game
