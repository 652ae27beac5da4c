#pragma once
// CollisionListener2D: the 2D world's contact listener. During a step it folds the core's begin,
// end and pre-solve calls into one collision record per pair of colliders; after the step the
// manager asks it to deliver "OnCollisionEnter2D/Stay2D/Exit2D" and "OnTriggerEnter2D/Stay2D/
// Exit2D" to the game objects involved. Pairs live in an open-addressing table whose bucket order
// fixes the delivery order between pairs.
//
// Record states: 0 dropped (erased silently), 1 entered, 2 exited, 3 entered and exited before
// delivery, 4 staying, 5 re-check (its collider is being rebuilt).
//
//     listener.ReportCollisions();     // after the world step, under the physics restrictions
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/OpenAddressingMap.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Physics2D/Core/b2Contact.h"

class Collider2D;
class Rigidbody2D;

// The key of a pair: the collider with the smaller instance identifier first. The identifiers are
// kept with the pointers so the hash never reads a collider.
struct CollisionPairKey
{
    const Collider2D* first = nullptr;
    const Collider2D* second = nullptr;
    int32_t firstID = 0;
    int32_t secondID = 0;

    static CollisionPairKey Make(const Collider2D* a, const Collider2D* b);
    // The same key from identifiers already at hand (a fixture keeps its collider's).
    static CollisionPairKey Make(const Collider2D* a, int32_t idA, const Collider2D* b, int32_t idB);
};

struct CollisionPairKeyTraits
{
    static CollisionPairKey Empty() { return CollisionPairKey(); }
    static CollisionPairKey Deleted()
    {
        CollisionPairKey key;
        key.first = reinterpret_cast<const Collider2D*>(~uintptr_t(0));
        key.second = key.first;
        return key;
    }
    static uint32_t Hash(const CollisionPairKey& key) { return HashIDs(key.firstID, key.secondID); }
    static bool Equal(const CollisionPairKey& a, const CollisionPairKey& b)
    {
        return a.first == b.first && a.second == b.second;
    }
    static uint32_t HashIDs(int32_t idA, int32_t idB)
    {
        const uint32_t h1 = static_cast<uint32_t>(idA) * 4097u + 0x7ED55D16u;
        const uint32_t h2 = static_cast<uint32_t>(idB) ^ h1 ^ (h1 >> 19) ^ 0xC761C23Cu;
        const uint32_t t = h2 * 33u;
        return (t + 0xE9F8CC1Du) ^ ((t + 0x165667B1u) << 9);
    }
};

struct Collision2DRecord
{
    enum State : int32_t
    {
        kDropped = 0,
        kEntered = 1,
        kExited = 2,
        kEnteredAndExited = 3,
        kStaying = 4,
        kRecheck = 5,
    };

    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t contactCount = 0;
    float normal[2] = {0, 0};
    float points[2][2] = {{0, 0}, {0, 0}};
    float separations[2] = {0, 0};
    float relativeVelocity[2] = {0, 0};
    int32_t state = kDropped;
    uint8_t sideA = 0;
    uint8_t trigger = 0;
    uint8_t reported = 0;
    uint8_t enabled = 0;
    // Whether a side's collider sits on its rigidbody's game object (and so gets no delivery of
    // its own), found when the pair begins: 0 not known (delivery looks), 1 it does, 2 it does not.
    uint8_t colliderOnBodyObjectA = 0;
    uint8_t colliderOnBodyObjectB = 0;
};

class CollisionListener2D : public b2ContactListener
{
public:
    typedef OpenAddressingMap<CollisionPairKey, Collision2DRecord, CollisionPairKeyTraits> PairTable;

    CollisionListener2D();
    ~CollisionListener2D() override;

    void OnContactBegin(b2Contact* contact) override;
    void OnContactEnd(b2Contact* contact) override;
    void BeforeSolve(b2Contact* contact, const b2ContactManifold* oldManifold) override;

    // Delivers the records collected since the last delivery (see the states above).
    void ReportCollisions();
    void MarkPairsOfCollider(const Collider2D* collider, int32_t state);
    void RemovePairsOfCollider(const Collider2D* collider);
    void RemovePairsOfRigidbody(const Rigidbody2D* rigidbody);

    // The script Collision2D for the record's receiving side (side A set: the other party is B,
    // normals and relative velocity negated). Built by the scripting side, which installs the
    // function at start-up; null without it.
    typedef void* ConvertFunction(const Collision2DRecord& record);
    static void SetConvertToCollision2DFunction(ConvertFunction* function);
    static void* ConvertToCollision2D(const Collision2DRecord& record);

    PairTable& GetPairs() { return m_Pairs; }
    // The record delivered right now (null outside delivery).
    const dynamic_array<Collision2DRecord>& GetReportList() const { return m_Reports; }

private:
    void DeliverRecord(size_t index, bool changeStops);
    PairTable m_Pairs;
    dynamic_array<Collision2DRecord> m_Reports;
};
