#include "Runtime/Assets/Misc/WeldVertices.h"

#include <cmath>
#include <cstring>

namespace
{
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

bool SameAttributes(const WeldAttributes& a, const WeldAttributes& b)
{
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(a.values[k] - b.values[k]) <= 9.99999997e-07f) || a.words[k] != b.words[k])
            return false;
    return true;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldAttributes>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t n = positions.size();
    if (n > 65536)
    {
        remap.clear();
        return false;
    }
    const bool withAttributes = !attributes.empty();
    remap.resize_uninitialized(n);
    size_t buckets = 1;
    while (buckets < n)
        buckets <<= 1;
    dynamic_array<int32_t> table(kMemTempAlloc);
    table.resize_uninitialized(buckets + n);
    int32_t* heads = table.data();
    int32_t* next = table.data() + buckets;
    for (size_t b = 0; b < buckets; ++b)
        heads[b] = -1;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f p = positions[i];
        const uint32_t h = (Bits(p.x) + 11u * Bits(p.y) - 17u * Bits(p.z)) & 0x7FFFFFFFu;
        const size_t bucket = (h ^ (h >> 12) ^ (h >> 22)) & (buckets - 1);
        int32_t match = -1;
        for (int32_t j = heads[bucket]; j != -1; j = next[j])
        {
            const Vector3f& q = positions[j];
            if (q.x == p.x && q.y == p.y && q.z == p.z &&
                (!withAttributes || SameAttributes(attributes[j], attributes[i])))
            {
                match = j;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = static_cast<uint16_t>(match);
            continue;
        }
        remap[i] = static_cast<uint16_t>(kept);
        positions[kept] = p;
        if (withAttributes)
            attributes[kept] = attributes[i];
        next[kept] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(kept);
        ++kept;
    }
    table.clear_dealloc();
    if (kept == n)
        return false;
    positions.resize_uninitialized(kept);
    if (withAttributes)
        attributes.resize_uninitialized(kept);
    for (uint16_t& index : indices)
        if (index < n)
            index = remap[index];
    return true;
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    dynamic_array<WeldAttributes> none(kMemTempAlloc);
    return WeldVertices(positions, none, indices, remap);
}
