#pragma once
// QuellinEngine.AI: navigation queries for script code. NavMesh samples the nearest point of the
// loaded navigation mesh and finds paths into a NavMeshPath, whose corner points are fetched
// lazily and kept until the next calculation.
//
//     Ref<NavMeshPath> path = NavMeshPath::New();
//     if (NavMesh::CalculatePath(from, to, NavMesh::kAllAreas, path))
//         SteerAlong(path->get_corners());
//     NavMeshHit hit;
//     bool onMesh = NavMesh::SamplePosition(position, hit, 2.0f, NavMesh::kAllAreas);
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace QuellinEngine::AI
{
using scriptrt::Ref;

struct NavMeshHit
{
    SCRIPT_STRUCT(NavMeshHit);
    Vector3 m_Position; // (+inf, +inf, +inf) when nothing was found
    Vector3 m_Normal;
    float m_Distance;
    int32_t m_Mask;
    int32_t m_Hit;

    Vector3 get_position() const { return m_Position; }
};

class NavMeshPath : public System::Object
{
    SCRIPT_CLASS(NavMeshPath, System::Object);

public:
    void ctor();
    // Frees the native path, then runs the base finaliser in every case.
    void Finalize() override;

    // The corner points from the start to the end of the last calculated path; the same array on
    // every read until the path is calculated again.
    Ref<scriptrt::Array<Vector3>> get_corners();
    void ClearCorners();

private:
    void CalculateCorners();
    Ref<scriptrt::Array<Vector3>> CalculateCornersInternal();
    void ClearCornersInternal();
    void DestroyNavMeshPath();

    void* m_Ptr;
    Ref<scriptrt::Array<Vector3>> m_corners;
};

class NavMesh : public System::Object
{
    SCRIPT_CLASS(NavMesh, System::Object);

public:
    static constexpr int32_t kAllAreas = -1;

    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int32_t areaMask);
    // A null path raises NullReferenceException before anything else.
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int32_t areaMask, Ref<NavMeshPath> path);

private:
    static bool CalculatePathInternal(Vector3 sourcePosition, Vector3 targetPosition, int32_t areaMask,
                                      Ref<NavMeshPath> path);
};
} // namespace QuellinEngine::AI
