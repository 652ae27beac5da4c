#pragma once
// A baked clip and its sampling. Every float curve of a clip lives in one of three parts: the
// streamed part (cubic segments read forward in time from a key stream), the dense part (evenly
// spaced sample rows) or the constant part (one value per curve). Curves are numbered streamed
// first, then dense, then constant; every consumer of clip values uses that numbering.
//
//     ClipMemory* memory = CreateClipMemory(clip, GetClipCurveCount(muscleClip), alloc);
//     ClipOutput* output = CreateClipOutput(clip, alloc);
//     EvaluateClip(clip, time, memory, output);    // output->m_Values[i] is curve i at time

#include <cstdint>

#include "Runtime/Animation/Torvik/HumanPoseTypes.h"
#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
// Key stream of 32-bit words: frames in increasing time, each (time float, keyCount int32,
// keyCount keys of (curveIndex int32, c0, c1, c2, c3 floats)); the key's segment is
// ((c0 d + c1) d + c2) d + c3 with d the time since the frame.
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(dataSize);
        TransferOffsetArray(transfer, data, dataSize, "data");
        TRANSFER(curveCount);
    }
    TORVIK_BLOB_RECORD("StreamedClip")
};

// m_FrameCount rows of m_CurveCount samples, row r at m_BeginTime + r / m_SampleRate.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_FrameCount);
        TRANSFER(m_CurveCount);
        TRANSFER(m_SampleRate);
        TRANSFER(m_BeginTime);
        TRANSFER(m_SampleArraySize);
        TransferOffsetArray(transfer, m_SampleArray, m_SampleArraySize, "m_SampleArray");
    }
    TORVIK_BLOB_RECORD("DenseClip")
};

struct ConstantClip
{
    uint32_t dataSize = 0;
    OffsetPtr<float> data;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(dataSize);
        TransferOffsetArray(transfer, data, dataSize, "data");
    }
    TORVIK_BLOB_RECORD("ConstantClip")
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StreamedClip);
        TRANSFER(m_DenseClip);
        TRANSFER(m_ConstantClip);
        TransferOffsetPtr(transfer, m_Binding, "m_Binding");
    }
    TORVIK_BLOB_RECORD("Clip")
};

// A curve's first and last sampled value.
struct ValueDelta
{
    float m_Start = 0;
    float m_Stop = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Start);
        TRANSFER(m_Stop);
    }
    TORVIK_BLOB_RECORD("ValueDelta")
};

enum
{
    kHumanBindingSlotCount = 155, // the root-motion, goal, muscle and hand slots a clip can animate
};

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kHumanBindingSlotCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_DeltaPose);
        TRANSFER(m_StartX);
        TRANSFER(m_StopX);
        TRANSFER(m_LeftFootStartX);
        TRANSFER(m_RightFootStartX);
        TRANSFER(m_AverageSpeed);
        TransferOffsetPtr(transfer, m_Clip, "m_Clip");
        TRANSFER(m_StartTime);
        TRANSFER(m_StopTime);
        TRANSFER(m_OrientationOffsetY);
        TRANSFER(m_Level);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_AverageAngularSpeed);
        for (int32_t& index : m_IndexArray)
            transfer.Transfer(index, "data");
        TRANSFER(m_ValueArrayDeltaCount);
        TransferOffsetArray(transfer, m_ValueArrayDelta, m_ValueArrayDeltaCount, "m_ValueArrayDelta");
        TRANSFER(m_ValueArrayReferencePoseCount);
        TransferOffsetArray(transfer, m_ValueArrayReferencePose, m_ValueArrayReferencePoseCount,
                            "m_ValueArrayReferencePose");
        TRANSFER(m_Mirror);
        TRANSFER(m_LoopTime);
        TRANSFER(m_LoopBlend);
        TRANSFER(m_LoopBlendOrientation);
        TRANSFER(m_LoopBlendPositionY);
        TRANSFER(m_LoopBlendPositionXZ);
        TRANSFER(m_StartAtOrigin);
        TRANSFER(m_KeepOriginalOrientation);
        TRANSFER(m_KeepOriginalPositionY);
        TRANSFER(m_KeepOriginalPositionXZ);
        TRANSFER(m_HeightFromFeet);
    }
    TORVIK_BLOB_RECORD("ClipMuscleConstant")
};

// Frees the constant's clip (its parts and binding), its arrays, then the record; null is ignored.
void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& alloc);
void DestroyClip(Clip* clip, memory::Allocator& alloc);

// The per-user sampling state: the segment in force per streamed curve and where reading stopped.
struct ClipMemory
{
    struct Segment
    {
        float time;
        float c0, c1, c2, c3;
    };
    Segment* keyCache;
    uint32_t cacheCurveCount;
    float lastTime;
    int32_t readOffset;
    int32_t constantCount;
};

// One value per curve of the clip; null when the clip has no curves.
struct ClipOutput
{
    float* m_Values;
};

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);
uint32_t GetClipCurveCount(const Clip& clip);
// usedCurveCount: every curve of the clip, or the leading curves its bindings use.
ClipMemory* CreateClipMemory(const Clip* clip, uint32_t usedCurveCount, memory::Allocator& alloc);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc);
ClipOutput* CreateClipOutput(const Clip* clip, memory::Allocator& alloc);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc);

// Writes streamed, dense and the used constant values at time (clip seconds).
void EvaluateClip(const Clip* clip, float time, ClipMemory* memory, ClipOutput* output);

void SeekStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time);
void SampleStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time, float* output);
// The rows around time and the blend fraction; both rows null when the part has no rows.
void GetDenseClipFrames(const DenseClip& clip, float time, const float*& lower, const float*& upper, float& fraction);
void SampleDenseClip(const DenseClip& clip, float time, float* output);
} // namespace torvik
