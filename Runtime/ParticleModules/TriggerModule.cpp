#include "Runtime/ParticleModules/TriggerModule.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
const int32_t kColliderClassID = 56;

// The game object's first 3D collider, for a reference to a loaded component.
Collider* FindCollider(int32_t instanceID, const RTTI* colliderType)
{
    if (instanceID == 0 || colliderType == nullptr)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !object->IsDerivedFrom<Component>())
        return nullptr;
    GameObject* go = static_cast<Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    return reinterpret_cast<Collider*>(go->QueryComponentByType(colliderType));
}

void Kill(float* life, size_t i)
{
    life[i] = 100.0f;
}
} // namespace

void TriggerModule::Reset()
{
    enabled = false;
    inside = kParticleTriggerKill;
    outside = kParticleTriggerIgnore;
    enter = kParticleTriggerIgnore;
    exit = kParticleTriggerIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::UpdatePostSimulation(const ParticleSystemMainSettings& settings,
                                         const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                                         size_t fromIndex, const float dt[4]) const
{
    particles.triggerInsideList.clear();
    particles.triggerOutsideList.clear();
    const size_t count = particles.GetParticleCount();
    if (fromIndex >= count)
        return;
    if (inside == 0 && outside == 0 && enter == 0 && exit == 0)
        return;
    const bool needsBits =
        enter == kParticleTriggerCallback || exit == kParticleTriggerKill || exit == kParticleTriggerCallback;
    particles.SetUsesTriggerBits(needsBits);
    ParticleBitArray& bits = particles.triggerBits;
    float* life = particles.lifePercent.data();

    Collider* colliders[kMaxCollisionShapes];
    int colliderCount = 0;
    const RTTI* colliderType = TypeManager::Get().ClassIDToRTTI(kColliderClassID);
    int32_t ids[kMaxCollisionShapes];
    for (int i = 0; i < kMaxCollisionShapes; ++i)
    {
        ids[i] = collisionShape[i].GetInstanceID();
        if (Collider* collider = FindCollider(ids[i], colliderType))
            colliders[colliderCount++] = collider;
    }
    std::vector<Collider2D*> colliders2D;
    if (IPhysics2D* physics2D = GetPhysics2DInterface())
        physics2D->ResolveColliders(ids, kMaxCollisionShapes, colliders2D);

    if (colliderCount == 0 && colliders2D.empty())
    {
        // Nothing to be inside: whoever was inside has left.
        if (needsBits)
        {
            for (size_t i = 0; i < count; ++i)
            {
                if (!bits.Get(i))
                    continue;
                if (exit == kParticleTriggerCallback)
                    particles.triggerExitList.push_back(static_cast<uint32_t>(i));
                else if (exit == kParticleTriggerKill)
                    Kill(life, i);
            }
            bits.ClearAll();
        }
        return;
    }

    const size_t n = count - fromIndex;
    const size_t groupCount = (n + 3) / 4;
    const bool toWorld = settings.moveWithTransform != kSimulationSpaceWorld;
    dynamic_array<SegmentPacketWithResults> groups(kMemTempAlloc);
    groups.resize_uninitialized(groupCount);
    for (size_t k = 0; k < groupCount * 4; ++k)
    {
        // The lanes past the count repeat their group's first particle; their results are unused.
        const bool live = k < n;
        const size_t j = fromIndex + (live ? k : (k & ~size_t(3)));
        const float h = dt[k & 3];
        Vector3f to(particles.position[0][j], particles.position[1][j], particles.position[2][j]);
        Vector3f from(to.x - (particles.velocity[0][j] + particles.animatedVelocity[0][j]) * h,
                      to.y - (particles.velocity[1][j] + particles.animatedVelocity[1][j]) * h,
                      to.z - (particles.velocity[2][j] + particles.animatedVelocity[2][j]) * h);
        if (toWorld)
        {
            from = state.localToWorld.MultiplyPoint3(from);
            to = state.localToWorld.MultiplyPoint3(to);
        }
        float size = particles.size[0][j];
        if (particles.uses3DSize)
            size = std::max(size, std::max(particles.size[1][j], particles.size[2][j]));
        SegmentPacketWithResults& group = groups[k / 4];
        const size_t lane = k & 3;
        group.index[lane] = static_cast<int32_t>(live ? j : count);
        group.startX[lane] = from.x;
        group.startY[lane] = from.y;
        group.startZ[lane] = from.z;
        group.endX[lane] = to.x;
        group.endY[lane] = to.y;
        group.endZ[lane] = to.z;
        group.radius[lane] = size * radiusScale * 0.5f;
        group.result[lane] = 0;
    }
    if (colliderCount != 0)
        if (IRaycast* raycast = GetRaycastInterface())
            raycast->SegmentCastAny(groups.data(), groups.size(), colliders, static_cast<size_t>(colliderCount));
    if (!colliders2D.empty())
    {
        // The 2D test takes points and segments in the XY plane; the radius does not enter.
        dynamic_array<ParticleInsideBatch2D> batches(kMemTempAlloc);
        batches.resize_uninitialized(groupCount);
        for (size_t g = 0; g < groupCount; ++g)
            for (int lane = 0; lane < 4; ++lane)
            {
                batches[g].x[lane] = groups[g].startX[lane];
                batches[g].y[lane] = groups[g].startY[lane];
                batches[g].secondX[lane] = groups[g].endX[lane];
                batches[g].secondY[lane] = groups[g].endY[lane];
                batches[g].inside[lane] = 0;
            }
        GetPhysics2DInterface()->TestParticlesInside(batches.data(), batches.size(), colliders2D.data(),
                                                     static_cast<int>(colliders2D.size()));
        for (size_t g = 0; g < groupCount; ++g)
            for (int lane = 0; lane < 4; ++lane)
                groups[g].result[lane] |= batches[g].inside[lane] != 0 ? 1 : 0;
    }

    // One word a particle: its index and whether it is inside.
    dynamic_array<uint32_t> codes(kMemTempAlloc);
    codes.resize_uninitialized(n);
    for (size_t k = 0; k < n; ++k)
        codes[k] = static_cast<uint32_t>((fromIndex + k) * 2) + (groups[k / 4].result[k & 3] != 0 ? 1u : 0u);
    if (inside == kParticleTriggerCallback)
        for (uint32_t code : codes)
            if (code & 1u)
                particles.triggerInsideList.push_back(code >> 1);
    if (outside == kParticleTriggerCallback)
        for (uint32_t code : codes)
            if (!(code & 1u))
                particles.triggerOutsideList.push_back(code >> 1);
    if (enter == kParticleTriggerCallback)
        for (uint32_t code : codes)
            if ((code & 1u) && !bits.Get(code >> 1))
                particles.triggerEnterList.push_back(code >> 1);
    if (exit == kParticleTriggerCallback)
        for (uint32_t code : codes)
            if (!(code & 1u) && bits.Get(code >> 1))
                particles.triggerExitList.push_back(code >> 1);
    if (exit == kParticleTriggerKill)
        for (uint32_t code : codes)
            if (!(code & 1u) && bits.Get(code >> 1))
                Kill(life, code >> 1);
    if (needsBits)
        for (uint32_t code : codes)
            bits.Set(code >> 1, (code & 1u) != 0);
    if (inside == kParticleTriggerKill || enter == kParticleTriggerKill)
        for (uint32_t code : codes)
            if (code & 1u)
                Kill(life, code >> 1);
    if (outside == kParticleTriggerKill)
        for (uint32_t code : codes)
            if (!(code & 1u))
                Kill(life, code >> 1);
}
