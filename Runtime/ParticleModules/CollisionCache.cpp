#include "Runtime/ParticleModules/CollisionCache.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Utilities/MurmurHash.h"

namespace
{
const uint64_t kCellSeed = 0xDEADBEEF186726FEull;

// Mixes the key once more so that neighbouring keys spread over the slots.
size_t SlotOf(uint64_t key, size_t mask)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return static_cast<size_t>(key) & mask;
}

int32_t Cell(float value)
{
    const float cell = std::floor(value);
    // Positions far outside the int range (or not numbers) share the extreme cells.
    if (!(cell > -2147483648.0f))
        return INT32_MIN;
    if (!(cell < 2147483648.0f))
        return INT32_MAX;
    return static_cast<int32_t>(cell);
}
} // namespace

CollisionCache::CollisionCache() : m_Slots(kMemDefault), m_Count(0)
{
}

uint32_t CollisionCache::DirectionCode(const Vector3f& v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay && ax >= az)
        return v.x > 0.0f ? 0u : 1u;
    if (ay >= az)
        return v.y > 0.0f ? 2u : 3u;
    return v.z > 0.0f ? 4u : 5u;
}

uint64_t CollisionCache::MakeKey(const Vector3f& p, const Vector3f& direction, float s)
{
    const int32_t cell[3] = {Cell(p.x / s), Cell(p.y / (4.0f * s)), Cell(p.z / s)};
    unsigned char bytes[12];
    for (int c = 0; c < 3; ++c)
    {
        const uint32_t word = static_cast<uint32_t>(cell[c]);
        for (int b = 0; b < 4; ++b)
            bytes[c * 4 + b] = static_cast<unsigned char>(word >> (8 * b));
    }
    return MurmurHash64A(bytes, sizeof(bytes), kCellSeed) ^ DirectionCode(direction);
}

size_t CollisionCache::FindSlot(uint64_t key) const
{
    const size_t mask = m_Slots.size() - 1;
    size_t at = SlotOf(key, mask);
    while (m_Slots[at].used && m_Slots[at].key != key)
        at = (at + 1) & mask;
    return at;
}

void CollisionCache::Grow()
{
    dynamic_array<Slot> old(kMemDefault);
    old.swap(m_Slots);
    const size_t size = old.empty() ? 32 : old.size() * 2;
    m_Slots.resize_uninitialized(size);
    std::memset(m_Slots.data(), 0, size * sizeof(Slot));
    for (const Slot& slot : old)
        if (slot.used)
            m_Slots[FindSlot(slot.key)] = slot;
}

void CollisionCache::Store(const Vector3f& origin, const Vector3f& direction, const Vector3f& normal,
                           const Vector3f& contactCentre, int32_t colliderID, int32_t receiverID, float voxelSize)
{
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    const uint64_t key = MakeKey(origin, direction, voxelSize);
    Slot& slot = m_Slots[FindSlot(key)];
    if (!slot.used)
    {
        slot.used = true;
        slot.key = key;
        ++m_Count;
    }
    slot.entry = CollisionCacheEntry{normal, contactCentre, colliderID, receiverID};
}

bool CollisionCache::Find(const Vector3f& position, const Vector3f& direction, CollisionCacheEntry& out,
                          float voxelSize) const
{
    if (m_Count == 0)
        return false;
    const Slot& slot = m_Slots[FindSlot(MakeKey(position, direction, voxelSize))];
    if (!slot.used)
        return false;
    out = slot.entry;
    return true;
}
