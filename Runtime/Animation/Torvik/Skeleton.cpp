#include "Runtime/Animation/Torvik/Skeleton.h"

#include <cstring>
#include <new>

#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
namespace
{
template<class T>
T* NewArray(memory::Allocator& alloc, uint32_t count, uint64_t alignment)
{
    if (count == 0)
        return nullptr;
    T* elements = static_cast<T*>(alloc.Allocate(uint64_t(sizeof(T)) * count, alignment));
    if (elements != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            new (elements + i) T();
    return elements;
}
} // namespace

float length(const float3& v)
{
    return std::sqrt(dot(v, v));
}

float3 normalize(const float3& v)
{
    const float l2 = dot(v, v);
    if (!(l2 > 0.0f))
        return float3(0, 0, 0);
    return v * math::rsqrt(l2);
}

float4 QuatFromTo(const float3& a, const float3& b)
{
    const float la = length(a), lb = length(b);
    if (!(la > 0.0f) || !(lb > 0.0f))
        return quatIdentity();
    const float3 axis = cross(a, b);
    const float w = dot(a, b) + la * lb;
    if (w > 1e-6f * la * lb)
        return normalize(float4(axis.x, axis.y, axis.z, w));
    // Within about 0.1 degree of opposite, w is lost to rounding: half a turn about the cross
    // product's axis, or about an axis perpendicular to a when that vanishes too.
    float3 perpendicular = axis;
    if (dot(perpendicular, perpendicular) < 1e-12f * la * la * lb * lb)
    {
        perpendicular = cross(a, float3(1, 0, 0));
        if (dot(perpendicular, perpendicular) < 1e-6f * la * la)
            perpendicular = cross(a, float3(0, 1, 0));
    }
    perpendicular = normalize(perpendicular);
    return float4(perpendicular.x, perpendicular.y, perpendicular.z, 0);
}

void QuatToMatrixColumns(const float4& q, float3& x, float3& y, float3& z)
{
    x = float3(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z), 2 * (q.x * q.z - q.w * q.y));
    y = float3(2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z + q.w * q.x));
    z = float3(2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y));
}

Skeleton* CreateSkeleton(int32_t nodeCount, int32_t axesCount, memory::Allocator& alloc)
{
    Skeleton* skeleton = static_cast<Skeleton*>(alloc.Allocate(sizeof(Skeleton), 8));
    if (skeleton == nullptr)
        return nullptr;
    new (skeleton) Skeleton();
    const uint32_t nodes = nodeCount > 0 ? uint32_t(nodeCount) : 0;
    const uint32_t axes = axesCount > 0 ? uint32_t(axesCount) : 0;
    skeleton->m_Count = nodes;
    if (nodes > 0)
    {
        Node* node = static_cast<Node*>(alloc.Allocate(sizeof(Node) * uint64_t(nodes), 4));
        uint32_t* ids = static_cast<uint32_t*>(alloc.Allocate(sizeof(uint32_t) * uint64_t(nodes), 4));
        if (node != nullptr)
            std::memset(static_cast<void*>(node), 0xFF, sizeof(Node) * nodes);
        if (ids != nullptr)
            std::memset(ids, 0, sizeof(uint32_t) * nodes);
        skeleton->m_Node = node;
        skeleton->m_ID = ids;
        if (node == nullptr || ids == nullptr)
            skeleton->m_Count = 0;
    }
    skeleton->m_AxesCount = axes;
    skeleton->m_AxesArray = NewArray<Axes>(alloc, axes, 16);
    if (skeleton->m_AxesArray.IsNull())
        skeleton->m_AxesCount = 0;
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc)
{
    if (skeleton == nullptr)
        return;
    alloc.DeallocateIfSet(skeleton->m_Node.Get());
    alloc.DeallocateIfSet(skeleton->m_ID.Get());
    alloc.DeallocateIfSet(skeleton->m_AxesArray.Get());
    alloc.Deallocate(skeleton);
}

void SkeletonCopy(const Skeleton* source, Skeleton* destination)
{
    destination->m_Count = source->m_Count;
    for (uint32_t i = 0; i < source->m_Count; ++i)
    {
        destination->m_Node[i] = source->m_Node[i];
        destination->m_ID[i] = source->m_ID[i];
    }
    destination->m_AxesCount = source->m_AxesCount;
    for (uint32_t i = 0; i < source->m_AxesCount; ++i)
        destination->m_AxesArray[i] = source->m_AxesArray[i];
}

int32_t FindIndexByID(const Skeleton* skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == id)
            return int32_t(i);
    return -1;
}

void SkeletonBuildIndexArray(int32_t* output, const Skeleton* from, const Skeleton* to)
{
    for (uint32_t i = 0; i < from->m_Count; ++i)
        output[i] = FindIndexByID(to, from->m_ID[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* indexArray, const Skeleton* from,
                                    const Skeleton* to)
{
    for (uint32_t i = 0; i < to->m_Count; ++i)
        output[i] = -1;
    for (uint32_t i = 0; i < from->m_Count; ++i)
        if (indexArray[i] != -1)
            output[indexArray[i]] = int32_t(i);
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc)
{
    SkeletonPose* pose = static_cast<SkeletonPose*>(alloc.Allocate(sizeof(SkeletonPose), 8));
    if (pose == nullptr)
        return nullptr;
    new (pose) SkeletonPose();
    pose->m_X = NewArray<xform>(alloc, skeleton->m_Count, 16);
    pose->m_Count = pose->m_X.IsNull() ? 0 : skeleton->m_Count;
    return pose;
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, memory::Allocator& alloc)
{
    SkeletonMatrixPose* pose = static_cast<SkeletonMatrixPose*>(alloc.Allocate(sizeof(SkeletonMatrixPose), 8));
    if (pose == nullptr)
        return nullptr;
    new (pose) SkeletonMatrixPose();
    AffineX* entries = NewArray<AffineX>(alloc, skeleton->m_Count, 16);
    for (uint32_t i = 0; entries != nullptr && i < skeleton->m_Count; ++i)
    {
        entries[i].m_Col[0] = float4(1, 0, 0, 0);
        entries[i].m_Col[1] = float4(0, 1, 0, 0);
        entries[i].m_Col[2] = float4(0, 0, 1, 0);
        entries[i].m_Col[3] = float4(0, 0, 0, 0);
    }
    pose->m_X = entries;
    pose->m_Count = entries == nullptr ? 0 : skeleton->m_Count;
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc)
{
    if (pose == nullptr)
        return;
    alloc.DeallocateIfSet(pose->m_X.Get());
    alloc.Deallocate(pose);
}

void DestroySkeletonPose(SkeletonMatrixPose* pose, memory::Allocator& alloc)
{
    if (pose == nullptr)
        return;
    alloc.DeallocateIfSet(pose->m_X.Get());
    alloc.Deallocate(pose);
}

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination)
{
    const uint32_t count = source->m_Count < destination->m_Count ? source->m_Count : destination->m_Count;
    for (uint32_t i = 0; i < count; ++i)
        destination->m_X[i] = source->m_X[i];
}

void SkeletonPoseCopyToIndices(const SkeletonPose* source, SkeletonPose* destination, uint32_t count,
                               const int32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
        if (index[i] != -1)
            destination->m_X[index[i]] = source->m_X[i];
}

void SkeletonPoseFromValueArray(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                                const int32_t* indices, SkeletonPose* output, const int32_t* skip, int32_t firstNode)
{
    for (int32_t i = firstNode; i < int32_t(skeleton->m_Count); ++i)
    {
        if (skip != nullptr && skip[i] != -1)
            continue;
        const int32_t p = indices[3 * i], r = indices[3 * i + 1], s = indices[3 * i + 2];
        xform& x = output->m_X[i];
        const xform& d = defaultPose->m_X[i];
        x.t = p != -1 ? values->m_PositionValues[p] : d.t;
        x.q = r != -1 ? values->m_QuaternionValues[r] : d.q;
        x.s = s != -1 ? values->m_ScaleValues[s] : d.s;
    }
}

void SkeletonPoseToMatrices(const SkeletonPose* source, SkeletonMatrixPose* destination)
{
    const uint32_t count = source->m_Count < destination->m_Count ? source->m_Count : destination->m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = source->m_X[i];
        float3 cx, cy, cz;
        QuatToMatrixColumns(x.q, cx, cy, cz);
        cx = cx * x.s.x;
        cy = cy * x.s.y;
        cz = cz * x.s.z;
        AffineX& m = destination->m_X[i];
        m.m_Col[0] = float4(cx.x, cx.y, cx.z, 0);
        m.m_Col[1] = float4(cy.x, cy.y, cy.z, 0);
        m.m_Col[2] = float4(cz.x, cz.y, cz.z, 0);
        m.m_Col[3] = float4(x.t.x, x.t.y, x.t.z, 0);
    }
}

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    if (local->m_Count == 0)
        return;
    global->m_X[0] = local->m_X[0];
    for (uint32_t i = 1; i < local->m_Count; ++i)
    {
        const int32_t parent = skeleton->m_Node[i].m_ParentId;
        global->m_X[i] = parent == -1 ? local->m_X[i] : mul(global->m_X[parent], local->m_X[i]);
    }
}

namespace
{
float4 Transform3(const AffineX& m, const float4& v)
{
    return float4(m.m_Col[0].x * v.x + m.m_Col[1].x * v.y + m.m_Col[2].x * v.z,
                  m.m_Col[0].y * v.x + m.m_Col[1].y * v.y + m.m_Col[2].y * v.z,
                  m.m_Col[0].z * v.x + m.m_Col[1].z * v.y + m.m_Col[2].z * v.z, 0);
}
} // namespace

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonMatrixPose* local, SkeletonMatrixPose* global)
{
    if (local->m_Count == 0)
        return;
    global->m_X[0] = local->m_X[0];
    for (uint32_t i = 1; i < local->m_Count; ++i)
    {
        const int32_t parent = skeleton->m_Node[i].m_ParentId;
        if (parent == -1)
        {
            global->m_X[i] = local->m_X[i];
            continue;
        }
        const AffineX& p = global->m_X[parent];
        const AffineX& c = local->m_X[i];
        AffineX r;
        for (int k = 0; k < 3; ++k)
            r.m_Col[k] = Transform3(p, c.m_Col[k]);
        r.m_Col[3] = p.m_Col[3] + Transform3(p, c.m_Col[3]);
        r.m_Col[3].w = 0;
        global->m_X[i] = r;
    }
}

namespace
{
// Calls step(node) for the chain from stop node b (or the root above a) down to a, parents first,
// without recursion: a chain as deep as a damaged skeleton's must not exhaust the stack.
template<class Step>
void ForChainDown(const Skeleton* skeleton, int32_t a, int32_t b, Step step)
{
    int32_t chain[256];
    int32_t depth = 0;
    for (int32_t node = a;; node = skeleton->m_Node[node].m_ParentId)
    {
        if (depth == 256)
        {
            // Deeper than any rig: walk up afresh for each node instead of remembering them.
            int32_t top = depth;
            for (int32_t n = chain[depth - 1]; n != b && skeleton->m_Node[n].m_ParentId != -1;
                 n = skeleton->m_Node[n].m_ParentId)
                ++top;
            for (int32_t k = top - 1; k >= depth; --k)
            {
                int32_t n = a;
                for (int32_t i = 0; i < k; ++i)
                    n = skeleton->m_Node[n].m_ParentId;
                step(n);
            }
            break;
        }
        chain[depth++] = node;
        if (node == b || skeleton->m_Node[node].m_ParentId == -1)
            break;
    }
    for (int32_t i = (depth < 256 ? depth : 256) - 1; i >= 0; --i)
        step(chain[i]);
}
} // namespace

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                               int32_t b)
{
    ForChainDown(skeleton, a, b, [&](int32_t node) {
        const int32_t p = skeleton->m_Node[node].m_ParentId;
        global->m_X[node] = p == -1 ? local->m_X[node] : mul(global->m_X[p], local->m_X[node]);
    });
}

void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                              int32_t b)
{
    for (;;)
    {
        const int32_t p = skeleton->m_Node[a].m_ParentId;
        if (p == -1)
        {
            local->m_X[a] = global->m_X[a];
            return;
        }
        local->m_X[a] = invMul(global->m_X[p], global->m_X[a]);
        if (a == b)
            return;
        a = p;
    }
}

void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                                int32_t b)
{
    ForChainDown(skeleton, a, b, [&](int32_t node) {
        const int32_t p = skeleton->m_Node[node].m_ParentId;
        global->m_X[node].q = p == -1 ? local->m_X[node].q : normalize(quatMul(global->m_X[p].q, local->m_X[node].q));
    });
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                               int32_t b)
{
    for (;;)
    {
        const int32_t p = skeleton->m_Node[a].m_ParentId;
        if (p == -1)
        {
            local->m_X[a].q = global->m_X[a].q;
            return;
        }
        local->m_X[a].q = normalize(quatMul(quatConj(global->m_X[p].q), global->m_X[a].q));
        if (a == b)
            return;
        a = p;
    }
}

float4 SkeletonGetGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t node)
{
    float4 r = local->m_X[node].q;
    for (int32_t p = skeleton->m_Node[node].m_ParentId; p != -1; p = skeleton->m_Node[p].m_ParentId)
    {
        const float3& s = local->m_X[p].s;
        const float sx = s.x < 0 ? -1.0f : 1.0f, sy = s.y < 0 ? -1.0f : 1.0f, sz = s.z < 0 ? -1.0f : 1.0f;
        if (sy * sz < 0)
            r.x = -r.x;
        if (sx * sz < 0)
            r.y = -r.y;
        if (sx * sy < 0)
            r.z = -r.z;
        r = quatMul(local->m_X[p].q, r);
    }
    return r;
}

float3 EulerFromRotation(const float4& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float d = 2 * (x * z - w * y);
    float3 e;
    if (d * d < 0.99999595f)
    {
        e.x = math::atan2(2 * (w * x + y * z), w * w - x * x - y * y + z * z);
        e.y = math::asin(-d);
        e.z = math::atan2(2 * (w * z + x * y), w * w + x * x - y * y - z * z);
    }
    else
    {
        const float clamped = d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
        e.y = math::asin(-clamped);
        e.z = 0;
        e.x = math::atan2(8 * w * x * (y * y + z * z), 4 * (w * w - x * x) * (y * y + z * z));
    }
    return e;
}
} // namespace torvik
