// The internal calls of QuellinEngine.AI.NavMesh and QuellinEngine.AI.NavMeshPath: point sampling
// and path finding on the navigation manager's mesh, and the script path's native record.
#include <cstring>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshScriptQueries.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

namespace
{
// Corner buffers up to this many points stay on the stack.
constexpr int kStackCorners = 166;

NavMeshPath* PathRecord(ScriptingObjectPtr path)
{
    return static_cast<NavMeshPath*>(ScriptingObjectGetRecordPtr(path));
}

bool NavMesh_SamplePosition(const Vector3f* source, NavMeshHit* hit, float maxDistance, int32_t areaMask)
{
    const float at[3] = {source->x, source->y, source->z};
    return NavMesh::SamplePosition(GetNavMeshManager(), *hit, at, NavMeshSampleFilter(uint32_t(areaMask)), maxDistance);
}

bool NavMesh_CalculatePathInternal(const Vector3f* source, const Vector3f* target, int32_t areaMask,
                                   ScriptingObjectPtr path)
{
    NavMeshPath* record = PathRecord(path);
    if (record == nullptr)
        return false; // a destroyed path has nothing to fill
    const float from[3] = {source->x, source->y, source->z};
    const float to[3] = {target->x, target->y, target->z};
    return NavMesh::CalculatePathInternal(GetNavMeshManager(), *record, from, to,
                                          NavMeshPathFilter(uint32_t(areaMask))) > 0;
}

void NavMeshPath_ctor(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    void* storage = ::operator new(sizeof(NavMeshPath));
    ScriptingObjectSetRecordPtr(self, NavMeshPath::Create(storage));
}

void NavMeshPath_DestroyNavMeshPath(ScriptingObjectPtr self)
{
    NavMeshPath* record = PathRecord(self);
    if (record == nullptr)
        return;
    // Cleared here, not only by the finaliser: a second destroy or a later call must not reach
    // the freed record.
    ScriptingObjectSetRecordPtr(self, nullptr);
    NavMeshPath::DestroyNavMeshPath(*record);
    ::operator delete(record);
}

ScriptingArrayPtr NavMeshPath_CalculateCornersInternal(ScriptingObjectPtr self)
{
    ScriptingClassPtr vector3 = GetCommonScriptingClasses().vector3;
    if (vector3 == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", "Vector3");
    const NavMeshPath* record = PathRecord(self);
    if (record == nullptr)
        return ScriptingArrayNew(vector3, sizeof(Vector3f), 0);
    const int32_t capacity = int32_t(record->polygons.size()) + 2;
    float stackCorners[3 * kStackCorners];
    dynamic_array<float> heapCorners(kMemTempAlloc);
    float* corners = stackCorners;
    if (capacity > kStackCorners)
    {
        heapCorners.resize_uninitialized(size_t(capacity) * 3);
        corners = heapCorners.data();
    }
    const int32_t count = NavMeshPath::CalculateCornersInternal(GetNavMeshManager(), corners, capacity, *record);
    ScriptingArrayPtr array = ScriptingArrayNew(vector3, sizeof(Vector3f), count);
    if (count > 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(Vector3f)), corners, size_t(count) * sizeof(Vector3f));
    return array;
}

void NavMeshPath_ClearCornersInternal(ScriptingObjectPtr self)
{
    if (NavMeshPath* record = PathRecord(self))
        record->polygons.resize_uninitialized(0);
}
} // namespace

void RegisterNavigationInternalCalls()
{
    RegisterInternalCall("QuellinEngine.AI.NavMesh::INTERNAL_CALL_SamplePosition", &NavMesh_SamplePosition);
    RegisterInternalCall("QuellinEngine.AI.NavMesh::INTERNAL_CALL_CalculatePathInternal",
                         &NavMesh_CalculatePathInternal);
    RegisterInternalCall("QuellinEngine.AI.NavMeshPath::.ctor", &NavMeshPath_ctor);
    RegisterInternalCall("QuellinEngine.AI.NavMeshPath::DestroyNavMeshPath", &NavMeshPath_DestroyNavMeshPath);
    RegisterInternalCall("QuellinEngine.AI.NavMeshPath::CalculateCornersInternal",
                         &NavMeshPath_CalculateCornersInternal);
    RegisterInternalCall("QuellinEngine.AI.NavMeshPath::ClearCornersInternal", &NavMeshPath_ClearCornersInternal);
}
