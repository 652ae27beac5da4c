#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Terrain/TerrainData.h"

const char* const Heightmap::kPhysicsMemoryText =
    "Insufficient memory for allocating terrain physics data of %lld bytes";

namespace
{
constexpr float kInvMaxHeight = 1.0f / Heightmap::kMaxHeight;
// A physics sample: the height in the low 16 bits, the tessellation flag (0x80) in the first
// material byte, so that cells split along their (0, 0) - (1, 1) diagonal.
constexpr uint32_t kPhysicsSampleFlags = 0x800000u;

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Sample-space coordinate to the integer cell and fraction of the interpolation, without letting
// NaN or infinities reach an integer conversion: NaN and -infinity read the first sample,
// +infinity the last. Values beyond one cell outside the grid give the same result as the border,
// so they are limited first.
inline void SplitCoordinate(float f, int32_t samples, int32_t& cell, float& fraction)
{
    if (std::isnan(f))
        f = 0.0f;
    f = std::max(-1.0f, std::min(f, float(samples)));
    cell = static_cast<int32_t>(f);
    fraction = f - float(cell);
}

uint32_t EncodePhysicsSample(int16_t sample)
{
    return uint32_t(uint16_t(sample)) + kPhysicsSampleFlags;
}
} // namespace

HeightmapColliderLink::~HeightmapColliderLink()
{
    Unlink();
}

void HeightmapColliderLink::Unlink()
{
    if (m_Map == nullptr)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        m_Map->m_FirstCollider = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Map = nullptr;
}

Heightmap::Heightmap(TerrainData* owner)
    : m_Owner(owner), m_Heights(kMemTerrain), m_PrecomputedError(kMemTerrain), m_MinMaxPatchHeights(kMemTerrain)
{
}

Heightmap::~Heightmap()
{
    while (m_FirstCollider != nullptr)
        m_FirstCollider->Unlink();
    ReleasePhysicsHeightField();
}

int32_t Heightmap::RoundResolution(int32_t requested, int32_t* levels)
{
    uint32_t q = requested / 17 > 0 ? uint32_t(requested / 17) : 0u;
    uint32_t p = 0;
    if (q > 0)
    {
        p = q - 1;
        p |= p >> 1;
        p |= p >> 2;
        p |= p >> 4;
        p |= p >> 8;
        p |= p >> 16;
        ++p;
    }
    int32_t l = 0;
    while (l < 31 && (p >> (l + 1)) != 0)
        ++l;
    if (l < 1)
        l = 1;
    if (levels != nullptr)
        *levels = l;
    return 16 * (1 << l) + 1;
}

int32_t Heightmap::GetNodeCount() const
{
    int32_t count = 0;
    for (int32_t l = 0; l <= m_Levels; ++l)
        count += 1 << (2 * (m_Levels - l));
    return count;
}

int32_t Heightmap::GetPatchIndex(int32_t px, int32_t pz, int32_t level) const
{
    int32_t offset = 0;
    for (int32_t i = 0; i < level; ++i)
        offset += 1 << (2 * (m_Levels - i));
    return offset + px + pz * GetPatchCountPerSide(level);
}

void Heightmap::ResetArrays()
{
    const size_t samples = size_t(m_Width) * size_t(m_Height);
    const size_t nodes = size_t(GetNodeCount());
    m_Heights.clear();
    m_Heights.resize_initialized(samples, 0);
    m_PrecomputedError.clear();
    m_PrecomputedError.resize_initialized(nodes, 0.0f);
    m_MinMaxPatchHeights.clear();
    m_MinMaxPatchHeights.resize_initialized(2 * nodes, 0.0f);
}

void Heightmap::SetResolution(int32_t requested)
{
    int32_t levels = 0;
    const int32_t size = RoundResolution(requested, &levels);
    // The arrays are tried first: a resolution whose samples cannot be had keeps the heightmap.
    int32_t nodes = 0;
    for (int32_t l = 0; l <= levels; ++l)
        nodes += 1 << (2 * (levels - l));
    const size_t bytes = size_t(size) * size_t(size) * sizeof(int16_t) + size_t(nodes) * 3 * sizeof(float);
    void* probe = LabeledMalloc(bytes, 16, kMemTerrain, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (probe == nullptr)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Heightmap: a resolution of %d needs %zu bytes, which could not be allocated",
                      size, bytes);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return;
    }
    LabeledFree(probe, kMemTerrain);
    m_Levels = levels;
    m_Width = m_Height = size;
    ResetArrays();
    RecreatePhysicsHeightField();
    NotifyColliders();
    AnnounceHeightsChanged();
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

void Heightmap::SetSize(const Vector3f& size)
{
    m_Scale.x = size.x / float(m_Width - 1);
    m_Scale.y = size.y;
    m_Scale.z = size.z / float(m_Height - 1);
    RecreatePhysicsHeightField();
    NotifyColliders();
    AnnounceHeightsChanged();
}

float Heightmap::SampleWorld(int32_t x, int32_t z) const
{
    x = Clamp(x, 0, m_Width - 1);
    z = Clamp(z, 0, m_Height - 1);
    return (m_Scale.y / kMaxHeight) * float(m_Heights[size_t(x) * m_Height + z]);
}

float Heightmap::GetHeight(int32_t x, int32_t z) const
{
    if (m_Heights.empty())
        return 0.0f;
    return SampleWorld(x, z);
}

float Heightmap::GetInterpolatedHeight(float nx, float nz) const
{
    if (m_Heights.empty())
        return 0.0f;
    int32_t x0, z0;
    float u, v;
    SplitCoordinate(float(m_Width - 1) * nx, m_Width, x0, u);
    SplitCoordinate(float(m_Height - 1) * nz, m_Height, z0, v);
    const int32_t xa = Clamp(x0, 0, m_Width - 1), xb = Clamp(x0 + 1, 0, m_Width - 1);
    const int32_t za = Clamp(z0, 0, m_Height - 1), zb = Clamp(z0 + 1, 0, m_Height - 1);
    const int16_t* rowA = m_Heights.data() + size_t(xa) * m_Height;
    const int16_t* rowB = m_Heights.data() + size_t(xb) * m_Height;
    const float k = m_Scale.y / kMaxHeight;
    const float h00 = k * float(rowA[za]), h10 = k * float(rowB[za]);
    const float h01 = k * float(rowA[zb]), h11 = k * float(rowB[zb]);
    if (u > v)
        return h00 + u * (h10 - h00) + v * (h11 - h10);
    return h00 + v * (h01 - h00) + u * (h11 - h01);
}

Vector3f Heightmap::ComputeNormal(int32_t x, int32_t z) const
{
    if (m_Heights.empty())
        return Vector3f(0, 1, 0);
    const float sx = (SampleWorld(x + 1, z - 1) + 2 * SampleWorld(x + 1, z) + SampleWorld(x + 1, z + 1)) -
                     (SampleWorld(x - 1, z - 1) + 2 * SampleWorld(x - 1, z) + SampleWorld(x - 1, z + 1));
    const float sz = (SampleWorld(x - 1, z + 1) + 2 * SampleWorld(x, z + 1) + SampleWorld(x + 1, z + 1)) -
                     (SampleWorld(x - 1, z - 1) + 2 * SampleWorld(x, z - 1) + SampleWorld(x + 1, z - 1));
    const float dx = sx / m_Scale.x;
    const float dz = sz / m_Scale.z;
    const float length = std::sqrt(dx * dx + 64.0f + dz * dz);
    return Vector3f(-dx / length, 8.0f / length, -dz / length);
}

Vector3f Heightmap::GetInterpolatedNormal(float nx, float nz) const
{
    int32_t x0, z0;
    float u, v;
    SplitCoordinate(float(m_Width - 1) * nx, m_Width, x0, u);
    SplitCoordinate(float(m_Height - 1) * nz, m_Height, z0, v);
    const Vector3f n00 = ComputeNormal(x0, z0);
    const Vector3f n10 = ComputeNormal(x0 + 1, z0);
    const Vector3f n01 = ComputeNormal(x0, z0 + 1);
    const Vector3f n11 = ComputeNormal(x0 + 1, z0 + 1);
    Vector3f result;
    for (int i = 0; i < 3; ++i)
        result[i] = (1 - v) * (u * n10[i] + (1 - u) * n00[i]) + v * (u * n11[i] + (1 - u) * n01[i]);
    const float length2 = result.x * result.x + result.y * result.y + result.z * result.z;
    if (length2 != 0.0f)
    {
        const float length = std::sqrt(length2);
        result = Vector3f(result.x / length, result.y / length, result.z / length);
    }
    return result;
}

void Heightmap::GetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, float* out) const
{
    if (m_Heights.empty())
        return;
    const size_t last = m_Heights.size() - 1;
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
        {
            const size_t index = std::min(size_t(xBase + i) * m_Height + size_t(zBase + j), last);
            out[size_t(j) * width + i] = float(m_Heights[index]) * kInvMaxHeight;
        }
}

bool Heightmap::SetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* in, size_t count)
{
    const bool inside = xBase >= 0 && zBase >= 0 && width >= 0 && height >= 0 && int64_t(xBase) + width <= m_Width &&
                        int64_t(zBase) + height <= m_Height;
    if (!inside || (in == nullptr && width * height > 0) || count < size_t(width) * size_t(height))
    {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "Heightmap::SetHeights: the block at (%d, %d) of %d x %d samples does not fit the %d x %d "
                      "heightmap or its array of %zu values",
                      xBase, zBase, width, height, m_Width, m_Height, count);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    const size_t blockSamples = size_t(width) * size_t(height);
    dynamic_array<uint32_t> physics(kMemTempAlloc);
    if (m_HeightField != nullptr)
        physics.resize_initialized(blockSamples, 0);
    for (int32_t i = 0; i < width; ++i)
        for (int32_t j = 0; j < height; ++j)
        {
            const float value = in[size_t(j) * width + i];
            float scaled = std::floor(value * kMaxHeight + 0.5f);
            if (!(scaled >= 0.0f))
                scaled = 0.0f;
            if (scaled > kMaxHeight)
                scaled = kMaxHeight;
            const int16_t s = static_cast<int16_t>(scaled);
            m_Heights[size_t(xBase + i) * m_Height + size_t(zBase + j)] = s;
            if (!physics.empty())
                physics[size_t(i) * height + j] = EncodePhysicsSample(s);
        }
    if (m_HeightField != nullptr && blockSamples > 0)
    {
        physkit::HeightFieldDesc desc;
        desc.nbRows = uint32_t(width);
        desc.nbColumns = uint32_t(height);
        desc.samples = reinterpret_cast<const physkit::HeightFieldSample*>(physics.data());
        desc.sampleStride = sizeof(uint32_t);
        desc.thickness = -m_Thickness;
        desc.convexEdgeThreshold = 4.0f;
        static_cast<physkit::HeightField*>(m_HeightField)->modifySamples(zBase, xBase, desc, false);
        NotifyColliders();
    }
    physics.clear_dealloc();
    RecomputeRect(xBase, zBase, width, height);
    AnnounceHeightsChanged();
    return true;
}

float Heightmap::PatchError(int32_t px, int32_t pz, int32_t level) const
{
    if (level == 0)
        return 0.0f;
    const int32_t e = 1 << level;
    const int32_t x0 = 16 * e * px, z0 = 16 * e * pz;
    const float invE = 1.0f / float(e);
    const float invE2 = invE * invE;
    float worst = 0.0f;
    struct Cell
    {
        float h00, dx, dz, dxz;
    };
    Cell cells[16];
    for (int32_t cz = 0; cz < 16; ++cz)
    {
        // The bilinear coefficients of this row of lattice cells.
        for (int32_t cx = 0; cx < 16; ++cx)
        {
            const int32_t ax = x0 + cx * e, az = z0 + cz * e;
            const float h00 = float(GetRawHeight(ax, az));
            const float h10 = float(GetRawHeight(ax + e, az));
            const float h01 = float(GetRawHeight(ax, az + e));
            const float h11 = float(GetRawHeight(ax + e, az + e));
            cells[cx] = {h00, (h10 - h00) * invE, (h01 - h00) * invE, (h11 - h01 - h10 + h00) * invE2};
        }
        const int32_t rowEnd = cz == 15 ? e : e - 1;
        for (int32_t v = 0; v <= rowEnd; ++v)
            for (int32_t x = 0; x <= 16 * e; ++x)
            {
                const int32_t cx = std::min(x / e, 15);
                const int32_t u = x - cx * e;
                const Cell& c = cells[cx];
                const float b = c.h00 + float(u) * c.dx + float(v) * c.dz + float(u) * float(v) * c.dxz;
                const float d = std::fabs(b - float(GetRawHeight(x0 + x, z0 + cz * e + v)));
                if (d > worst)
                    worst = d;
            }
    }
    return worst * kInvMaxHeight;
}

void Heightmap::RecomputeRect(int32_t xBase, int32_t zBase, int32_t width, int32_t height)
{
    if (m_Heights.size() != size_t(m_Width) * size_t(m_Height) || m_Width < 17)
        return;
    for (int32_t l = 0; l <= m_Levels; ++l)
    {
        const int32_t n = GetPatchCountPerSide(l);
        const int64_t span = int64_t(16) << l;
        const int64_t reach = int64_t(17) << l;
        for (int32_t pz = 0; pz < n; ++pz)
            for (int32_t px = 0; px < n; ++px)
            {
                const bool affected = int64_t(zBase) + height >= span * pz && reach + span * pz >= zBase &&
                                      int64_t(xBase) + width >= span * px && reach + span * px >= xBase;
                if (!affected)
                    continue;
                const int32_t index = GetPatchIndex(px, pz, l);
                m_PrecomputedError[index] = PatchError(px, pz, l);
                float lo, hi;
                if (l == 0)
                {
                    int16_t mn = GetRawHeight(16 * px, 16 * pz), mx = mn;
                    for (int32_t x = 0; x <= 16; ++x)
                        for (int32_t z = 0; z <= 16; ++z)
                        {
                            const int16_t s = GetRawHeight(16 * px + x, 16 * pz + z);
                            mn = std::min(mn, s);
                            mx = std::max(mx, s);
                        }
                    lo = float(mn) * kInvMaxHeight;
                    hi = float(mx) * kInvMaxHeight;
                }
                else
                {
                    lo = 1e30f;
                    hi = -1e30f;
                    for (int32_t c = 0; c < 4; ++c)
                    {
                        const int32_t child = GetPatchIndex(2 * px + (c & 1), 2 * pz + (c >> 1), l - 1);
                        lo = std::min(lo, m_MinMaxPatchHeights[2 * child]);
                        hi = std::max(hi, m_MinMaxPatchHeights[2 * child + 1]);
                    }
                }
                m_MinMaxPatchHeights[2 * index] = lo;
                m_MinMaxPatchHeights[2 * index + 1] = hi;
            }
    }
}

float Heightmap::GetPatchError(int32_t px, int32_t pz, int32_t level) const
{
    return m_PrecomputedError[GetPatchIndex(px, pz, level)] * m_Scale.y;
}

AABB Heightmap::GetPatchBounds(int32_t px, int32_t pz, int32_t level) const
{
    const int32_t index = GetPatchIndex(px, pz, level);
    const float mn = m_MinMaxPatchHeights[2 * index], mx = m_MinMaxPatchHeights[2 * index + 1];
    const float span = float(16 << level);
    const float x0 = span * float(px) * m_Scale.x, x1 = span * float(px + 1) * m_Scale.x;
    const float z0 = span * float(pz) * m_Scale.z, z1 = span * float(pz + 1) * m_Scale.z;
    const Vector3f center((x0 + x1) * 0.5f, (mn * m_Scale.y + mx * m_Scale.y) * 0.5f, (z0 + z1) * 0.5f);
    Vector3f extent((x1 - x0) * 0.5f, (mx * m_Scale.y - mn * m_Scale.y) * 0.5f, (z1 - z0) * 0.5f);
    if (extent.y < 0.0001f)
        extent.y = 0.0001f;
    return AABB(center, extent);
}

void Heightmap::RecomputeSizes()
{
    if (m_Levels < 0 || m_Levels > 11)
    {
        char text[120];
        std::snprintf(text, sizeof(text), "Heightmap: a stored level count of %d is outside 0 .. 11; 1 is used",
                      m_Levels);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        m_Levels = 1;
    }
    // Samples that do not fit the level count: the stored samples decide when they form a whole
    // heightmap, else a small flat one is made. A damaged level count never allocates more than
    // the data held.
    size_t samples = size_t(16 * (1 << m_Levels) + 1) * size_t(16 * (1 << m_Levels) + 1);
    if (m_Heights.size() != samples)
    {
        int32_t fitting = 1;
        for (int32_t l = 1; l <= 11; ++l)
            if (size_t(16 * (1 << l) + 1) * size_t(16 * (1 << l) + 1) == m_Heights.size())
                fitting = l;
        char text[160];
        std::snprintf(text, sizeof(text), "Heightmap: %zu stored samples do not fit %d levels; %d levels are used",
                      m_Heights.size(), m_Levels, fitting);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        m_Levels = fitting;
        samples = size_t(16 * (1 << m_Levels) + 1) * size_t(16 * (1 << m_Levels) + 1);
        if (m_Heights.size() != samples)
        {
            m_Heights.clear();
            m_Heights.resize_initialized(samples, 0);
        }
    }
    m_Width = m_Height = 16 * (1 << m_Levels) + 1;
    const size_t nodes = size_t(GetNodeCount());
    if (m_PrecomputedError.size() == nodes && m_MinMaxPatchHeights.size() == 2 * nodes && !m_NeedsFullRecompute)
        return;
    m_PrecomputedError.resize_initialized(nodes, 0.0f);
    m_MinMaxPatchHeights.resize_initialized(2 * nodes, 0.0f);
    m_NeedsFullRecompute = false;
    RecomputeRect(0, 0, m_Width, m_Height);
}

void* Heightmap::GetPhysicsHeightField()
{
    if (m_HeightField == nullptr)
        CreatePhysicsHeightField();
    return m_HeightField;
}

void Heightmap::AwakeAfterLoad()
{
    CreatePhysicsHeightField();
    NotifyColliders();
}

void Heightmap::ReleasePhysicsHeightField()
{
    if (m_HeightField == nullptr)
        return;
    if (IPhysics* physics = GetPhysicsModuleInterface())
        physics->ReleaseHeightField(m_HeightField);
    else
        static_cast<physkit::HeightField*>(m_HeightField)->release();
    m_HeightField = nullptr;
}

void Heightmap::CreatePhysicsHeightField()
{
    ReleasePhysicsHeightField();
    IPhysics* physics = GetPhysicsModuleInterface();
    if (physics == nullptr || m_Heights.empty())
        return;
    const size_t samples = m_Heights.size();
    const long long bytes = static_cast<long long>(samples * sizeof(uint32_t));
    uint32_t* buffer = static_cast<uint32_t*>(
        LabeledMalloc(size_t(bytes), 16, kMemTerrain, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
    {
        char text[128];
        std::snprintf(text, sizeof(text), kPhysicsMemoryText, bytes);
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return;
    }
    for (size_t k = 0; k < samples; ++k)
        buffer[k] = EncodePhysicsSample(m_Heights[k]);
    physkit::HeightFieldDesc desc;
    desc.nbRows = uint32_t(m_Width);
    desc.nbColumns = uint32_t(m_Height);
    desc.samples = reinterpret_cast<const physkit::HeightFieldSample*>(buffer);
    desc.sampleStride = sizeof(uint32_t);
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
    desc.flags = 0;
    m_HeightField = physics->CreateHeightField(desc);
    LabeledFree(buffer, kMemTerrain);
}

void Heightmap::RecreatePhysicsHeightField()
{
    if (m_HeightField != nullptr)
        CreatePhysicsHeightField();
}

void Heightmap::LinkCollider(HeightmapColliderLink& link)
{
    link.Unlink();
    link.m_Map = this;
    link.m_Previous = nullptr;
    // Appended, so that colliders are told in the order they joined.
    HeightmapColliderLink* last = m_FirstCollider;
    while (last != nullptr && last->m_Next != nullptr)
        last = last->m_Next;
    if (last == nullptr)
        m_FirstCollider = &link;
    else
    {
        last->m_Next = &link;
        link.m_Previous = last;
    }
    link.m_Next = nullptr;
}

void Heightmap::NotifyColliders()
{
    // A collider re-creating its shape leaves and rejoins the list: walk a snapshot.
    dynamic_array<HeightmapColliderLink*> links(kMemTempAlloc);
    for (HeightmapColliderLink* link = m_FirstCollider; link != nullptr; link = link->m_Next)
        links.push_back(link);
    for (HeightmapColliderLink* link : links)
        link->HeightFieldChanged();
}

void Heightmap::AnnounceHeightsChanged()
{
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainData::kHeightsChanged);
}
