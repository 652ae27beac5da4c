#pragma once
// CollisionCache: the surfaces that the world casts of a medium or low quality collision module
// found, by the cell and the main direction of the cast, so that the particles not cast in an
// update can still collide with what their neighbours met. Entries live as long as the module.
//
//     CollisionCache cache;
//     cache.Store(from, direction, normal, contact, colliderID, receiverID, 0.5f);
//     CollisionCacheEntry entry;
//     if (cache.Find(position, motion, entry, 0.5f)) ...

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

struct CollisionCacheEntry
{
    Vector3f normal;        // simulation space
    Vector3f contactCentre; // simulation space
    int32_t colliderID;
    int32_t receiverID;
};

class CollisionCache
{
public:
    CollisionCache();

    // The key of a world position and direction: the cell (voxelSize wide, four times as tall)
    // hashed by MurmurHash64A, exclusive-or the direction's main axis and sign (0 +x, 1 −x, 2 +y,
    // 3 −y, 4 +z, 5 −z; a zero direction is 1).
    static uint64_t MakeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);
    static uint32_t DirectionCode(const Vector3f& direction);

    // Inserts under the key of (origin, direction), or overwrites the entry already there.
    void Store(const Vector3f& origin, const Vector3f& direction, const Vector3f& normal, const Vector3f& contactCentre,
               int32_t colliderID, int32_t receiverID, float voxelSize);
    bool Find(const Vector3f& position, const Vector3f& direction, CollisionCacheEntry& out, float voxelSize) const;

    size_t GetEntryCount() const { return m_Count; }

private:
    struct Slot
    {
        uint64_t key;
        CollisionCacheEntry entry;
        bool used;
    };
    void Grow();
    size_t FindSlot(uint64_t key) const;

    // Open addressing with linear probing; a power-of-two number of slots, at most half used.
    dynamic_array<Slot> m_Slots;
    size_t m_Count;
};
