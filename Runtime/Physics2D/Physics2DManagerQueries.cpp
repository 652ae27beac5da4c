// The manager's interface operations for the rest of the engine: the script collision object, the
// camera's 2D picking ray and the particle system's 2D collisions and trigger tests.
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQuery.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

void* Physics2DManager::ConvertCollision(const Collision2DRecord& record)
{
    return CollisionListener2D::ConvertToCollision2D(record);
}

bool Physics2DManager::RaycastTry(const Ray& ray, float distance, int32_t layerMask, RaycastHit2D& hit)
{
    return Physics2D::GetRayIntersectionNonAlloc(ray, distance, static_cast<uint32_t>(layerMask), &hit, 1) == 1;
}

GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(false))
        return rigidbody->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void Physics2DManager::CastParticles(const ParticleBatch2D* groups, size_t groupCount, int32_t particleCount,
                                     int32_t layerMask, std::vector<SegmentHit>& out)
{
    const float infinity = std::numeric_limits<float>::infinity();
    for (size_t g = 0; g < groupCount; ++g)
    {
        const ParticleBatch2D& group = groups[g];
        for (int i = 0; i < 4; ++i)
        {
            if (group.index[i] >= particleCount)
                continue;
            const Vector2f start(group.startX[i], group.startY[i]);
            const Vector2f move = Vector2f(group.endX[i], group.endY[i]) - start;
            const float squared = SqrMagnitude(move);
            const float distance = std::sqrt(squared);
            const Vector2f direction = squared > 1e-5f ? move / distance : Vector2f(0, 0);
            RaycastHit2D hit;
            if (Physics2D::CircleCast(start, direction, static_cast<uint32_t>(layerMask), nullptr, false, &hit, 1,
                                      group.radius[i], distance, -infinity, infinity) != 1)
                continue;
            SegmentHit record;
            record.particleIndex = group.index[i];
            record.start = Vector3f(start.x, start.y, group.startZ[i]);
            record.direction = Vector3f(direction.x, direction.y, 0);
            record.normal = Vector3f(hit.normal.x, hit.normal.y, 0);
            const Vector2f contact = hit.centroid + hit.normal * 1e-6f;
            record.position = Vector3f(contact.x, contact.y, group.startZ[i]);
            record.colliderID = hit.collider->GetInstanceID();
            Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(false);
            record.reporterID = rigidbody != nullptr ? rigidbody->GetInstanceID() : record.colliderID;
            out.push_back(record);
        }
    }
}

int Physics2DManager::ResolveColliders(const int32_t* instanceIDs, int count, std::vector<Collider2D*>& out)
{
    int appended = 0;
    for (int i = 0; i < count; ++i)
    {
        Object* object = Object::IDToPointer(instanceIDs[i]);
        Component* component = object != nullptr && RTTI::IsDerivedFrom(object->GetType(), TypeOf<Component>())
                                   ? static_cast<Component*>(object)
                                   : nullptr;
        GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        if (Collider2D* collider = go->QueryComponent<Collider2D>())
        {
            out.push_back(collider);
            ++appended;
        }
    }
    return appended;
}

void Physics2DManager::TestParticlesInside(ParticleInsideBatch2D* groups, size_t groupCount,
                                           Collider2D* const* colliders, int colliderCount)
{
    for (size_t g = 0; g < groupCount; ++g)
    {
        ParticleInsideBatch2D& group = groups[g];
        for (int i = 0; i < 4; ++i)
        {
            const b2Vector2 position(group.x[i], group.y[i]);
            b2RayCastInput input;
            input.p1 = position;
            input.p2 = b2Vector2(group.secondX[i], group.secondY[i]);
            input.maxFraction = 1.0f;
            for (int c = 0; c < colliderCount && group.inside[i] == 0; ++c)
            {
                if (colliders[c] == nullptr)
                    continue;
                for (b2ShapeBinding* fixture : colliders[c]->GetFixtures())
                {
                    const b2Pose& xf = fixture->GetBody()->GetTransform();
                    b2RayCastOutput output;
                    if (fixture->GetShape()->ContainsPoint(xf, position) ||
                        fixture->GetShape()->RayCast(&output, input, xf, 0))
                    {
                        group.inside[i] = 1;
                        break;
                    }
                }
            }
        }
    }
}
