#pragma once
// GPU programs of the Metal device. Shaders reach the back end as shading-language source with
// an entry-point name and are compiled on the device when loaded; a program that fails keeps no
// function and reports itself unsupported. Compute programs carry their threadgroup size; compute
// buffers carry what a CPU read or write must wait for (the command buffers that wrote them).
//
//     GpuProgram* program = CreateGpuProgram(kGpuProgramMetalVertex, blob, size, output);
//     // blob: uint32 source offset, the entry name from byte 4, the source from that offset

#include <cstdint>
#include <string>

#include "Kits/Metal/Metal.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

class GpuProgramMetal : public GpuProgram
{
public:
    explicit GpuProgramMetal(int32_t stage);
    ~GpuProgramMetal() override;

    // Empty until named; labels the pipeline states whose fragment program this is.
    std::string name;
    // Null when compilation failed.
    mtl::Function* function = nullptr;
    // 1 vertex, 2 fragment.
    int32_t stage;

    // The vertex attribute fed by a channel (the binding data read as eight int32), -1 none.
    int32_t AttributeIndex(int32_t channel) const;
};

// The compute program record (what CompileComputeProgram hands out as a ComputeProgram*).
struct ComputeProgramMetal
{
    mtl::ComputePipelineState* pipeline;
    uint32_t threadGroupSize[3];
};

// One compute buffer.
struct ComputeBufferMetal
{
    mtl::Buffer* buffer = nullptr;
    int64_t writeOffset = -1;
    int64_t writeLength = -1;
    // 4 for append and counter buffers (their first 4 bytes hold the counter), else 0.
    uint32_t dataOffset = 0;
    // The command buffers of the last GPU write and the last GPU use of the counter (retained).
    mtl::CommandBuffer* lastWrite = nullptr;
    mtl::CommandBuffer* lastCounterUse = nullptr;
    // GPU writes pending in the current command buffer.
    bool pending = false;
};

// One binding of a compute dispatch: a texture or compute-buffer identifier and its index. For a
// random-write target an index with the top bit set names a texture.
struct ComputeBindingMetal
{
    uint32_t id;
    uint32_t bindingIndex;
};

enum : uint32_t
{
    kComputeBindingIsTexture = 0x80000000u,
    // Creation flags of compute buffers with a counter in front of their data.
    kComputeBufferAppend = 2,
    kComputeBufferCounter = 4,
};

// The program factory's Metal types (vertex 23, fragment 24); the device registers them.
void RegisterGpuProgramCreatorsMetal();
void UnregisterGpuProgramCreatorsMetal();
