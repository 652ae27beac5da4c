#pragma once
// A Metal device inside a frame, ready to draw: a vertex program reading position (attribute 0)
// and colour (attribute 1) with its matrices in constant buffer 0, a fragment program with a
// colour in its constant buffer 0, both bound, and a vertex buffer of position + colour vertices
// with an index buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/metal/Tests/MetalTestFixture.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

// What the kit's library finds: one function of each kind.
inline const char* MetalTestShaderSource()
{
    return "#include <metal_stdlib>\n"
           "vertex float4 vert(uint id [[vertex_id]]) { return float4(0); }\n"
           "fragment half4 frag() { return half4(1); }\n"
           "kernel void computeMain(uint id [[thread_position_in_grid]]) {}\n";
}

// A program blob as the program factory takes it: source offset, entry name, source.
inline std::vector<uint8_t> MetalProgramBlob(const char* entry, const char* source = MetalTestShaderSource())
{
    const uint32_t offset = uint32_t(4 + std::strlen(entry) + 1);
    std::vector<uint8_t> blob(offset + std::strlen(source));
    std::memcpy(blob.data(), &offset, 4);
    std::memcpy(blob.data() + 4, entry, std::strlen(entry) + 1);
    std::memcpy(blob.data() + offset, source, std::strlen(source));
    return blob;
}

// The layouts of the two test programs: the vertex program's matrix in constant buffer 0, the
// fragment program's colour in its constant buffer 0 (and, when asked, a 2-D "_MainTex" at slot 0).
inline void MakeMetalTestLayouts(GpuProgramParameters& vertex, GpuProgramParameters& fragment, bool withTexture = false)
{
    vertex.AddConstantBuffer("QuellinPerDraw", 64, 0, GpuProgramParameters::kConstantBufferOrdinary);
    vertex.AddMatrixParam("glstate_matrix_mvp", 0, 0, kShaderParamFloat, 4, 4, 0, nullptr);
    vertex.FinishLayout();
    fragment.AddConstantBuffer("Props", 16, 0, GpuProgramParameters::kConstantBufferOrdinary);
    fragment.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, 0, nullptr);
    if (withTexture)
        fragment.AddTextureParam("_MainTex", 0, 0, kTexDim2D, nullptr);
    fragment.FinishLayout();
}

// Position (stream 0, three floats) and colour (four bytes at 12).
inline VertexChannelsInfo MetalTestChannels()
{
    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, 0, 3};
    channels.channels[2] = {0, 12, 2, 4};
    return channels;
}

struct MetalDrawFixture : MetalFixture
{
    // The vertex program binds constant buffer 0: streams start at buffer 1.
    static const int32_t kVertexBufferBase = 1;
    static const uint32_t kStride = 16;

    MetalDrawFixture()
    {
        HandDrawable("Drawable");
        device->BeginFrame();
        vertex = MakeProgram(1, "vert");
        SetAttribute(*vertex, 0, 0); // position
        SetAttribute(*vertex, 2, 1); // colour
        fragment = MakeProgram(2, "frag");
        MakeMetalTestLayouts(vertexParameters, fragmentParameters);
        Bind();
        declaration = device->GetVertexDeclaration(MetalTestChannels());
        vertices = device->CreateVertexBuffer();
        std::vector<uint8_t> bytes(128 * kStride, 0);
        device->UpdateBuffer(vertices, 0, 0, uint32_t(bytes.size()), bytes.data(), 0);
        indices = device->CreateIndexBuffer();
        const uint16_t list[16] = {0, 1, 2, 2, 1, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        device->UpdateBuffer(indices, 0, 0, sizeof(list), list, 0);
        device->ResetFrameStats();
        mtl::ClearTrace();
    }
    ~MetalDrawFixture() override
    {
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indices);
        device->DestroyGpuProgram(vertex);
        device->DestroyGpuProgram(fragment);
    }

    static void SetAttribute(GpuProgramMetal& program, int32_t channel, int32_t attribute)
    {
        std::memcpy(program.m_BindingData + channel * 4, &attribute, 4);
    }
    // A program of a stage from the test source, unsupported when it failed.
    GpuProgramMetal* MakeProgram(int32_t stage, const char* entry)
    {
        auto* program = new GpuProgramMetal(stage);
        const char* source = MetalTestShaderSource();
        if (!device->CreateMetalProgram(*program, stage, source, std::strlen(source), entry))
            program->m_NotSupported = true;
        return program;
    }
    void Bind(const uint8_t* vertexValues = nullptr, const uint8_t* fragmentValues = nullptr)
    {
        const GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, fragment};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &vertexParameters, &fragmentParameters};
        const uint8_t* values[kShaderStageCount] = {nullptr, vertexValues, fragmentValues};
        device->SetShadersThreadable(programs, parameters, values);
    }
    void DrawTriangle(VertexDeclaration* layout = nullptr, uint32_t stride = kStride)
    {
        const VertexStreamSource stream = {vertices, stride};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1};
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, layout != nullptr ? layout : declaration);
    }
    std::string VertexBufferName() const
    {
        return static_cast<BufferMetal*>(vertices)->CurrentMetalBuffer()->traceName();
    }
    std::string IndexBufferName() const
    {
        return static_cast<BufferMetal*>(indices)->CurrentMetalBuffer()->traceName();
    }

    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    GpuProgramParameters vertexParameters, fragmentParameters;
    VertexDeclaration* declaration = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
};
