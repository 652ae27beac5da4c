#pragma once
// What a compute kernel uses, as a device finds it in a compiled compute program: the thread-group
// size and the bind points of its constant buffers, textures, images and storage buffers, plus
// the program's loose uniforms and the layouts of its constant buffers. The shader layer keeps one
// uniform list and one constant-buffer list per compute shader, shared by its kernels, and one
// binding record per kernel:
//
//     ComputeProgramResources resources{&kernel, &constantBuffers, &uniforms, false};
//     device.ResolveComputeProgramResources(program, resources);   // fills all three
//     resources.update = true;                                     // after a recompile:
//     device.ResolveComputeProgramResources(newProgram, resources); // only bind points change
//
// Names are the program's own; bind points are the back end's (units, binding indices).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A value of a compute program: a loose uniform (param.location is its uniform location) or a
// member of a constant buffer (param.location is its byte offset in the buffer). param.byteSize
// is the declared size, so a loose uniform can be handed to SetComputeUniform as it is.
struct ComputeUniformInfo
{
    std::string name;
    ComputeUniformParam param;
};

// A constant buffer's layout, shared by the kernels that use it.
struct ComputeConstantBufferInfo
{
    std::string name;
    int32_t size = 0;
    std::vector<ComputeUniformInfo> members;
};

// The bindings of one kernel.
struct ComputeKernelResources
{
    struct ConstantBufferBinding
    {
        std::string name;
        int32_t bindPoint;
        int32_t size;
    };
    struct TextureBinding
    {
        std::string name;
        int32_t bindPoint; // texture unit
        int32_t sampler;   // sampler entry, -1 for the texture's own
        int32_t dimension;
    };
    struct ImageBinding
    {
        std::string name;
        int32_t bindPoint; // image unit
    };
    struct BufferBinding
    {
        std::string name;
        int32_t bindPoint;      // storage binding, -1 for a counter without a buffer
        int32_t counterBinding; // atomic-counter binding, -1 none
        int32_t counterOffset;  // byte offset of the counter in it
    };
    uint32_t threadGroupSize[3] = {0, 0, 0};
    std::vector<ConstantBufferBinding> constantBuffers;
    std::vector<TextureBinding> textures;
    std::vector<ImageBinding> images;
    std::vector<BufferBinding> buffers;
};

struct ComputeProgramResources
{
    ComputeKernelResources* kernel = nullptr;
    std::vector<ComputeConstantBufferInfo>* constantBuffers = nullptr;
    std::vector<ComputeUniformInfo>* uniforms = nullptr;
    // False: the kernel's lists are rebuilt and the shared lists grow. True: entries that exist
    // are matched by name and only their bind points change.
    bool update = false;
};
