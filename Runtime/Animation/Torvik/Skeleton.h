#pragma once
// Skeletons: the core's flat form of a transform hierarchy (a parent index, an identifier and
// optional joint axes per node, parents before children) and the poses made for them, one
// transform per node, local (relative to the parent) or global (relative to the root space).
//
//     Skeleton* skeleton = CreateSkeleton(3, 0, alloc);   // nodes all -1: set the parents
//     skeleton->m_Node[1].m_ParentId = 0;
//     SkeletonPose* local = CreateSkeletonPose(skeleton, alloc);
//     SkeletonPose* global = CreateSkeletonPose(skeleton, alloc);
//     SkeletonPoseComputeGlobal(skeleton, local, global);
//     DestroySkeletonPose(global, alloc);
//
// Operations trust their arguments: node indices below the pose counts, poses made for the
// skeleton passed with them.

#include <cstdint>

#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/Animation/Torvik/Xform.h"

namespace torvik
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ParentId);
        TRANSFER(m_AxesId);
    }
    static constexpr size_t MinimumSerializedSize() { return 8; }
    TORVIK_BLOB_RECORD("Node")
};

// Angles in radians reached at muscle value -1 (m_Min) and +1 (m_Max), per component.
struct Limit
{
    float3 m_Min;
    float3 m_Max;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Min);
        TRANSFER(m_Max);
    }
    TORVIK_BLOB_RECORD("Limit")
};

// A joint's axes: the local rotation is m_PreQ j conj(m_PostQ) for the joint rotation j the
// muscles build; m_Type 1 swing after twist, 2 twist after swing, 3 Euler angles, else plain.
struct alignas(16) Axes
{
    float4 m_PreQ;
    float4 m_PostQ;
    float3 m_Sgn;
    Limit m_Limit;
    float m_Length;
    uint32_t m_Type;

    Axes() : m_PreQ(0, 0, 0, 1), m_PostQ(0, 0, 0, 1), m_Sgn(1, 1, 1), m_Length(1), m_Type(3)
    {
        m_Limit.m_Min = float3(1, 1, 1);
        m_Limit.m_Max = float3(-1, -1, -1);
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_PreQ);
        TRANSFER(m_PostQ);
        TRANSFER(m_Sgn);
        TRANSFER(m_Limit);
        TRANSFER(m_Length);
        TRANSFER(m_Type);
    }
    static constexpr size_t MinimumSerializedSize() { return 76; }
    TORVIK_BLOB_RECORD("Axes")
};

struct Skeleton
{
    uint32_t m_Count = 0; // nodes, and ids
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;
};

// Affine transforms for skinning: per node the x, y and z axes and the translation, fourth
// components 0.
struct alignas(16) AffineX
{
    float4 m_Col[4];
};

struct SkeletonMatrixPose
{
    uint32_t m_Count = 0;
    OffsetPtr<AffineX> m_X;
};

Skeleton* CreateSkeleton(int32_t nodeCount, int32_t axesCount, memory::Allocator& alloc);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc);
// The destination was made with at least the source's counts.
void SkeletonCopy(const Skeleton* source, Skeleton* destination);
// First node with this id, -1 for none.
int32_t FindIndexByID(const Skeleton* skeleton, uint32_t id);
// output (one per node of from): the node of `to` with the same id, -1 when absent.
void SkeletonBuildIndexArray(int32_t* output, const Skeleton* from, const Skeleton* to);
// output (one per node of to): the last node of from mapping to it, -1 for none.
void SkeletonBuildReverseIndexArray(int32_t* output, const int32_t* indexArray, const Skeleton* from,
                                    const Skeleton* to);

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, memory::Allocator& alloc);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& alloc);
void DestroySkeletonPose(SkeletonMatrixPose* pose, memory::Allocator& alloc);

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination);
// destination entry index[i] = source entry i for i < count; an index of -1 is skipped.
void SkeletonPoseCopyToIndices(const SkeletonPose* source, SkeletonPose* destination, uint32_t count,
                               const int32_t* index);
struct ValueArray;
// indices: per node the position, rotation and scale value slots (-1 unbound: the default pose's
// part). Nodes whose skip entry is not -1 are left alone.
void SkeletonPoseFromValueArray(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                                const int32_t* indices, SkeletonPose* output, const int32_t* skip, int32_t firstNode);
void SkeletonPoseToMatrices(const SkeletonPose* source, SkeletonMatrixPose* destination);

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonMatrixPose* local, SkeletonMatrixPose* global);
// Node a from its parent; with stop node b above a, the chain from b down to a first.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                               int32_t b);
// Local transforms from node a up to stop node b (included).
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                              int32_t b);
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                                int32_t b);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                               int32_t b);
// Rotation of a node in the root space; a negative parent scale mirrors the rotations below it.
float4 SkeletonGetGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t node);
// Angles in radians (x, y, z) of q = qz qy qx, x turned first.
float3 EulerFromRotation(const float4& q);

// Rotation matrix columns of a unit quaternion.
void QuatToMatrixColumns(const float4& q, float3& x, float3& y, float3& z);
// The shortest turn from a to b; opposite directions turn half a turn about an axis
// perpendicular to a, so the result stays finite.
float4 QuatFromTo(const float3& a, const float3& b);
float length(const float3& v);
float3 normalize(const float3& v);
} // namespace torvik
