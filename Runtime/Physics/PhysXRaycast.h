#pragma once
// PhysXRaycast: the engine's ray-cast interface over the physics scene. Besides plain ray casts it
// sweeps packets of four small spheres along segments (particles moving over one step) against the
// shapes near them, for particle collisions and for tests against a chosen list of colliders.
//
//     if (IRaycast* raycast = GetRaycastInterface())
//         raycast->SegmentCastAll(packets, count, live, hits, mask, true, 64, 0, false);
//
// Published in the ray-cast slot while the physics class is started. Main thread only.
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class PhysXRaycast : public IRaycast
{
public:
    void SegmentCastAll(const SegmentPacket* packets, size_t packetCount, int32_t liveCount,
                        std::vector<SegmentHit>& hits, uint32_t layerMask, bool includeDynamic, int32_t capacity,
                        int32_t triggerInteraction, bool acceptInitialOverlaps) override;
    void SegmentCastAny(SegmentPacketWithResults* packets, size_t packetCount, Collider* const* colliders,
                        size_t colliderCount) override;
    bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                 float maxDistance) override;
    bool RaycastAny(const Ray& ray, uint32_t layerMask, float maxDistance) override;
    void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, std::vector<RaycastHit>& hits,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
};

// The object the physics class publishes (one per process).
PhysXRaycast& GetPhysXRaycast();
