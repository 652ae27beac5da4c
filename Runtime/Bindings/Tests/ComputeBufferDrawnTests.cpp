// Compute buffers that script code fills and draws with, on the OpenGL ES 3.1 device (Mesa's
// llvmpipe, surfaceless): an indirect procedural draw of a command buffer takes its counts from
// the buffer, and a buffer given to the shaders globally, or to one material, is what a fragment
// shader's storage block reads. The pictures are read back from a 16 x 16 render texture.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptAPI/CommandBuffer.h"
#include "ScriptAPI/ComputeBuffer.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Vector4.h"
#include "Tests/Support/MesaGlesDevice.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "scriptrt/String.h"

using scriptrt::Ref;

namespace
{
namespace Q = QuellinEngine;
namespace R = QuellinEngine::Rendering;

constexpr int32_t kSize = 16;

// The full-target triangle of three vertices, red.
const char* const kRedTriangle = R"(Shader "Test/RedTriangle" {
    SubShader {
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
#ifdef VERTEX
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
ENDGLSL
        }
    }
}
)";

// The same triangle in the colour the buffer "_Colours" holds at element 1.
const char* const kBufferColour = R"(Shader "Test/BufferColour" {
    SubShader {
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 310 es
#ifdef VERTEX
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std430, binding = 0) readonly buffer _Colours { highp vec4 colours[]; };
out lowp vec4 fragColor;
void main() { fragColor = colours[1]; }
#endif
ENDGLSL
        }
    }
}
)";

class ComputeBufferDrawn : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!mesa.Open(kGlesLevelES31))
            GTEST_SKIP() << "no surfaceless Mesa context";
        ASSERT_NE(mesa.device, nullptr);
        device = mesa.device.get();
        installed = true;
        if (device->GetDeviceLevel() < kGlesLevelES31 || !GetGraphicsCaps().supportsComputeShaders)
            GTEST_SKIP() << "no OpenGL ES 3.1";
        RegisterGpuProgramCreatorsGLES();
        InstallGpuProgramFactoryHooks(true);
        ownsState = GetGlobalShaderState() == nullptr;
        if (ownsState)
            GlobalShaderState::Create();
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kSize, kSize);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        device->SetBackBufferWithFramebuffer(framebuffer, kSize, kSize);
        target = NewObject<RenderTexture>();
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        target->AwakeAfterLoad(0);
        ASSERT_TRUE(target->Create());
    }
    void TearDown() override
    {
        if (!installed)
            return;
        for (Object* object : owned)
            Object::Destroy(object);
        if (target != nullptr)
        {
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            Object::Destroy(target);
        }
        if (ownsState)
            GlobalShaderState::Destroy();
        InstallGpuProgramFactoryHooks(false);
        if (framebuffer.name != 0)
        {
            GlesApi& api = device->GetApi();
            api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
            api.DeleteRenderbuffer(colorBuffer);
        }
        InvokeGfxDeviceCleanupCallbacks(*device);
        mesa.Close();
    }

    // A material on the shader as the player has it after a load, and its script wrapper.
    Ref<Q::Material> MaterialOf(const char* source, const char* where)
    {
        CompiledShader compiled;
        EXPECT_EQ(CompileVelmar(source, where, compiled), "");
        ::Shader* built = MakeShaderAsset(compiled);
        const std::vector<uint8_t> bytes = WriteBytes(*built);
        Object::Destroy(built);
        ::Shader* shader = NewObject<::Shader>();
        EXPECT_TRUE(ReadBytes(*shader, bytes, false));
        shader->AfterDataRead();
        shader->AwakeAfterLoad(0);
        ::Material* material = ::Material::CreateMaterial(shader, 0);
        owned.push_back(material);
        owned.push_back(shader);
        return Ref<Q::Material>(static_cast<Q::Material*>(WrapperOf(material)));
    }
    // Runs the script buffer's commands as a camera event runs them, into the cleared target.
    void Run(const Ref<R::CommandBuffer>& commands)
    {
        Clear();
        auto* native = static_cast<RenderingCommandBuffer*>(ScriptingObjectGetRecordPtr(Engine(commands.get())));
        native->Prepare(nullptr);
        native->Execute(*GetGlobalShaderState());
        native->Reset();
    }
    void Clear()
    {
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        device->SetViewport({0, 0, kSize, kSize});
        const float black[4] = {0, 0, 0, 0};
        device->Clear(1, black, 1.0f, 0);
    }
    // The centre pixel, RGBA.
    std::vector<int> Centre()
    {
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        const uint8_t* at = &pixels[size_t((kSize / 2 * kSize + kSize / 2) * 4)];
        return {at[0], at[1], at[2], at[3]};
    }

    MesaGlesDevice mesa;
    GfxDeviceGLES* device = nullptr;
    uint32_t colorBuffer = 0;
    GlesFramebuffer framebuffer = {};
    RenderTexture* target = nullptr;
    std::vector<Object*> owned;
    bool ownsState = false;
    bool installed = false;
};

Ref<scriptrt::Array<uint32_t>> Words(std::initializer_list<uint32_t> values)
{
    auto array = scriptrt::Array<uint32_t>::New(int64_t(values.size()));
    int64_t i = 0;
    for (uint32_t value : values)
        (*array)[i++] = value;
    return array;
}

// The script fills two draws' arguments (three vertices, then none), records the indirect draw
// at each offset, rewrites the first draw's counts in place, and finally releases the buffer
// under a recorded command.
TEST_F(ComputeBufferDrawn, AScriptsArgumentsBufferGivesTheCommandBuffersIndirectDrawItsCounts)
{
    Ref<Q::Material> material = MaterialOf(kRedTriangle, "redtriangle.velmar");
    Ref<Q::ComputeBuffer> args = Q::ComputeBuffer::New(2, 16, Q::ComputeBufferType::IndirectArguments);
    args->SetData(Words({3, 1, 0, 0, 0, 1, 0, 0}));
    auto back = scriptrt::Array<uint32_t>::New(8);
    args->GetData(back);
    EXPECT_EQ(3u, (*back)[0]) << "the device's memory holds what the script wrote";
    EXPECT_EQ(1u, (*back)[5]);

    const std::vector<int> red = {255, 0, 0, 255};
    const std::vector<int> none = {0, 0, 0, 0};
    const struct
    {
        const char* what;
        int32_t offset;
        std::vector<int> centre;
    } cases[] = {
        {"three vertices at byte 0", 0, red},
        {"no vertices at byte 16", 16, none},
    };
    LogRecorder log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<R::CommandBuffer> commands = R::CommandBuffer::New();
        commands->DrawProceduralIndirect(Q::Matrix4x4::get_identity(), material, -1, Q::MeshTopology::Triangles, args,
                                         c.offset);
        Run(commands);
        EXPECT_EQ(c.centre, Centre());
        commands->Release();
    }

    // The counts are read when the draw runs: the first draw rewritten to no vertices (one
    // element of the buffer; the second keeps its words) draws nothing.
    Ref<R::CommandBuffer> commands = R::CommandBuffer::New();
    commands->DrawProceduralIndirect(Q::Matrix4x4::get_identity(), material, 0, Q::MeshTopology::Triangles, args, 0);
    Run(commands);
    EXPECT_EQ(red, Centre());
    args->SetData(Words({0, 1, 0, 0}), 0, 0, 4);
    Run(commands);
    EXPECT_EQ(none, Centre());
    args->GetData(back);
    EXPECT_EQ(1u, (*back)[5]) << "the range left the second draw alone";

    // A buffer released under a recorded command: the draw does nothing, quietly.
    args->SetData(Words({3, 1, 0, 0, 0, 1, 0, 0}));
    args->Release();
    Run(commands);
    EXPECT_EQ(none, Centre());
    EXPECT_EQ(0u, log.Count(kLogTypeError, "")) << "no error logged";
    commands->Release();
}

// One colour buffer given to every shader by a command buffer, another by Shader.SetGlobalBuffer
// and drawn immediately, and a third on the material, which wins over the global one until the
// material's is taken away.
TEST_F(ComputeBufferDrawn, ABufferGivenToTheShadersIsWhatTheirStorageBlockReads)
{
    Ref<Q::Material> material = MaterialOf(kBufferColour, "buffercolour.velmar");
    const auto colours = [](Q::Vector4 second) {
        Ref<Q::ComputeBuffer> buffer = Q::ComputeBuffer::New(2, 16);
        auto values = scriptrt::Array<Q::Vector4>::New(2);
        (*values)[0] = Q::Vector4(1, 1, 1, 1);
        (*values)[1] = second;
        buffer->SetData(values);
        return buffer;
    };
    Ref<Q::ComputeBuffer> green = colours(Q::Vector4(0, 1, 0, 1));
    Ref<Q::ComputeBuffer> blue = colours(Q::Vector4(0, 0, 1, 1));
    Ref<Q::ComputeBuffer> red = colours(Q::Vector4(1, 0, 0, 1));

    Ref<R::CommandBuffer> commands = R::CommandBuffer::New();
    commands->SetGlobalBuffer("_Colours"_s, green);
    commands->DrawProcedural(Q::Matrix4x4::get_identity(), material, 0, Q::MeshTopology::Triangles, 3);
    Run(commands);
    EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), Centre()) << "the command buffer's global buffer";

    Q::Shader::SetGlobalBuffer("_Colours"_s, blue);
    Clear();
    ASSERT_TRUE(material->SetPass(0));
    Q::Graphics::DrawProcedural(Q::MeshTopology::Triangles, 3);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255}), Centre()) << "the global buffer, drawn at once";

    material->SetBuffer("_Colours"_s, red);
    Clear();
    ASSERT_TRUE(material->SetPass(0));
    Q::Graphics::DrawProcedural(Q::MeshTopology::Triangles, 3);
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), Centre()) << "the material's own buffer first";

    material->SetBuffer("_Colours"_s, nullptr);
    Clear();
    ASSERT_TRUE(material->SetPass(0));
    Q::Graphics::DrawProcedural(Q::MeshTopology::Triangles, 3);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255}), Centre()) << "without its own, the global buffer again";

    commands->Release();
    green->Release();
    blue->Release();
    red->Release();
}
} // namespace
