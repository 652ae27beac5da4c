#include "ScriptAPI/AI/NavMesh.h"

#include <cstddef>

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/Failures.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::AI
{
void NavMeshPath::ctor()
{
    SCRIPT_ICALL("QuellinEngine.AI.NavMeshPath::.ctor()", void(NavMeshPath*))(this);
}

void NavMeshPath::Finalize()
{
    BaseFinalizer base{this};
    DestroyNavMeshPath();
    m_Ptr = nullptr;
}

void NavMeshPath::DestroyNavMeshPath()
{
    SCRIPT_ICALL("QuellinEngine.AI.NavMeshPath::DestroyNavMeshPath()", void(NavMeshPath*))(this);
}

Ref<scriptrt::Array<Vector3>> NavMeshPath::CalculateCornersInternal()
{
    return Ref<scriptrt::Array<Vector3>>(SCRIPT_ICALL("QuellinEngine.AI.NavMeshPath::CalculateCornersInternal()",
                                                      scriptrt::Array<Vector3> * (NavMeshPath*))(this));
}

void NavMeshPath::ClearCornersInternal()
{
    SCRIPT_ICALL("QuellinEngine.AI.NavMeshPath::ClearCornersInternal()", void(NavMeshPath*))(this);
}

void NavMeshPath::ClearCorners()
{
    ClearCornersInternal();
    m_corners = nullptr;
}

void NavMeshPath::CalculateCorners()
{
    if (!m_corners)
        m_corners = CalculateCornersInternal();
}

Ref<scriptrt::Array<Vector3>> NavMeshPath::get_corners()
{
    CalculateCorners();
    return m_corners;
}

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int32_t areaMask)
{
    return SCRIPT_ICALL("QuellinEngine.AI.NavMesh::INTERNAL_CALL_SamplePosition(QuellinEngine.Vector3&,"
                        "QuellinEngine.AI.NavMeshHit&,System.Single,System.Int32)",
                        bool(Vector3*, NavMeshHit*, float, int32_t))(&sourcePosition, &hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int32_t areaMask, Ref<NavMeshPath> path)
{
    if (!path)
        scriptrt::RaiseNullReference();
    path->ClearCorners();
    return CalculatePathInternal(sourcePosition, targetPosition, areaMask, path);
}

bool NavMesh::CalculatePathInternal(Vector3 sourcePosition, Vector3 targetPosition, int32_t areaMask,
                                    Ref<NavMeshPath> path)
{
    return SCRIPT_ICALL("QuellinEngine.AI.NavMesh::INTERNAL_CALL_CalculatePathInternal(QuellinEngine.Vector3&,"
                        "QuellinEngine.Vector3&,System.Int32,QuellinEngine.AI.NavMeshPath)",
                        bool(Vector3*, Vector3*, int32_t, NavMeshPath*))(&sourcePosition, &targetPosition, areaMask,
                                                                         path.get());
}
} // namespace QuellinEngine::AI

SCRIPT_REFLECT(QuellinEngine::AI::NavMeshHit, "QuellinEngine.AI", SCRIPT_FIELD(m_Position), SCRIPT_FIELD(m_Normal),
               SCRIPT_FIELD(m_Distance), SCRIPT_FIELD(m_Mask), SCRIPT_FIELD(m_Hit), SCRIPT_PROPERTY(position));
SCRIPT_REFLECT(QuellinEngine::AI::NavMeshPath, "QuellinEngine.AI", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_PRIVATE_FIELD(m_corners), SCRIPT_METHOD(ClearCorners), SCRIPT_PROPERTY(corners),
               SCRIPT_FINALIZER());
SCRIPT_REFLECT(QuellinEngine::AI::NavMesh, "QuellinEngine.AI", SCRIPT_METHOD(SamplePosition),
               SCRIPT_METHOD(CalculatePath));
// The native sample writes the record at exactly these offsets.
static_assert(sizeof(QuellinEngine::AI::NavMeshHit) == 36);
static_assert(offsetof(QuellinEngine::AI::NavMeshHit, m_Distance) == 24 &&
              offsetof(QuellinEngine::AI::NavMeshHit, m_Hit) == 32);
