#pragma once
// GPU skinning records shared by the devices: a pose buffer (the bone matrices of one skinned
// renderer, in a form the device's skinning program reads) and the description of one skinning
// pass. Devices without GPU skinning make no pose buffers; callers then skin on the CPU.
//
//     GpuSkinPoseBuffer* pose = device.CreateGPUSkinPoseBuffer();      // null: skin on the CPU
//     device.UpdateSkinPoseBuffer(pose, boneMatrices, boneCount);
//     GpuSkinningInfo info = {stride, skinBuffer, vertexCount, 2, kGpuSkinPosition, true};
//     device.SkinOnGPU(info, destination, pose, source);

#include <cstdint>

class GfxBuffer;

struct GpuSkinPoseBuffer
{
    virtual ~GpuSkinPoseBuffer() = default;
    // The bones the buffer has room for.
    virtual uint32_t GetBoneCount() const = 0;
};

// Channel flags of a skinning pass: what the source stream holds and the pass writes.
enum : uint32_t
{
    kGpuSkinPosition = 1,
    kGpuSkinNormal = 2,
    kGpuSkinTangent = 0x80,
};

struct GpuSkinningInfo
{
    // Bytes per source vertex: position (3 floats), then normal (3 floats) and tangent (4 floats)
    // when the flags hold them.
    uint32_t sourceStride;
    // Per vertex: the bone weights (floats), then the bone indices (32-bit integers); one bone:
    // the index alone.
    GfxBuffer* skinBuffer;
    uint32_t vertexCount;
    uint32_t bonesPerVertex; // 1, 2 or 4
    uint32_t channelFlags;
    // The last pass of the frame: every queued pass runs now.
    bool lastThisFrame;
};
