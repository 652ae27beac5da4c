// Clearing inside an open render pass by drawing: Metal clears only through the load actions of
// a pass, and closing and reopening the pass to clear would store and reload every attachment.
// A quad over the whole target at the far end of an orthographic range writes the clear colour,
// depth and a zero stencil with the clear programs and states, and everything the caller had
// bound comes back afterwards.
#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

namespace
{
const char kClearShaderSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct Globals_Type\n"
    "{\n"
    "    float4x4 glstate_matrix_mvp;\n"
    "};\n"
    "struct Mtl_VertexIn\n"
    "{\n"
    "    float4 POSITION0 [[ attribute(0) ]];\n"
    "    half4 COLOR0 [[ attribute(1) ]];\n"
    "};\n"
    "struct Mtl_VertexOut\n"
    "{\n"
    "    float4 mtl_Position [[ position ]];\n"
    "    half4 COLOR0 [[ user(COLOR0) ]];\n"
    "};\n"
    "vertex Mtl_VertexOut mtlClearVertexShader(constant Globals_Type& Globals [[ buffer(0) ]],\n"
    "                                          Mtl_VertexIn input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_VertexOut output;\n"
    "    float4 position = Globals.glstate_matrix_mvp[0] * input.POSITION0.x;\n"
    "    position = Globals.glstate_matrix_mvp[1] * input.POSITION0.y + position;\n"
    "    position = Globals.glstate_matrix_mvp[2] * input.POSITION0.z + position;\n"
    "    output.mtl_Position = position + Globals.glstate_matrix_mvp[3];\n"
    "    output.COLOR0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n"
    "struct Mtl_FragmentIn\n"
    "{\n"
    "    half4 COLOR0 [[ user(COLOR0) ]];\n"
    "};\n"
    "struct Mtl_FragmentOut\n"
    "{\n"
    "    half4 SV_Target0 [[ color(0) ]];\n"
    "};\n"
    "fragment Mtl_FragmentOut mtlClearFragmentShader(Mtl_FragmentIn input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_FragmentOut output;\n"
    "    output.SV_Target0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n";

constexpr const char* kClearProgramName = "Hidden/InternalClearMetal";
// Immediate-mode channels of the quad: position (0) and colour (2).
constexpr uint32_t kClearChannelMask = 5;
// Depth compare "always", stencil operation "zero".
constexpr uint8_t kCompareAlways = 8;
constexpr uint8_t kStencilOpZero = 1;

GpuProgramMetal* CompileClearProgram(GfxDeviceMetal& device, int32_t stage, const char* entryPoint)
{
    auto* program = new GpuProgramMetal(stage);
    if (!device.CreateMetalProgram(*program, stage, kClearShaderSource, sizeof(kClearShaderSource) - 1, entryPoint))
    {
        delete program;
        return nullptr;
    }
    program->name = kClearProgramName;
    // The attribute each immediate-mode channel feeds: position 0, colour 1, no others.
    for (int32_t channel = 0; channel < 8; ++channel)
    {
        const int32_t attribute = channel == 0 ? 0 : channel == 2 ? 1 : -1;
        std::memcpy(program->m_BindingData + channel * 4, &attribute, 4);
    }
    return program;
}
} // namespace

bool GfxDeviceMetal::EnsureClearResources()
{
    if (m_ClearVertex == nullptr)
        m_ClearVertex = CompileClearProgram(*this, 1, "mtlClearVertexShader");
    if (m_ClearFragment == nullptr)
        m_ClearFragment = CompileClearProgram(*this, 2, "mtlClearFragmentShader");
    if (m_ClearVertexParameters == nullptr)
    {
        m_ClearVertexParameters = new GpuProgramParameters();
        m_ClearVertexParameters->AddConstantBuffer("Globals", 64, 0, GpuProgramParameters::kConstantBufferOrdinary);
        // A built-in matrix: its value comes from the device, not from a sheet.
        m_ClearVertexParameters->AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4, 4, 0, nullptr);
        m_ClearVertexParameters->FinishLayout();
        m_ClearFragmentParameters = new GpuProgramParameters();
        m_ClearFragmentParameters->FinishLayout();
    }
    return m_ClearVertex != nullptr && m_ClearFragment != nullptr;
}

void GfxDeviceMetal::ReleaseClearResources()
{
    // The device's own programs: unbound and deleted here, not through the engine's hook.
    for (GpuProgramMetal** program : {&m_ClearVertex, &m_ClearFragment})
    {
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
            if (m_Programs[stage] == *program)
                m_Programs[stage] = nullptr, m_Parameters[stage] = nullptr;
        delete *program;
        *program = nullptr;
    }
    delete m_ClearVertexParameters;
    delete m_ClearFragmentParameters;
    m_ClearVertexParameters = m_ClearFragmentParameters = nullptr;
    // The records themselves belong to the state caches.
    for (ClearStates& states : m_ClearStates)
        states = {};
}

void GfxDeviceMetal::ClearByDrawing(uint32_t clearFlags, const float color[4])
{
    if (!EnsureClearResources())
        return; // a program that failed to compile is tried again by the next clear

    // What the caller had bound.
    const DeviceBlendState* blend = m_BlendState;
    const DeviceRasterState* raster = m_RasterState;
    const DeviceDepthState* depth = m_DepthState;
    const DeviceStencilState* stencil = m_StencilState;
    const int32_t stencilRef = m_StencilRef;
    const GpuProgram* savedPrograms[kShaderStageCount] = {};
    const GpuProgramParameters* savedParameters[kShaderStageCount] = {};
    for (int32_t stage = 1; stage < kShaderStageCount; ++stage)
    {
        savedPrograms[stage] = m_Programs[stage];
        savedParameters[stage] = m_Parameters[stage];
    }

    // The clear programs, their values from the device's built-ins only.
    const GpuProgram* programs[kShaderStageCount] = {nullptr, m_ClearVertex, m_ClearFragment};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, m_ClearVertexParameters,
                                                                 m_ClearFragmentParameters};
    // The matrices first: the vertex values carry the quad's model-view-projection.
    const bool wireframe = m_Wireframe;
    m_Wireframe = false;
    const Matrix4x4f world = GetWorldMatrix();
    const Matrix4x4f view = GetViewMatrix();
    const Matrix4x4f projection = GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetProjectionMatrix(ortho);
    SetViewMatrix(Matrix4x4f::identity);
    SetWorldMatrix(Matrix4x4f::identity);

    m_ClearValues.clear();
    m_ClearVertexParameters->WriteAllValues(nullptr, nullptr, m_ClearValues, 0, nullptr, nullptr);
    const uint8_t* valueBuffers[kShaderStageCount] = {nullptr, m_ClearValues.empty() ? nullptr : m_ClearValues.data()};
    SetShadersThreadable(programs, parameters, valueBuffers);

    ClearStates& states = m_ClearStates[clearFlags & (kGfxClearColor | kGfxClearDepth | kGfxClearStencil)];
    if (states.blend == nullptr)
    {
        GfxBlendState blendDesc = {};
        for (int32_t i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            GfxBlendTargetState& target = blendDesc.targets[i];
            target.writeMask = 15;
            target.srcBlend = target.srcBlendAlpha = 1; // one
            target.dstBlend = target.dstBlendAlpha = 0; // zero
            target.blendOp = target.blendOpAlpha = 0;   // add
        }
        blendDesc.targets[0].writeMask = (clearFlags & kGfxClearColor) != 0 ? 15 : 0;
        GfxStencilState stencilDesc = {};
        stencilDesc.readMask = stencilDesc.writeMask = 255;
        stencilDesc.stencilFuncFront = stencilDesc.stencilFuncBack = kCompareAlways;
        if ((clearFlags & kGfxClearStencil) != 0)
        {
            stencilDesc.stencilEnable = 1;
            stencilDesc.stencilPassOpFront = stencilDesc.stencilPassOpBack = kStencilOpZero;
        }
        states.blend = CreateBlendState(blendDesc);
        states.depth =
            CreateDepthState(GfxDepthState{uint8_t((clearFlags & kGfxClearDepth) != 0 ? 1 : 0), kCompareAlways});
        states.stencil = CreateStencilState(stencilDesc);
        states.raster = CreateRasterState(GfxRasterState{0, 0.0f, 0.0f});
    }
    SetBlendState(states.blend);
    SetDepthState(states.depth);
    SetStencilState(states.stencil, 0);
    SetRasterState(states.raster);

    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, 0, 3};
    channels.channels[2] = {0, 12, 2, 4};
    static_assert(kClearChannelMask == ((1u << 0) | (1u << 2)));
    ImmediateBegin(kPrimitiveQuads, &channels);
    ImmediateColor(color[0], color[1], color[2], color[3]);
    ImmediateVertex(0.0f, 0.0f, -100.0f);
    ImmediateVertex(0.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 0.0f, -100.0f);
    ImmediateEnd();

    // Everything back as it was; the programs without values (the caller sets them again).
    m_Wireframe = wireframe;
    const uint8_t* noValues[kShaderStageCount] = {};
    SetShadersThreadable(savedPrograms, savedParameters, noValues);
    SetBlendState(blend);
    SetDepthState(depth);
    SetStencilState(stencil, stencilRef);
    SetRasterState(raster);
    InvalidateState();
    SetProjectionMatrix(projection);
    SetViewMatrix(view);
    SetWorldMatrix(world);
}
